#pragma once
// The decisions of the torque-sensor calibration run, kept apart from its waits: the cadence
// limits of hand pedalling, the motor ramp, the final cadence check, the charge limits and the
// mapping of the zero-offset result to the run's error.
#include "core/process/quorra/qorcalibration/CalibrationResult.h"
#include "core/process/quorra/qorcalibration/QorTSCalibrationError.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace gantrel::core::process::qorcalibration {

class QorTSCalibrationRules
{
public:
    static constexpr double MinPedalingCadence = 20.0; // exclusive in the instruction, inclusive when steady
    static constexpr std::int32_t TargetRpm = 2700;
    static constexpr std::int32_t RpmTolerance = 230;
    static constexpr double TargetCadence = 62.0;
    static constexpr double CadenceTolerance = 5.0;
    static constexpr double MinStateOfCharge = 20.0;
    static constexpr double MinMotorLowVoltage = 10.5;

    // A pedalling window passes when its smallest cadence is above 20.0 and the motor stayed ready.
    static bool pedalingWindowPasses(double minCadence, bool motorReady);
    // A cadence record keeps the steady check going when it is 20.0 or more.
    static bool steadyCadence(double cadence);

    // max(10, (2700 - current) / 50 rounded half up).
    static std::int32_t rampIncrement(std::int32_t current);
    // The speeds commanded after the first command at `current`, up to 2700; none from 2700 up.
    static std::vector<std::int32_t> rampSpeeds(std::int32_t current);
    // 62 +- 5 passes; otherwise the run fails only when the motor is off 2700 by more than 230
    // rpm or the sensor's firmware is older than its minimum.
    static bool finalCadencePasses(double cadence, std::int32_t rpm, bool sensorFirmwareAtLeastMinimum);

    static bool stateOfChargePasses(double percent);
    static bool motorLowVoltagePasses(double volts);

    struct Outcome
    {
        bool interrupted = false;
        std::optional<QorTSCalibrationError::E> error;
    };
    // The run's outcome for the calibrator's result. NA (no calibration took place) is a failure:
    // the sensor was gone before the first write.
    static Outcome outcomeOf(helpers::qor_ms_ts_calibration::CalibrationResult result);
};

} // namespace gantrel::core::process::qorcalibration
