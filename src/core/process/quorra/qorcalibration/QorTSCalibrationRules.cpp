/*
 * Turns measured values and calibrator results into decisions, using nothing but the arguments and
 * the class constants. No state is kept, so the functions may be called in any order and from any
 * thread. The two ramp functions belong together: the increment is computed once from the starting
 * speed and then used for the whole ramp.
 */
#include "core/process/quorra/qorcalibration/QorTSCalibrationRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gantrel::core::process::qorcalibration {

using helpers::qor_ms_ts_calibration::CalibrationResult;
using E = QorTSCalibrationError::E;

bool QorTSCalibrationRules::pedalingWindowPasses(double minCadence, bool motorReady)
{
    return minCadence > MinPedalingCadence && motorReady;
}

bool QorTSCalibrationRules::steadyCadence(double cadence)
{
    return cadence >= MinPedalingCadence;
}

std::int32_t QorTSCalibrationRules::rampIncrement(std::int32_t current)
{
    // floor(x + 0.5) rounds halves up: from 2125 rpm, 575 / 50 = 11.5 gives 12. From 2300 rpm the
    // quotient is only 8, so the minimum of 10 applies.
    const auto step = static_cast<std::int32_t>(std::floor((TargetRpm - current) / 50.0 + 0.5));
    return std::max(10, step);
}

std::vector<std::int32_t> QorTSCalibrationRules::rampSpeeds(std::int32_t current)
{
    std::vector<std::int32_t> speeds;
    const std::int32_t increment = rampIncrement(current);
    for (std::int32_t speed = current; speed < TargetRpm;) {
        // Clipping makes the last entry exactly 2700: from 2675 the speeds are 2685, 2695, 2700.
        // The loop ends because the increment is at least 10.
        speed = std::min(speed + increment, TargetRpm);
        speeds.push_back(speed);
    }
    return speeds;
}

bool QorTSCalibrationRules::finalCadencePasses(double cadence, std::int32_t rpm, bool sensorFirmwareAtLeastMinimum)
{
    if (std::abs(cadence - TargetCadence) <= CadenceTolerance)
        return true;
    // Reached only with a cadence outside 57 to 67. At 2470 to 2930 rpm with new enough firmware
    // the check still passes; 2469 rpm fails.
    return !(std::abs(rpm - TargetRpm) > RpmTolerance || !sensorFirmwareAtLeastMinimum);
}

bool QorTSCalibrationRules::stateOfChargePasses(double percent)
{
    return percent >= MinStateOfCharge;
}

bool QorTSCalibrationRules::motorLowVoltagePasses(double volts)
{
    return volts >= MinMotorLowVoltage;
}

QorTSCalibrationRules::Outcome QorTSCalibrationRules::outcomeOf(CalibrationResult result)
{
    switch (result) {
    case CalibrationResult::SUCCESS:
    case CalibrationResult::FAILED_P2P_HIGH:
        // A high peak-to-peak result is no error for the run and gives the same empty outcome as
        // SUCCESS.
        return {};
    case CalibrationResult::NA:
    case CalibrationResult::SENSOR_NOT_CONNECTED:
    case CalibrationResult::INCOMPATIBLE_SENSOR_TYPE:
        return {false, E::SENSOR_NOT_DETECTED};
    case CalibrationResult::CADENCE_NOT_OPTIMAL:
        return {false, E::CADENCE_LOWER_THAN_EXPECTED};
    case CalibrationResult::FAILED_TS_COMMUNICATION:
    case CalibrationResult::FAILED_SETTING_DTC_OFF:
        return {false, E::SENSOR_COMMUNICATION_ERROR};
    case CalibrationResult::FAILED_AVERAGE_HIGH:
        return {false, E::AVERAGE_RSN_HIGH};
    case CalibrationResult::FAILED:
        return {false, E::TS_AVZ_CALIBRATION_ERROR};
    case CalibrationResult::INTERRUPTED:
        // An interruption carries no error either, so a caller must look at the flag to tell it
        // from success.
        return {true, std::nullopt};
    }
    // The switch has no default, so a result without a case ends here as UNKNOWN.
    return {false, E::UNKNOWN};
}

} // namespace gantrel::core::process::qorcalibration
