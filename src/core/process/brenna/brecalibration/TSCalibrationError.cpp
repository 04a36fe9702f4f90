/*
 * Supplies the calibration's errors from a constant table, with lookup by enum value or by number.
 * The constructor copies a row's number, level and message into the base error and remembers the
 * enum value. Two further outcomes are built as plain process errors outside the table.
 */
#include "core/process/brenna/brecalibration/TSCalibrationError.h"

namespace gantrel::core::process::brecalibration {

namespace {

using E = TSCalibrationError::E;
constexpr auto SEVERE = ProcessError::ErrorLevel::SEVERE;

// A row's position, enum value and number must agree, because row() indexes by the enum value
// without searching: OPERATION_TIMEOUT sits at position 3 with number 3.
constexpr std::array<TSCalibrationError::Row, TSCalibrationError::Count> kRows{{
    {E::EXIT_BY_USER, "EXIT_BY_USER", 0, "Exit by user", SEVERE},
    {E::UNKNOWN, "UNKNOWN", 1, "Unknown error occurred", SEVERE},
    {E::TORVEL_BUSY, "TORVEL_BUSY", 2, "The torvel is busy try again", SEVERE},
    {E::OPERATION_TIMEOUT, "OPERATION_TIMEOUT", 3, "The calibration process timed out", SEVERE},
    {E::CALIBRATION_FAILED, "CALIBRATION_FAILED", 4, "The calibration process failed with state", SEVERE},
}};

QString textOf(std::string_view text)
{
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

const std::array<TSCalibrationError::Row, TSCalibrationError::Count>& TSCalibrationError::table()
{
    return kRows;
}

const TSCalibrationError::Row& TSCalibrationError::row(E e)
{
    return kRows[static_cast<std::size_t>(e)];
}

std::optional<TSCalibrationError::E> TSCalibrationError::getByCode(std::int32_t number)
{
    for (const Row& r : kRows)
        if (r.errorNumber == number)
            return r.value;
    return std::nullopt;
}

TSCalibrationError::TSCalibrationError(E e, const QStringList& details)
    : ProcessError(row(e).errorNumber, ProcessCode::BRE_TORQUE_CALIBRATION, CATEGORY, row(e).level,
                   textOf(row(e).message), details)
    , m_row(e)
{
}

ProcessError TSCalibrationError::calibrationFailed()
{
    // Numbers 6 and 7 have no row, so getByCode returns nothing for them.
    return ProcessError(6, ProcessCode::BRE_TORQUE_CALIBRATION, CATEGORY, ErrorLevel::ERROR,
                        QStringLiteral("calibration failed"));
}

ProcessError TSCalibrationError::motorTimeOut()
{
    return ProcessError(7, ProcessCode::BRE_TORQUE_CALIBRATION, CATEGORY, ErrorLevel::ERROR,
                        QStringLiteral("motor time out"));
}

QString TSCalibrationError::toString() const
{
    QString out = getLevel() == ErrorLevel::WARNING ? QStringLiteral("Warning ") : QStringLiteral("Error ");
    // CALIBRATION_FAILED with the detail IN_PROGRESS ends in "failed with state: -IN_PROGRESS, ",
    // including the trailing comma and space.
    out += getGlobalCode() + QStringLiteral(": ") + getMessage() + QStringLiteral(": ");
    for (const QString& detail : getDetails())
        out += u'-' + detail + QStringLiteral(", ");
    return out;
}

} // namespace gantrel::core::process::brecalibration
