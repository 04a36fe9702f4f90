// The calibration run against a scripted sensor whose heart-beats and samples come from other
// threads, with shortened waits.
#include "core/process/quorra/qorcalibration/AVZCalibrator.h"

#include "core/process/quorra/qorcalibration/FakeZeroOffsetSensor.h"
#include "support/quorra/CapturingConsole.h"
#include "utility/TextForms.h"
#include "utility/WorkerThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using namespace gantrel::core::helpers::qor_ms_ts_calibration;
using gantrel::core::test::FakeZeroOffsetSensor;
using gantrel::test::quorra::CapturingConsole;
using gantrel::utility::OutputConsole;
using gantrel::utility::WorkerThread;
using R = CalibrationResult;
using W = FakeZeroOffsetSensor::Window;

namespace {

AVZCalibrator::Timings shortTimings()
{
    AVZCalibrator::Timings t;
    t.samplingWindow = std::chrono::milliseconds(15);
    t.readRetryPause = std::chrono::milliseconds(2);
    t.afterWritePause = std::chrono::milliseconds(2);
    t.heartBeatWait = std::chrono::milliseconds(40);
    t.backTotalWait = std::chrono::milliseconds(120);
    return t;
}

DTCLog table(bool btcOn)
{
    DTCLog log;
    log.dtcInhibit = btcOn;
    log.dtcCounter = 7;
    const auto v = AVZCalibrator::btcTable(0.2);
    for (std::size_t i = 0; i < DTCLog::LutSize; ++i)
        log.dtcLutValues[i] = v[i];
    return log;
}

struct Fixture
{
    std::shared_ptr<CapturingConsole> console = std::make_shared<CapturingConsole>();
    std::shared_ptr<FakeZeroOffsetSensor> sensor = std::make_shared<FakeZeroOffsetSensor>();

    Fixture() { OutputConsole::init(console); }
    ~Fixture() { OutputConsole::resetForTesting(); }

    CalibrationLog run(int maxAttempts, double p2p = 20.0)
    {
        std::promise<CalibrationLog> result;
        WorkerThread worker("avz-test", [&] {
            AVZCalibrator calibrator(sensor, shortTimings());
            result.set_value(calibrator.calibrateAVZ(maxAttempts, p2p));
        });
        return result.get_future().get();
    }
    bool logged(const QString& line) const { return console->lines().contains(line); }
};

} // namespace

TEST(AVZCalibratorThreadTest, RunsEndAsTheSensorScriptLeadsThem)
{
    struct Case
    {
        const char* name;
        bool btcOn;
        std::vector<W> windows;
        int maxAttempts;
        R result;
        int attempt;
        int writes;
        bool attempted;
        bool after;
    };
    const Case cases[] = {
        {"OFF, zero average still writes", false, {{0.0}, {0.0}}, 4, R::SUCCESS, 1, 1, true, true},
        {"ON 0.9 is above 0.8 and writes, then 0.95 is below 1.0", true, {{0.9}, {0.95}}, 4, R::SUCCESS, 1, 1, true, true},
        {"ON p2p 25 before any write", true, {{0.5, 25.0}}, 4, R::FAILED_P2P_HIGH, 1, 0, false, false},
        {"ON p2p exactly 20 is good", true, {{0.5, 20.0}}, 4, R::SUCCESS, 1, 0, false, false},
        {"average stays high", false, {{3.0}, {1.5}}, 4, R::FAILED_AVERAGE_HIGH, 4, 4, true, true},
        {"p2p high after a write", false, {{0.0}, {0.2, 30.0}}, 4, R::FAILED_P2P_HIGH, 1, 1, true, true},
        {"no attempt allowed", false, {{0.0}}, 0, R::NA, 1, 0, false, false},
        {"second attempt succeeds", false, {{2.0}, {1.2}, {0.3}}, 4, R::SUCCESS, 2, 2, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.sensor->table = table(c.btcOn);
        f.sensor->windows = c.windows;
        const CalibrationLog log = f.run(c.maxAttempts);
        EXPECT_EQ(log.result, c.result);
        EXPECT_EQ(log.attempt, c.attempt);
        EXPECT_EQ(f.sensor->writes.load(), c.writes);
        EXPECT_EQ(log.calibrationAttempted, c.attempted);
        EXPECT_EQ(log.dtcAfter.has_value(), c.after);
        EXPECT_EQ(log.rsnAfter.has_value(), c.after);
        EXPECT_TRUE(log.dtcBefore && log.rsnBefore);
        EXPECT_EQ(f.sensor->monitorStops.load(), 1);
        EXPECT_EQ(f.logged("E AVZCalibrator: calibration failed with result: " + toString(c.result)),
                  c.result != R::SUCCESS && !(c.result == R::FAILED_P2P_HIGH && c.writes == 0))
            << "closing line, left out only for success and a p2p failure before any write";
    }
}

TEST(AVZCalibratorThreadTest, WrittenTableIsTheShiftedCurveAndTheOffsetIsLogged)
{
    Fixture f;
    f.sensor->table = table(false);
    f.sensor->windows = {{0.5, 4.0, 20.0}, {0.1}};
    const CalibrationLog log = f.run(4);
    ASSERT_EQ(log.result, R::SUCCESS);
    const double offset = AVZCalibrator::calculateNewOffset(*log.dtcBefore, 0.5, 20.0);
    const auto expected = AVZCalibrator::btcTable(offset);
    for (std::size_t i = 0; i < DTCLog::LutSize; ++i)
        EXPECT_EQ(log.dtcAfter->dtcLutValues[i], static_cast<double>(expected[i]));
    EXPECT_TRUE(log.dtcAfter->dtcInhibit);
    EXPECT_TRUE(f.logged("M AVZCalibrator: BTC status before calibration is OFF"));
    EXPECT_TRUE(f.logged("M AVZCalibrator: initial RSN average: 0.5 actual offset: "
                         + gantrel::utility::TextForms::doubleText(offset)));
    EXPECT_TRUE(f.logged("M AVZCalibrator: calibration successful"));
}

TEST(AVZCalibratorThreadTest, FailuresBeforeAndAfterWritesKeepWhatWasTaken)
{
    {
        SCOPED_TRACE("not connected");
        Fixture f;
        f.sensor->connected = false;
        const auto log = f.run(4);
        EXPECT_EQ(log.result, R::SENSOR_NOT_CONNECTED);
        EXPECT_TRUE(f.logged("E AVZCalibrator: Sensor not connected"));
        EXPECT_EQ(f.sensor->subscriptions.load(), 0);
    }
    {
        SCOPED_TRACE("TORQUE_SENSOR_1 refused with nothing read");
        Fixture f;
        f.sensor->type = gantrel::quorra::ModuleType::TORQUE_SENSOR_1;
        const auto log = f.run(4);
        EXPECT_EQ(log.result, R::INCOMPATIBLE_SENSOR_TYPE);
        EXPECT_EQ(f.sensor->reads.load(), 0);
        EXPECT_EQ(f.sensor->subscriptions.load(), 0);
        EXPECT_FALSE(log.dtcBefore);
    }
    {
        SCOPED_TRACE("table unreadable three times");
        Fixture f;
        f.sensor->failingReads = 3;
        const auto log = f.run(4);
        EXPECT_EQ(log.result, R::FAILED_TS_COMMUNICATION);
        EXPECT_EQ(f.sensor->reads.load(), 3);
        EXPECT_FALSE(log.dtcBefore);
    }
    {
        SCOPED_TRACE("two failed reads, the third counts");
        Fixture f;
        f.sensor->failingReads = 2;
        f.sensor->windows = {{0.0}};
        EXPECT_EQ(f.run(4).result, R::SUCCESS);
    }
    {
        SCOPED_TRACE("samples without a status frame");
        Fixture f;
        f.sensor->windows = {{0.0, 4.0, 20.0, false}};
        const auto log = f.run(4);
        EXPECT_EQ(log.result, R::FAILED_TS_COMMUNICATION);
        EXPECT_TRUE(log.dtcBefore);
        EXPECT_FALSE(log.rsnBefore);
        EXPECT_TRUE(f.logged("E AVZCalibrator: could not read RSN before calibration"));
    }
    {
        SCOPED_TRACE("no heart-beat after the write");
        Fixture f;
        f.sensor->dropAfterWrite = true;
        f.sensor->windows = {{0.0}};
        const auto log = f.run(4);
        EXPECT_EQ(log.result, R::FAILED);
        EXPECT_TRUE(log.calibrationAttempted);
        EXPECT_FALSE(log.dtcAfter);
        EXPECT_TRUE(f.logged("E AVZCalibrator: could not set BTC"));
    }
    {
        SCOPED_TRACE("empty window after a write");
        Fixture f;
        f.sensor->windows = {{0.0}, {0.0, 4.0, 20.0, true, false}};
        const auto log = f.run(4);
        EXPECT_EQ(log.result, R::FAILED_TS_COMMUNICATION);
        EXPECT_TRUE(log.dtcAfter);
        EXPECT_FALSE(log.rsnAfter);
    }
}

TEST(AVZCalibratorThreadTest, InterruptionEndsTheRunAndKeepsAWrittenAttempt)
{
    for (const int window : {0, 1}) {
        SCOPED_TRACE(window == 0 ? "during the first window" : "after a write");
        Fixture f;
        f.sensor->windows = {{0.0}};
        // The chosen window is held open until the worker has been asked to stop, so the stop
        // lands inside it however late this thread gets to ask.
        std::promise<void> opened;
        std::promise<void> stopped;
        std::shared_future<void> stopAsked = stopped.get_future().share();
        f.sensor->onWindowOpened = [&opened, stopAsked, window](int index) {
            if (index != window)
                return;
            opened.set_value();
            stopAsked.wait();
        };
        std::promise<CalibrationLog> result;
        WorkerThread worker("avz-test", [&] {
            AVZCalibrator calibrator(f.sensor, shortTimings());
            result.set_value(calibrator.calibrateAVZ(4, 20.0));
        });
        const bool reached = opened.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        worker.requestStop();
        stopped.set_value();
        ASSERT_TRUE(reached) << "the run never opened the chosen window";
        const CalibrationLog log = result.get_future().get();
        EXPECT_EQ(log.result, R::INTERRUPTED);
        EXPECT_TRUE(log.dtcBefore);
        EXPECT_TRUE(f.logged("E AVZCalibrator: interrupted"));
        EXPECT_TRUE(f.logged("E AVZCalibrator: calibration failed with result: INTERRUPTED"));
        EXPECT_EQ(f.sensor->monitorStops.load(), 1);
        if (window == 0) {
            EXPECT_FALSE(log.rsnBefore);
            EXPECT_FALSE(log.calibrationAttempted);
        } else {
            EXPECT_TRUE(log.calibrationAttempted);
            EXPECT_EQ(log.attempt, 1);
            EXPECT_TRUE(log.dtcAfter) << "the write stays visible in the log";
        }
    }
}
