// The Torvel firmware updater under racing calls: starts from several threads at once give one
// run, and a stop that races a running transfer ends the run while the transfer still ends
// whole; the next run's transfer follows it.
#include "core/process/brenna/FWUpdate/FWUpdater.h"

#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/TorvelFrames.h"
#include "support/arvion/PluggedTorvelUnit.h"
#include "support/arvion/SimulatedTorvelBootloader.h"
#include "support/utility/Eventually.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using gantrel::core::process::FWUpdate::FWUpdateError;
using gantrel::core::process::FWUpdate::FWUpdater;
using gantrel::test::eventually;
using gantrel::test::arvion::PluggedTorvelUnit;
using gantrel::test::arvion::SimulatedTorvelBootloader;
using State = FWUpdater::State;

// Turns a command text into the raw bytes of a frame, the form in which the simulated unit takes
// its scripted answers and live data.
QByteArray frame(const QString& command)
{
    return torveltest::toArray(torveltest::buildFrame(command));
}

// Asks for the stop from inside the progress callback, so the updater has to take stop() while it
// is itself in the middle of a report. It only refers to the updater, which must therefore outlive
// it.
class StopAtFirstProgress : public gantrel::utility::FirmwareUpdaterNotifier
{
public:
    explicit StopAtFirstProgress(FWUpdater& updater) : m_updater(updater) {}
    void updateProgress(double) override
    {
        // exchange returns the old value, so one report alone sees false and calls stop(). The
        // flag is already set when stop() runs, so a report arriving during that call does not
        // stop again.
        if (!m_stopped.exchange(true))
            m_updater.stop();
    }
    void updateFinished(bool) override {}

private:
    FWUpdater& m_updater;
    std::atomic<bool> m_stopped{false};
};

class FWUpdaterThreadTest : public ::testing::Test
{
protected:
    // The checks in here are EXPECT because gtest's ASSERT returns from the function and cannot be
    // used in a constructor. A failed wait is recorded, and the test body still runs.
    FWUpdaterThreadTest()
    {
        PluggedTorvelUnit::Options options;
        options.scanCycle = 10ms;
        options.linkTimings.answer = 300ms;
        options.unitTimings.livePeriod = 10ms;
        plugged = std::make_unique<PluggedTorvelUnit>(options);
        plugged->setRestartIntoBootloader(true);
        // The answers are set before plugUnit(), since the wait below needs the serial number that
        // the [1,2] answer supplies.
        plugged->unit().setAnswer(6, 1, frame(QStringLiteral("sysinfo minor=21 major=2")));
        plugged->unit().setAnswer(1, 2, frame(QStringLiteral("production serial=4711")));
        plugged->unit().setLiveData({frame(QStringLiteral("live state=255"))});
        plugged->plugUnit();
        EXPECT_TRUE(eventually([&] {
            return plugged->isApplicationConnected()
                   && plugged->torvel()->getTorvelProductionData().snapshot().torvelSerialNumber.has_value();
        }));
        // Waits for the first [6,6] frame. The stop test later waits for a count of 2, which then
        // means one more read-out since this point.
        EXPECT_TRUE(plugged->unit().waitForFrames(6, 6, 1, 5000ms));

        FWUpdater::Settings settings;
        settings.timings.liveDataSlice = 50ms;
        settings.timings.operationalHold = 100ms;
        settings.cacheFolder = cache.path();
        // A callable, so the updater asks for the current torvel each time instead of keeping one
        // pointer from the time of construction.
        settings.torvel = [this] { return plugged->torvel(); };
        settings.uploader = [this](const QString&, const QString&) {
            ++uploads;
            return true;
        };
        // Runs the task on the calling thread, so it is complete before the updater goes on.
        settings.runAsync = [](std::function<void()> task) { task(); };
        updater = std::make_shared<FWUpdater>(settings);
    }
    // The updater's callbacks use uploads and plugged through this. Members are destroyed in
    // reverse order, uploads first, so the fixture gives up its updater here while they all still
    // exist.
    ~FWUpdaterThreadTest() override { updater.reset(); }

    // Waits for a final state and for the updater to be no longer busy. Both outcomes count as
    // ended, so callers check which one it was.
    bool ended()
    {
        return eventually(
            [&] {
                const State s = updater->getState();
                return !updater->isBusy() && (s == State::FINISHED_SUCCESSFULLY || s == State::FINISHED_WITH_ERROR);
            },
            20s);
    }

    QTemporaryDir cache;
    std::unique_ptr<PluggedTorvelUnit> plugged;
    std::shared_ptr<FWUpdater> updater;
    std::atomic<int> uploads{0};
};

TEST_F(FWUpdaterThreadTest, RacingStartsGiveOneRun)
{
    const QByteArray image(500, '\x5A');
    constexpr int kThreads = 6;
    // The latch opens when the sixth thread arrives, so the calls to startManual come close
    // together. Its count must equal the number of threads, or they wait forever.
    std::latch go(kThreads);
    std::atomic<int> accepted{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            go.arrive_and_wait();
            if (updater->startManual(false, false, image, nullptr))
                ++accepted;
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(accepted.load(), 1);
    ASSERT_TRUE(ended());
    EXPECT_EQ(updater->getState(), State::FINISHED_SUCCESSFULLY);
    // The frame count shows what the return values cannot: a refused start that still restarted
    // the unit would leave a second [5,1] here.
    EXPECT_EQ(plugged->unit().receivedFrames(5, 1).size(), 1u) << "one restart, one transfer";
    EXPECT_EQ(uploads.load(), 1);
}

TEST_F(FWUpdaterThreadTest, StopRacingTheTransferEndsTheRunAndTheTransferEndsWhole)
{
    // 6400 bytes against 500 in the other test, so there is more left to send when the first
    // progress report triggers the stop.
    const QByteArray image(32 * 200, '\x33');
    // The stop comes from the transfer's own thread, at its first progress report.
    ASSERT_TRUE(updater->startManual(false, false, image, std::make_shared<StopAtFirstProgress>(*updater)));
    ASSERT_TRUE(ended()) << FWUpdater::toString(updater->getState()).toStdString() << " busy " << updater->isBusy();
    EXPECT_EQ(updater->getError()->getRow(), FWUpdateError::E::INTERRUPTED);
    // The transfer that was running is not cut off.
    ASSERT_TRUE(eventually([&] { return plugged->bootloader() && plugged->bootloader()->finished(); }, 20s));
    EXPECT_EQ(plugged->bootloader()->image(), SimulatedTorvelBootloader::padded(image));
    EXPECT_EQ(uploads.load(), 0);

    // A new run flashes after it.
    ASSERT_TRUE(eventually([&] { return plugged->isApplicationConnected(); }));
    ASSERT_TRUE(plugged->unit().waitForFrames(6, 6, 2, 5000ms)) << "the read-out after the return";
    ASSERT_TRUE(plugged->torvel()->getTorvelProductionData().snapshot().torvelSerialNumber.has_value());
    // Both runs flash the same image, so equal bytes alone would not prove a second transfer. The
    // bootloader of the first one is kept to show below that the second image came from another.
    const auto first = plugged->bootloader();
    ASSERT_TRUE(updater->startManual(false, false, image, nullptr));
    ASSERT_TRUE(ended());
    EXPECT_EQ(updater->getState(), State::FINISHED_SUCCESSFULLY)
        << updater->getError().value_or(FWUpdateError(FWUpdateError::E::INTERRUPTED)).toString().toStdString();
    ASSERT_NE(plugged->bootloader(), first);
    EXPECT_EQ(plugged->bootloader()->image(), SimulatedTorvelBootloader::padded(image));
}

} // namespace
