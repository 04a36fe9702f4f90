/*
 * Gathers the parts of a calibration report and writes them as JSON. Log, header and bike data are
 * replaced together by generate, while the error list is set on its own, so the two calls may come
 * in either order before toJson.
 */
#include "core/process/quorra/qorcalibration/QorCalibrationReport.h"

#include "core/process/ProcessErrorJson.h"

namespace gantrel::core::data {

void QorCalibrationReport::generate(const std::optional<helpers::qor_ms_ts_calibration::CalibrationLog>& log)
{
    generate(log, QorBikeReport::collectBikeData());
}

void QorCalibrationReport::generate(const std::optional<helpers::qor_ms_ts_calibration::CalibrationLog>& log,
                                    std::optional<QorBikeReport> bike)
{
    m_log = log;
    m_header = GantrelReport();
    m_bike = std::move(bike);
}

void QorCalibrationReport::setErrorList(const std::vector<process::ProcessError>& errors)
{
    // Built aside and then moved in. A list holding only warnings becomes an empty list, which
    // toJson leaves out just like one that was never set.
    std::vector<process::ProcessError> kept;
    for (const auto& e : errors)
        if (e.getLevel() != process::ProcessError::ErrorLevel::WARNING)
            kept.push_back(e);
    m_errors = std::move(kept);
}

JsonObject QorCalibrationReport::toJson() const
{
    JsonObject json;
    json.insert(QStringLiteral("version"), VERSION);
    if (m_log)
        json.insert(QStringLiteral("calibrationLog"), m_log->toJson());
    if (m_errors && !m_errors->empty())
        json.insert(QStringLiteral("Errors"), process::ProcessErrorJson::list(*m_errors));
    if (m_header)
        json.insert(QStringLiteral("Gantrel"), m_header->toJson());
    if (m_bike)
        json.insert(QStringLiteral("Bike"), m_bike->toJson());
    return json;
}

QString QorCalibrationReport::toJsonString() const
{
    return JsonValue(toJson()).toJsonString();
}

} // namespace gantrel::core::data
