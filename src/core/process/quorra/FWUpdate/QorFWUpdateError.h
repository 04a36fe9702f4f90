#pragma once
// An error of a Quorra firmware update: one row of the updater's fixed error table (number,
// level, English message) as a process error of the process code QOR_FIRMWARE_UPDATE (310).
#include "core/process/ProcessError.h"

#include <QStringList>

#include <array>
#include <cstdint>
#include <string_view>

namespace gantrel::core::process::FWUpdate {

class QorFWUpdateError : public ProcessError
{
public:
    // The rows in declaration order.
    enum class E {
        EXIT_BY_USER,
        UNKNOWN,
        BATTERY_NEEDED_FOR_BL,
        BATTERY_NEEDS_CHARGING,
        UPDATE_SERVER_DOWN,
        BAD_INTERNET_CONNECTION,
        ONLINE_BUNDLE_OUTDATED,
        INVALID_BUNDLE,
        DISPLAY_NOT_DETECTED,
        BUNDLE_HAS_NO_FW_FOR_DISPLAY_TYPE,
        BUNDLE_HAS_CORRUPTED_ENTRIES,
        DISPLAY_BOOTLOADER_NOT_ACTIVATED,
        FLASHING_DISPLAY_BOOTLOADER_FAILED,
        FLASHING_DISPLAY_APP_FAILED,
        DISPLAY_TYPE_NOT_DETERMINED,
        MOTOR_NOT_DETECTED,
        BUNDLE_HAS_NO_FW_FOR_MOTOR_TYPE,
        BUNDLE_CANNOT_UPDATE_CORRUPTED_MOTOR_BOOTLOADER,
        MOTOR_BOOTLOADER_NOT_ACTIVATED,
        FLASHING_MOTOR_BL_UPDATER_FAILED,
        MOTOR_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER,
        FLASHING_MOTOR_BOOTLOADER_FAILED,
        FLASHING_MOTOR_APP_FAILED,
        PRE_DOWNGRADE_ACTIONS_FAILED,
        POST_DOWNGRADE_ACTIONS_FAILED,
        TS_NOT_DETECTED,
        BUNDLE_HAS_NO_FW_FOR_TS_TYPE,
        BUNDLE_CANNOT_UPDATE_CORRUPTED_TS_BOOTLOADER,
        TS_BOOTLOADER_NOT_ACTIVATED,
        FLASHING_TS_BL_UPDATER_FAILED,
        TS_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER,
        FLASHING_TS_BOOTLOADER_FAILED,
        FLASHING_TS_APP_FAILED,
        BATTERY_NOT_DETECTED,
        BUNDLE_HAS_NO_FW_FOR_BATTERY_TYPE,
        BUNDLE_CANNOT_UPDATE_CORRUPTED_BATTERY_BOOTLOADER,
        BATTERY_BOOTLOADER_NOT_ACTIVATED,
        FLASHING_BATTERY_BL_UPDATER_FAILED,
        BATTERY_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER,
        FLASHING_BATTERY_BOOTLOADER_FAILED,
        FLASHING_BATTERY_APP_FAILED,
        RE_NOT_DETECTED,
        BUNDLE_HAS_NO_FW_FOR_RE_TYPE,
        BUNDLE_CANNOT_UPDATE_CORRUPTED_RE_BOOTLOADER,
        RE_BOOTLOADER_NOT_ACTIVATED,
        FLASHING_RE_BL_UPDATER_FAILED,
        RE_BL_UPDATER_NEEDED_FOR_FLASHING_BOOTLOADER,
        FLASHING_RE_BOOTLOADER_FAILED,
        FLASHING_RE_APP_FAILED,
    };

    struct Row
    {
        E value;
        std::string_view name;
        std::int32_t errorNumber;
        ErrorLevel level;
        std::string_view message;
    };

    static constexpr std::size_t Count = 49;
    static const std::array<Row, Count>& table();
    static const Row& row(E e);

    explicit QorFWUpdateError(E e, const QStringList& details = {});

    E getRow() const { return m_row; }

private:
    E m_row;
};

} // namespace gantrel::core::process::FWUpdate
