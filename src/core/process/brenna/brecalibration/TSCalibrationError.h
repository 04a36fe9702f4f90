#pragma once
// An error of the Brenna torque-sensor calibration: one row of its fixed table (number, English
// message, level) as a process error of BRE_TORQUE_CALIBRATION (271), window category -1.
#include "core/process/ProcessError.h"

#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace gantrel::core::process::brecalibration {

class TSCalibrationError : public ProcessError
{
public:
    // The rows in table order; the position is the ordinal and the number.
    enum class E { EXIT_BY_USER, UNKNOWN, TORVEL_BUSY, OPERATION_TIMEOUT, CALIBRATION_FAILED };

    struct Row
    {
        E value;
        std::string_view name;
        std::int32_t errorNumber;
        std::string_view message;
        ErrorLevel level;
    };

    static constexpr std::int32_t CATEGORY = -1;
    static constexpr std::size_t Count = 5;
    static const std::array<Row, Count>& table();
    static const Row& row(E e);
    // The row with that number; none for any other number.
    static std::optional<E> getByCode(std::int32_t number);

    explicit TSCalibrationError(E e, const QStringList& details = {});

    // The two outcomes of a finished calibration that are no table rows (level ERROR, no details):
    // 6 "calibration failed" and 7 "motor time out".
    static ProcessError calibrationFailed();
    static ProcessError motorTimeOut();

    E getRow() const { return m_row; }

    // "Error "/"Warning ", the global code, ": ", the message, ": ", then "-" + detail + ", "
    // for each detail text.
    QString toString() const;

private:
    E m_row;
};

} // namespace gantrel::core::process::brecalibration
