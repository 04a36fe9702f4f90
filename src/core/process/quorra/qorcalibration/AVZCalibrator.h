#pragma once
// The zero-offset calibrator of a Quorra torque sensor: measures the residual torque of the
// unloaded crank, shifts the sensor's nominal temperature-compensation curve by the offset that
// cancels it, writes the table and measures again, within an attempt limit. One per run.
//
// calibrateAVZ blocks the calling WorkerThread; every wait ends early when that thread is asked
// to stop, which ends the run with INTERRUPTED.
#include "core/process/quorra/qorcalibration/CalibrationLog.h"
#include "core/process/quorra/qorcalibration/ZeroOffsetSensor.h"
#include "utility/OutputConsole.h"
#include "utility/RepeatableCountDownLatch.h"

#include <array>
#include <chrono>
#include <memory>
#include <optional>

namespace gantrel::core::helpers::qor_ms_ts_calibration {

class AVZCalibrator
{
public:
    struct Timings
    {
        std::chrono::milliseconds samplingWindow{3300};
        std::chrono::milliseconds readRetryPause{1000};
        std::chrono::milliseconds afterWritePause{150};
        std::chrono::milliseconds heartBeatWait{1200};
        std::chrono::milliseconds backTotalWait{3000};
    };

    // A temperature (degrees Celsius) and a table value.
    struct Pair
    {
        double t;
        double value;
    };

    static constexpr double BtcOnZeroLimit = 0.8;
    static constexpr int ReadTries = 3;

    explicit AVZCalibrator(std::shared_ptr<ZeroOffsetSensor> sensor);
    AVZCalibrator(std::shared_ptr<ZeroOffsetSensor> sensor, Timings timings);

    CalibrationLog calibrateAVZ(int maxAttempts, double p2pThreshold);

    // --- the maths, public for their own checks --------------------------------------------
    // floor(x * 100000 + 0.5) / 100000.
    static double roundToCurvePrecision(double x);
    // The nominal drift curve at t, rounded to 0.00001 and narrowed to a 32-bit float.
    static double nominalCurve(double t);
    static double getLinearInterpolation(Pair p, Pair q, double x);
    // The table value at t: the first segment that holds t, else the line through both ends.
    static double interpolateTable(const DTCLog& table, double t);
    static double calculateNewOffset(const DTCLog& table, double averageFilteredTorque, double temperature);
    // The nominal curve shifted by the offset, one value per table temperature.
    static std::array<float, DTCLog::LutSize> btcTable(double offset);
    static constexpr double tableTemperature(std::size_t i) { return -20.0 + 5.0 * static_cast<double>(i); }

private:
    struct Interrupted
    {
    };

    std::optional<DTCLog> readBtcStatus();
    std::optional<RsnLog> collectRsn();
    std::optional<DTCLog> setBtc(double offset);
    void startMonitor();
    void stopMonitor();
    void pause(std::chrono::milliseconds duration); // throws Interrupted
    void logError(const QString& text) const;
    void logMessage(const QString& text) const;
    void logWarning(const QString& text) const;

    std::shared_ptr<ZeroOffsetSensor> m_sensor;
    Timings m_timings;
    utility::RepeatableCountDownLatch<bool> m_heartBeatLatch;
    std::shared_ptr<utility::OutputConsole> m_console; // the process-wide one at construction
};

} // namespace gantrel::core::helpers::qor_ms_ts_calibration
