/*
 * Flattens one compensation snapshot into a JSON object, giving each look-up value its own
 * numbered key instead of using an array.
 */
#include "core/process/quorra/qorcalibration/DTCLog.h"

namespace gantrel::core::helpers::qor_ms_ts_calibration {

data::JsonObject DTCLog::toJson() const
{
    data::JsonObject o;
    o.insert(QStringLiteral("dtcCounter"), static_cast<long long>(dtcCounter));
    o.insert(QStringLiteral("dtcInhibit"), dtcInhibit);
    for (std::size_t i = 0; i < LutSize; ++i)
        o.insert(QStringLiteral("dtcLutValue%1").arg(i), dtcLutValues[i]);
    return o;
}

} // namespace gantrel::core::helpers::qor_ms_ts_calibration
