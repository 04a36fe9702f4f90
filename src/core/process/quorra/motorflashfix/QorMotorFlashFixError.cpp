#include "core/process/quorra/motorflashfix/QorMotorFlashFixError.h"

namespace gantrel::core::process::motorflashfix {

namespace {

using E = QorMotorFlashFixError::E;
constexpr auto ERR = ProcessError::ErrorLevel::ERROR;

constexpr std::array<QorMotorFlashFixError::Row, QorMotorFlashFixError::Count> kRows{{
    {E::EXIT_BY_USER, "EXIT_BY_USER", 0, 0, "Exit by user", ERR},
    {E::UNKNOWN, "UNKNOWN", 1, 1, "Unknown error occurred", ERR},
    {E::MOTOR_NOT_DETECTED, "MOTOR_NOT_DETECTED", 2, 2, "Motor is not detected", ERR},
    {E::MOTOR_IN_BOOTLOADER_MODE, "MOTOR_IN_BOOTLOADER_MODE", 3, 3, "Motor is not in operational mode", ERR},
    {E::ERROR_READING_MOTOR_PARAMETERS, "ERROR_READING_MOTOR_PARAMETERS", 4, 4, "Error reading motor parameters", ERR},
    {E::LOST_MOTOR_CONNECTION, "LOST_MOTOR_CONNECTION", 5, 5, "Lost connection to motor", ERR},
    {E::USER_DECLINED_FIX, "USER_DECLINED_FIX", 6, 6, "User declined the fix", ERR},
    {E::FLASHING_FIX_FW_FAILED, "FLASHING_FIX_FW_FAILED", 7, 7, "Flashing the fix firmware failed", ERR},
    {E::ERROR_WRITING_MOTOR_PARAMETERS, "ERROR_WRITING_MOTOR_PARAMETERS", 8, 8, "Error writing motor parameters", ERR},
    {E::USER_FAILED_TO_PROVIDE_BIKE_DETAILS, "USER_FAILED_TO_PROVIDE_BIKE_DETAILS", 9, 9,
     "User did not provide bike details", ERR},
    {E::DB_NOT_READABLE, "DB_NOT_READABLE", 10, 10, "DB could not be read", ERR},
}};

} // namespace

const std::array<QorMotorFlashFixError::Row, QorMotorFlashFixError::Count>& QorMotorFlashFixError::table()
{
    return kRows;
}

const QorMotorFlashFixError::Row& QorMotorFlashFixError::row(E e)
{
    return kRows[static_cast<std::size_t>(e)];
}

QorMotorFlashFixError::QorMotorFlashFixError(E e, const QStringList& details)
    : ProcessError(row(e).errorNumber, ProcessCode::QOR_MOTOR_FLASH_FIX, row(e).category, row(e).level,
                   QString::fromUtf8(row(e).message.data(), static_cast<qsizetype>(row(e).message.size())), details)
    , m_row(e)
{
}

QString QorMotorFlashFixError::toString() const
{
    QString out = getLevel() == ErrorLevel::WARNING ? QStringLiteral("Warning ") : QStringLiteral("Error ");
    out += getGlobalCode() + QStringLiteral(": ") + getMessage() + QStringLiteral(": ");
    for (const QString& detail : getDetails())
        out += u'-' + detail + QStringLiteral(", ");
    return out;
}

} // namespace gantrel::core::process::motorflashfix
