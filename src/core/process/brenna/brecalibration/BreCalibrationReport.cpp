/*
 * Turns one calibration run's outcome, errors and records into the JSON text of its report. Errors
 * are filtered when they are set, so toJson writes the stored list as it is.
 */
#include "core/process/brenna/brecalibration/BreCalibrationReport.h"

#include "core/process/ProcessErrorJson.h"

namespace gantrel::core::data {

void BreCalibrationReport::setErrorList(const std::vector<process::ProcessError>& errors)
{
    m_errors.clear();
    for (const auto& e : errors)
        if (e.getLevel() != process::ProcessError::ErrorLevel::WARNING)
            m_errors.push_back(e);
}

JsonObject BreCalibrationReport::toJson() const
{
    JsonObject json;
    json.insert(QStringLiteral("version"), VERSION);
    json.insert(QStringLiteral("success"), m_success);
    // Success is set separately from this list, so a report can say false and still have no Errors
    // member when the run had warnings only.
    if (!m_errors.empty())
        json.insert(QStringLiteral("Errors"), process::ProcessErrorJson::list(m_errors));
    json.insert(QStringLiteral("Gantrel"), m_header.toJson());
    json.insert(QStringLiteral("Bike"), m_bike.toJson());
    return json;
}

QString BreCalibrationReport::toJsonString() const
{
    return JsonValue(toJson()).toJsonString();
}

} // namespace gantrel::core::data
