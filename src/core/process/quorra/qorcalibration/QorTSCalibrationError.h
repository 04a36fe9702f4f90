#pragma once
// An error of the Quorra torque-sensor calibration: one row of its fixed table (number, window
// category, English message, level) as a process error of QOR_TORQUE_CALIBRATION_BASIC (272).
#include "core/process/ProcessError.h"

#include <QStringList>

#include <array>
#include <cstdint>
#include <string_view>

namespace gantrel::core::process::qorcalibration {

class QorTSCalibrationError : public ProcessError
{
public:
    // The rows in table order; the position is the ordinal.
    enum class E {
        EXIT_BY_USER,
        UNKNOWN,
        DISPLAY_NOT_DETECTED,
        DISPLAY_IN_BOOTLOADER_MODE,
        MOTOR_NOT_DETECTED,
        MOTOR_IN_BOOTLOADER_MODE,
        SENSOR_NOT_DETECTED,
        SENSOR_IN_BOOTLOADER_MODE,
        BATTERY_NOT_DETECTED,
        BATTERY_IN_BOOTLOADER_MODE,
        BATTERY_VOLTAGE_LOW,
        MANUAL_PEDALING_TIMED_OUT,
        MOTOR_NOT_MOVING,
        CADENCE_LOWER_THAN_EXPECTED,
        AVERAGE_RSN_HIGH,
        TS_AVZ_CALIBRATION_ERROR,
        SENSOR_COMMUNICATION_ERROR,
    };

    struct Row
    {
        E value;
        std::string_view name;
        std::int32_t errorNumber;
        std::int32_t category;
        std::string_view message;
        ErrorLevel level;
    };

    static constexpr std::size_t Count = 17;
    static const std::array<Row, Count>& table();
    static const Row& row(E e);

    explicit QorTSCalibrationError(E e, const QStringList& details = {});

    E getRow() const { return m_row; }

    // "Error "/"Warning ", the global code, ": ", the message, ": ", then "-" + detail + ", "
    // for each detail text in the order of the set.
    QString toString() const;

private:
    E m_row;
};

} // namespace gantrel::core::process::qorcalibration
