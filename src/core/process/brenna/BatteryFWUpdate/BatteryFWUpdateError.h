#pragma once
// An error of a battery firmware update through the Torvel unit: one row of the battery
// updater's error table as a process error of the process code NA (0), level ERROR.
#include "core/process/ProcessContext.h"
#include "core/process/ProcessError.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace gantrel::core::process::BatteryFWUpdate {

class BatteryFWUpdateError : public ProcessError
{
public:
    // The rows in declaration order.
    enum class E {
        ERROR_TRV_NOT_CONNECTED,
        ERROR_TRV_FW_NOT_SUPPORTED,
        TRV_CONNECTED_TO_BIKE,
        ERROR_READING_FIRMWARE_FILE,
        BATTERY_TYPE_NOT_DETECTED,
        CANCELLED_BY_USER,
        ERROR_SENDING_FIRMWARE,
        ERROR_FLASHING_FIRMWARE,
        OPERATION_TIMEOUT,
        INTERRUPTED,
        TRV_COMMUNICATION_ERROR,
    };

    struct Row
    {
        E value;
        std::string_view name;
        std::int32_t errorNumber;
        std::string_view message;
        // The description shown to the user; empty: the error's text form.
        std::string_view description;
    };

    static constexpr std::size_t Count = 11;
    static const std::array<Row, Count>& table();
    static const Row& row(E e);

    explicit BatteryFWUpdateError(E e);

    E getRow() const { return m_row; }
    QString getLocalizedDescription() const;

private:
    E m_row;
    ProcessContext::TextLookup m_texts;
};

} // namespace gantrel::core::process::BatteryFWUpdate
