#pragma once
// An error of the Quorra motor flash fix: one row of its fixed table (number, category equal to
// the number, English message, level) as a process error of QOR_MOTOR_FLASH_FIX (273).
#include "core/process/ProcessError.h"

#include <QStringList>

#include <array>
#include <cstdint>
#include <string_view>

namespace gantrel::core::process::motorflashfix {

class QorMotorFlashFixError : public ProcessError
{
public:
    // The rows in table order; the position is the ordinal.
    enum class E {
        EXIT_BY_USER,
        UNKNOWN,
        MOTOR_NOT_DETECTED,
        MOTOR_IN_BOOTLOADER_MODE,
        ERROR_READING_MOTOR_PARAMETERS,
        LOST_MOTOR_CONNECTION,
        USER_DECLINED_FIX,
        FLASHING_FIX_FW_FAILED,
        ERROR_WRITING_MOTOR_PARAMETERS,
        USER_FAILED_TO_PROVIDE_BIKE_DETAILS,
        DB_NOT_READABLE,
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

    static constexpr std::size_t Count = 11;
    static const std::array<Row, Count>& table();
    static const Row& row(E e);

    explicit QorMotorFlashFixError(E e, const QStringList& details = {});

    E getRow() const { return m_row; }

    // "Error "/"Warning ", the global code, ": ", the message, ": ", then "-" + detail + ", "
    // for each detail text in the order of the set.
    QString toString() const;

private:
    E m_row;
};

} // namespace gantrel::core::process::motorflashfix
