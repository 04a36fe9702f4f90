#pragma once
// An error of a Kovanta firmware update: one row of the updater's fixed table (number, level,
// English message) as a process error of the process code KOVANTA_FIRMWARE_UPDATE (311).
#include "core/process/ProcessError.h"
#include "kovanta/DeviceRole.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace gantrel::core::process::FWUpdate {

class KovantaFWUpdateError : public ProcessError
{
public:
    // The rows in declaration order. For the six flashable components the number's tens digit
    // is the component, its units digit the kind of failure (ErrorType order, from 1).
    enum class E {
        EXIT_BY_USER,
        UNKNOWN,
        BUNDLE_HAS_CORRUPTED_ENTRIES,
        INVALID_BUNDLE,
        VCU_NOT_DETECTED,
        BUNDLE_HAS_NO_FW_FOR_VCU_TYPE,
        VCU_BOOTLOADER_NOT_ACTIVATED,
        FLASHING_VCU_APP_FAILED,
        DRIVE_UNIT_NOT_DETECTED,
        BUNDLE_HAS_NO_FW_FOR_DRIVE_UNIT_TYPE,
        DRIVE_UNIT_BOOTLOADER_NOT_ACTIVATED,
        FLASHING_DRIVE_UNIT_APP_FAILED,
        TS_NOT_DETECTED,
        BUNDLE_HAS_NO_FW_FOR_TS_TYPE,
        TS_BOOTLOADER_NOT_ACTIVATED,
        FLASHING_TS_APP_FAILED,
        BATTERY_NOT_DETECTED,
        BUNDLE_HAS_NO_FW_FOR_BATTERY_TYPE,
        BATTERY_BOOTLOADER_NOT_ACTIVATED,
        FLASHING_BATTERY_APP_FAILED,
        CONNECTOR_BRACKET_NOT_DETECTED,
        BUNDLE_HAS_NO_FW_FOR_CONNECTOR_BRACKET_TYPE,
        CONNECTOR_BRACKET_BOOTLOADER_NOT_ACTIVATED,
        FLASHING_CONNECTOR_BRACKET_APP_FAILED,
        INTEGRATION_CABLE_NOT_DETECTED,
        BUNDLE_HAS_NO_FW_FOR_INTEGRATION_CABLE_TYPE,
        INTEGRATION_CABLE_BOOTLOADER_NOT_ACTIVATED,
        FLASHING_INTEGRATION_CABLE_APP_FAILED,
    };

    // The kind of a failure, whatever the component.
    enum class ErrorType {
        MODULE_NOT_CONNECTED,
        BUNDLE_HAS_NO_FW_FOR_MODULE_TYPE,
        MODULE_BOOTLOADER_NOT_ACTIVATED,
        FLASHING_MODULE_APP_FAILED,
    };

    struct Row
    {
        E value;
        std::string_view name;
        std::int32_t errorNumber;
        ErrorLevel level;
        std::string_view message;
    };

    static constexpr std::size_t Count = 28;
    static const std::array<Row, Count>& table();
    static const Row& row(E e);
    // The row of a failure kind for a component; UNKNOWN for a role that is not flashed.
    static E getE(ErrorType errorType, kovanta::DeviceRole role);

    explicit KovantaFWUpdateError(E e);

    E getRow() const { return m_row; }

private:
    E m_row;
};

} // namespace gantrel::core::process::FWUpdate
