#pragma once
// The outcome of one zero-offset calibration run: its limits, result, the attempt that ended
// it, whether a table write was started, and the before/after snapshots that were taken.
#include "core/process/quorra/qorcalibration/CalibrationResult.h"
#include "core/process/quorra/qorcalibration/DTCLog.h"
#include "core/process/quorra/qorcalibration/RsnLog.h"

#include <optional>

namespace gantrel::core::helpers::qor_ms_ts_calibration {

class CalibrationLog
{
public:
    static constexpr bool calibrateWithBTC = true;
    static constexpr double ZeroThreshold = 1.0;

    double p2pThreshold = 20.0;
    double zeroThreshold = ZeroThreshold;
    std::int32_t maxAttempts = 4;
    CalibrationResult result = CalibrationResult::NA;
    std::int32_t attempt = 1;
    bool calibrationAttempted = false;
    std::optional<DTCLog> dtcBefore;
    std::optional<RsnLog> rsnBefore;
    std::optional<DTCLog> dtcAfter;
    std::optional<RsnLog> rsnAfter;

    // The seven simple members, then "dtcBefore", "dtcAfter", "rsnBefore", "rsnAfter" where
    // present; an absent record leaves its key out.
    data::JsonObject toJson() const;
};

} // namespace gantrel::core::helpers::qor_ms_ts_calibration
