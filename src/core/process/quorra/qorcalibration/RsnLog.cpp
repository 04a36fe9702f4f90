/*
 * Reduces the raw samples of one window to a flat record and writes that record as JSON. of()
 * splits the samples into one list per quantity, then takes the average, maximum and minimum of
 * each. Only averages are shortened to one decimal; the extremes keep full precision. An average
 * can therefore lie outside them: samples that are all 1.27 give an average of 1.2 and a minimum
 * of 1.27.
 */
#include "core/process/quorra/qorcalibration/RsnLog.h"

#include "quorra/torquesensor/RSN.h"

#include <algorithm>
#include <cmath>

namespace gantrel::core::helpers::qor_ms_ts_calibration {

double RsnLog::truncatedAverage(const std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    double sum = 0.0;
    double compensation = 0.0;
    for (double v : values) {
        const double y = v - compensation;
        const double t = sum + y;
        // Holds the rounding error of the last addition, which the next value corrects. The
        // parentheses matter: regrouped algebraically, the expression is zero and the correction
        // is lost.
        compensation = (t - sum) - y;
        sum = t;
    }
    const double average = sum / static_cast<double>(values.size());
    // trunc drops digits toward zero on both sides: 12.39 becomes 12.3 and -0.27 becomes -0.2.
    return std::trunc(average * 10.0) / 10.0;
}

std::optional<RsnLog> RsnLog::of(const std::vector<quorra::torquesensor::RSN>& samples,
                                 const std::vector<double>& temperatures)
{
    // Besides avoiding a record without data, this guards the max_element and min_element results
    // below, which must not be dereferenced for an empty list.
    if (samples.empty() || temperatures.empty())
        return std::nullopt;
    std::vector<double> torque, filtered, cadence;
    torque.reserve(samples.size());
    filtered.reserve(samples.size());
    cadence.reserve(samples.size());
    for (const auto& s : samples) {
        torque.push_back(s.getTorque());
        filtered.push_back(s.getFilteredTorque());
        cadence.push_back(s.getCadence());
    }
    RsnLog log;
    // Counts the RSN samples only; the number of temperatures may differ and is not recorded.
    log.sampleSize = static_cast<std::int32_t>(samples.size());
    log.averageTorque = truncatedAverage(torque);
    log.maxTorque = *std::max_element(torque.begin(), torque.end());
    log.minTorque = *std::min_element(torque.begin(), torque.end());
    log.averageFilteredTorque = truncatedAverage(filtered);
    log.maxFilteredTorque = *std::max_element(filtered.begin(), filtered.end());
    log.minFilteredTorque = *std::min_element(filtered.begin(), filtered.end());
    log.averageCadence = truncatedAverage(cadence);
    log.maxCadence = *std::max_element(cadence.begin(), cadence.end());
    log.minCadence = *std::min_element(cadence.begin(), cadence.end());
    log.temperature = truncatedAverage(temperatures);
    return log;
}

data::JsonObject RsnLog::toJson() const
{
    data::JsonObject o;
    o.insert(QStringLiteral("sampleSize"), sampleSize);
    o.insert(QStringLiteral("averageTorque"), averageTorque);
    o.insert(QStringLiteral("maxTorque"), maxTorque);
    o.insert(QStringLiteral("minTorque"), minTorque);
    o.insert(QStringLiteral("averageFilteredTorque"), averageFilteredTorque);
    o.insert(QStringLiteral("maxFilteredTorque"), maxFilteredTorque);
    o.insert(QStringLiteral("minFilteredTorque"), minFilteredTorque);
    o.insert(QStringLiteral("averageCadence"), averageCadence);
    o.insert(QStringLiteral("maxCadence"), maxCadence);
    o.insert(QStringLiteral("minCadence"), minCadence);
    o.insert(QStringLiteral("temperature"), temperature);
    return o;
}

} // namespace gantrel::core::helpers::qor_ms_ts_calibration
