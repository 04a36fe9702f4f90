#pragma once
// The torque sensor's parameter set as the bike block reads it: each value possibly absent
// (not read). Filled from the sensor's own parameter set by the torque-sensor code.
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace gantrel::core::data {

struct TorqueSensorValues
{
    static constexpr std::size_t DTC_LUT_SIZE = 22;

    std::optional<std::int64_t> serialNumber;
    std::optional<QString> hardwareId;
    std::optional<std::int64_t> hardwareRevision;
    std::optional<std::int64_t> productionDate;        // ms since the epoch
    std::optional<std::int64_t> averageZeroOffsetDate; // ms since the epoch
    std::optional<std::int64_t> firmwareRevision;
    std::optional<std::int64_t> load;
    std::optional<std::int64_t> absoluteShaftTurns;
    std::optional<std::int32_t> eolLoad;
    std::optional<double> eolAverage;
    std::optional<double> eolMin;
    std::optional<double> eolMax;
    std::optional<float> calculationFactor;
    std::optional<std::int32_t> minOffsetCorrected;
    std::optional<std::int32_t> maxOffsetCorrected;
    std::optional<bool> dtcInhibit;
    std::optional<std::int64_t> dtcCounter;
    std::array<std::optional<float>, DTC_LUT_SIZE> dtcLutValues;
};

} // namespace gantrel::core::data
