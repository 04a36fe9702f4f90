#include "core/process/quorra/qorcalibration/CalibrationLog.h"

namespace gantrel::core::helpers::qor_ms_ts_calibration {

data::JsonObject CalibrationLog::toJson() const
{
    data::JsonObject o;
    o.insert(QStringLiteral("calibrateWithBTC"), calibrateWithBTC);
    o.insert(QStringLiteral("p2pThreshold"), p2pThreshold);
    o.insert(QStringLiteral("zeroThreshold"), zeroThreshold);
    o.insert(QStringLiteral("maxAttempts"), maxAttempts);
    o.insert(QStringLiteral("result"), toString(result));
    o.insert(QStringLiteral("attempt"), attempt);
    o.insert(QStringLiteral("calibrationAttempted"), calibrationAttempted);
    if (dtcBefore)
        o.insert(QStringLiteral("dtcBefore"), dtcBefore->toJson());
    if (dtcAfter)
        o.insert(QStringLiteral("dtcAfter"), dtcAfter->toJson());
    if (rsnBefore)
        o.insert(QStringLiteral("rsnBefore"), rsnBefore->toJson());
    if (rsnAfter)
        o.insert(QStringLiteral("rsnAfter"), rsnAfter->toJson());
    return o;
}

} // namespace gantrel::core::helpers::qor_ms_ts_calibration
