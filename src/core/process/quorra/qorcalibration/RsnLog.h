#pragma once
// The statistics of one sampling window of a torque sensor: count, average, maximum and
// minimum of the samples' torque, filtered torque and cadence, and the average temperature of
// the window's status frames. Averages are Kahan sums divided by the count, cut toward zero to
// one decimal.
#include "core/process/data/JsonValue.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace gantrel::quorra::torquesensor {
class RSN;
}

namespace gantrel::core::helpers::qor_ms_ts_calibration {

class RsnLog
{
public:
    std::int32_t sampleSize = 0;
    double averageTorque = 0.0;
    double maxTorque = 0.0;
    double minTorque = 0.0;
    double averageFilteredTorque = 0.0;
    double maxFilteredTorque = 0.0;
    double minFilteredTorque = 0.0;
    double averageCadence = 0.0;
    double maxCadence = 0.0;
    double minCadence = 0.0;
    double temperature = 0.0;

    // The window's statistics; nothing when either list is empty.
    static std::optional<RsnLog> of(const std::vector<quorra::torquesensor::RSN>& samples,
                                    const std::vector<double>& temperatures);

    // Compensated (Kahan) sum divided by the count, then cut toward zero to one decimal.
    static double truncatedAverage(const std::vector<double>& values);

    // {"sampleSize", "averageTorque", ..., "temperature"} in that order.
    data::JsonObject toJson() const;
};

} // namespace gantrel::core::helpers::qor_ms_ts_calibration
