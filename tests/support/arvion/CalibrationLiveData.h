#pragma once
// Live-data series of a simulated Torvel unit going through its user calibration, built by the
// independent Python builder: each frame gives the unit's internal state, its calibration
// sub-state and error flags, the rider's cadence and the detected components, repeated `count`
// times (one frame per streaming period of the unit).
#include "arvion/torvel/TorvelFrames.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace gantrel::test::arvion {

struct CalibrationFrame
{
    static constexpr int OPERATIONAL = 0xFF;
    static constexpr int USER_CALIBRATION = 0x22;
    static constexpr int START = 0x00;
    // Sub-state codes of the unit.
    static constexpr int WAIT_PRECONDITIONS = 0, WAIT_USER_PEDALING = 1, WAIT_CONFIRM_MOTOR_RUN = 2, IN_PROGRESS = 3,
                         OFFSET_CHECKING = 4, DONE = 5, NO_SUB_STATE = -1;

    int state = OPERATIONAL;
    int subState = NO_SUB_STATE;
    // Calibration error bits: first byte (BB_NOT_DETECTED bit 0 ... CALIBRATION_NOT_NEEDED bit 7),
    // second byte (BATTERY_ERROR_OR_LOW_36V bit 0 ... BIKE_UPSIDE_DOWN bit 2).
    int errors1 = 0;
    int errors2 = 0;
    // Tenths of a revolution per minute.
    int cadence = 0;
    // Bits: remote 0, battery 1, 12 V box 2, bottom bracket 3.
    int detected = 0x0B;
    int count = 1;
};

inline QString liveCommand(const CalibrationFrame& f)
{
    return QStringLiteral("live state=%1 sub_state=%2 errors1=%3 errors2=%4 cadence=%5 detected=%6 soc=80")
        .arg(f.state)
        .arg(f.subState)
        .arg(f.errors1)
        .arg(f.errors2)
        .arg(f.cadence)
        .arg(f.detected);
}

// The payloads of the frames in order, each repeated its count.
inline std::vector<QByteArray> calibrationLiveData(const std::vector<CalibrationFrame>& frames)
{
    QStringList commands;
    for (const CalibrationFrame& f : frames)
        commands << liveCommand(f);
    const auto built = torveltest::buildFrames(commands);
    std::vector<QByteArray> out;
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (int n = 0; n < std::max(1, frames[i].count); ++n)
            out.push_back(torveltest::toArray(built[i]));
    return out;
}

// A user calibration as the unit plays it: on [5,16] it waits for its preconditions and the
// rider's pedalling, then for the hands-off confirmation; on [5,18] it calibrates and checks its
// offset, then stays DONE with the given error bits; on [5,17] it is operational again.
struct CalibrationScript
{
    int framesPerStep = 4;
    int doneErrors1 = 0;
    int doneErrors2 = 0;
    int cadence = 550;
    // First error byte while the unit waits for its preconditions (REMOTE_IS_OFF 0x08 ...).
    int preconditionErrors1 = 0;
};

template <typename Unit>
inline void playUserCalibration(Unit& unit, const CalibrationScript& s = {})
{
    using F = CalibrationFrame;
    const int n = s.framesPerStep;
    unit.setLiveData(calibrationLiveData({F{}}));
    unit.setLiveDataOnRequest(
        5, 16,
        calibrationLiveData({F{F::USER_CALIBRATION, F::WAIT_PRECONDITIONS, s.preconditionErrors1, 0, 0, 0x0B, n},
                             F{F::USER_CALIBRATION, F::WAIT_USER_PEDALING, 0, 0, s.cadence, 0x0B, n},
                             F{F::USER_CALIBRATION, F::WAIT_CONFIRM_MOTOR_RUN, 0, 0, s.cadence, 0x0B, 1}}));
    unit.setLiveDataOnRequest(
        5, 18,
        calibrationLiveData({F{F::USER_CALIBRATION, F::IN_PROGRESS, 0, 0, 600, 0x0B, n},
                             F{F::USER_CALIBRATION, F::OFFSET_CHECKING, 0, 0, 0, 0x0B, n},
                             F{F::USER_CALIBRATION, F::DONE, s.doneErrors1, s.doneErrors2, 0, 0x0B, 1}}));
    unit.setLiveDataOnRequest(5, 17, calibrationLiveData({F{}}));
}

} // namespace gantrel::test::arvion
