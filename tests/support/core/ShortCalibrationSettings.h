#pragma once
// The torque-sensor calibration with its waits shortened for runs on the simulated bike; the
// caller adjusts the few waits its case depends on.
#include "core/process/quorra/qorcalibration/QorTSCalibration.h"

#include <chrono>

namespace gantrel::test {

inline core::process::qorcalibration::QorTSCalibration::Settings shortCalibrationSettings()
{
    using std::chrono::milliseconds;
    core::process::qorcalibration::QorTSCalibration::Settings s;
    auto& t = s.timings;
    t.heartBeatWait = milliseconds(150);
    t.chargeHealthWait = milliseconds(80);
    t.status2Wait = milliseconds(80);
    t.supportModePause = milliseconds(5);
    t.pedalingLimit = milliseconds(1200);
    t.samplingWindow = milliseconds(150);
    t.cadenceWait = milliseconds(40);
    t.steadyFor = milliseconds(200);
    t.steadyLimit = milliseconds(800);
    t.steadyWait = milliseconds(80);
    t.moveLimit = milliseconds(5000); // no case waits it out: it only bounds a starved machine
    t.moveWait = milliseconds(80);
    t.handsOffWait = milliseconds(2000);
    t.rampFreshWait = milliseconds(200);
    t.rampFirstPause = milliseconds(20);
    t.rampStepPause = milliseconds(20); // several frame cycles, so every step goes out
    t.settleWait = milliseconds(100);
    t.settleLimit = milliseconds(300);
    t.finalCadenceWait = milliseconds(80);
    auto& c = s.calibratorTimings;
    c.samplingWindow = milliseconds(15);
    c.readRetryPause = milliseconds(2);
    c.afterWritePause = milliseconds(2);
    c.heartBeatWait = milliseconds(40);
    c.backTotalWait = milliseconds(120);
    return s;
}

} // namespace gantrel::test
