#pragma once
// The report of one Brenna torque-sensor calibration run: the outcome, the run's errors (ERROR and
// SEVERE only), the program and user header and the unit's data records.
#include "core/process/ProcessError.h"
#include "core/process/brenna/data/BreBikeReport.h"
#include "core/process/data/GantrelReport.h"
#include "core/process/data/JsonValue.h"

#include <vector>

namespace gantrel::core::data {

class BreCalibrationReport
{
public:
    static constexpr int VERSION = 1;

    BreCalibrationReport(GantrelReport header, BreBikeReport bike)
        : m_header(std::move(header)), m_bike(std::move(bike))
    {
    }

    // Keeps the errors of level ERROR or SEVERE, in the given order; replaces an earlier list.
    void setErrorList(const std::vector<process::ProcessError>& errors);
    const std::vector<process::ProcessError>& getErrors() const { return m_errors; }
    void setSuccess(bool success) { m_success = success; }
    bool isSuccess() const { return m_success; }

    // {"version": 1, "success", "Errors" (only when there are errors), "Gantrel", "Bike"}.
    JsonObject toJson() const;
    QString toJsonString() const;

private:
    bool m_success = false;
    std::vector<process::ProcessError> m_errors;
    GantrelReport m_header;
    BreBikeReport m_bike;
};

} // namespace gantrel::core::data
