#pragma once
// One fault of the unit's fault memory, as the unit stored it: a snapshot of operating values
// at the moment of the fault, raw and unscaled.

#include <cstdint>

namespace gantrel::arvion::torvel::properties {

struct Fault
{
    std::int32_t faultNumber = 0;
    std::int32_t faultCount = 0;
    std::int32_t type = 0;
    std::int32_t temperaturePowerBoard = 0;
    std::int32_t temperatureChip = 0;
    std::int32_t temperatureGearbox = 0;
    std::int32_t voltagePower = 0;
    std::int32_t voltageLogic = 0;
    std::int32_t batterySoc = 0;
    std::int32_t bottomBracketDetected = 0;
    std::int32_t speedSensorDetected = 0;
    std::int32_t totalKm = 0;
    std::int32_t torquePedals = 0;
    std::int32_t cadencePedals = 0;
    std::int32_t wheelTicks = 0;
    std::int32_t wheelAccumulatedPeriod = 0;
    std::int32_t bikeSpeed = 0;
    std::int32_t supportLevel = 0;
    std::int32_t motorSetTorque = 0;
    std::int32_t motorSetMaxSpeed = 0;
    std::int32_t motorPowerFactor = 0;
    std::int32_t motorRealTorque = 0;
    std::int32_t motorCurrent = 0;
    std::int32_t motorRpm = 0;
    // DDMMYYYY and HHMMSS as decimal numbers.
    std::int64_t date = 0;
    std::int64_t time = 0;

    bool operator==(const Fault&) const = default;
};

} // namespace gantrel::arvion::torvel::properties
