/*
 * Keeps the calibration's errors in one compile-time table and builds a process error from the row
 * picked by its enumerator. The constructor passes the row's number, category, level and message
 * to ProcessError and keeps only the enumerator, so getRow() can lead back to the table.
 * toString() reads everything through the base class getters, not the table. The table is constant
 * data shared by all instances, so references to its rows stay valid for the whole program.
 */
#include "core/process/quorra/qorcalibration/QorTSCalibrationError.h"

namespace gantrel::core::process::qorcalibration {

namespace {

using E = QorTSCalibrationError::E;
constexpr auto ERR = ProcessError::ErrorLevel::ERROR;

// Rows must stand in the order of E, because row() uses the ordinal as the index. The position is
// not the error number: SENSOR_COMMUNICATION_ERROR is at index 16 but has number 19. An extra row
// does not compile, while a forgotten one does and leaves a zeroed last row.
constexpr std::array<QorTSCalibrationError::Row, QorTSCalibrationError::Count> kRows{{
    {E::EXIT_BY_USER, "EXIT_BY_USER", 0, 1, "Exit by user", ERR},
    {E::UNKNOWN, "UNKNOWN", 1, 0, "Unknown error occurred", ERR},
    {E::DISPLAY_NOT_DETECTED, "DISPLAY_NOT_DETECTED", 2, 2, "Display is not detected", ERR},
    {E::DISPLAY_IN_BOOTLOADER_MODE, "DISPLAY_IN_BOOTLOADER_MODE", 3, 3, "Display is not in operational mode", ERR},
    {E::MOTOR_NOT_DETECTED, "MOTOR_NOT_DETECTED", 4, 3, "Motor is not detected", ERR},
    {E::MOTOR_IN_BOOTLOADER_MODE, "MOTOR_IN_BOOTLOADER_MODE", 5, 3, "Motor is not in operational mode", ERR},
    {E::SENSOR_NOT_DETECTED, "SENSOR_NOT_DETECTED", 6, 3, "Torque sensor is not detected", ERR},
    {E::SENSOR_IN_BOOTLOADER_MODE, "SENSOR_IN_BOOTLOADER_MODE", 7, 3, "Torque sensor is not in operational mode", ERR},
    {E::BATTERY_NOT_DETECTED, "BATTERY_NOT_DETECTED", 8, 3, "Battery is not detected", ERR},
    {E::BATTERY_IN_BOOTLOADER_MODE, "BATTERY_IN_BOOTLOADER_MODE", 9, 3, "Battery is not in operational mode", ERR},
    {E::BATTERY_VOLTAGE_LOW, "BATTERY_VOLTAGE_LOW", 10, 4, "BATTERY NEEDS CHARGING", ERR},
    {E::MANUAL_PEDALING_TIMED_OUT, "MANUAL_PEDALING_TIMED_OUT", 11, 5, "User was idle", ERR},
    {E::MOTOR_NOT_MOVING, "MOTOR_NOT_MOVING", 12, 0, "Motor is not moving", ERR},
    {E::CADENCE_LOWER_THAN_EXPECTED, "CADENCE_LOWER_THAN_EXPECTED", 13, 0,
     "Cadence is lower than expected , Is the back wheel free to move?", ERR},
    {E::AVERAGE_RSN_HIGH, "AVERAGE_RSN_HIGH", 14, 0, "Average RSN is high", ERR},
    {E::TS_AVZ_CALIBRATION_ERROR, "TS_AVZ_CALIBRATION_ERROR", 15, 0, "Average zero calibration failed", ERR},
    // Numbers 16 to 18 belong to no row.
    {E::SENSOR_COMMUNICATION_ERROR, "SENSOR_COMMUNICATION_ERROR", 19, 3, "ERROR COMMUNICATION WITH THE SENSOR", ERR},
}};

} // namespace

const std::array<QorTSCalibrationError::Row, QorTSCalibrationError::Count>& QorTSCalibrationError::table()
{
    return kRows;
}

const QorTSCalibrationError::Row& QorTSCalibrationError::row(E e)
{
    // There is no range check, so e must be a named enumerator.
    return kRows[static_cast<std::size_t>(e)];
}

// row() is static, so it can be called here before the base class exists. The message is a
// string_view, hence the explicit length instead of relying on a terminating zero.
QorTSCalibrationError::QorTSCalibrationError(E e, const QStringList& details)
    : ProcessError(row(e).errorNumber, ProcessCode::QOR_TORQUE_CALIBRATION_BASIC, row(e).category, row(e).level,
                   QString::fromUtf8(row(e).message.data(), static_cast<qsizetype>(row(e).message.size())), details)
    , m_row(e)
{
}

// With the details "a" and "b" the text ends in ": -a, -b, "; the last separator stays. Without
// details it ends in ": " after the message.
QString QorTSCalibrationError::toString() const
{
    QString out = getLevel() == ErrorLevel::WARNING ? QStringLiteral("Warning ") : QStringLiteral("Error ");
    out += getGlobalCode() + QStringLiteral(": ") + getMessage() + QStringLiteral(": ");
    for (const QString& detail : getDetails())
        out += u'-' + detail + QStringLiteral(", ");
    return out;
}

} // namespace gantrel::core::process::qorcalibration
