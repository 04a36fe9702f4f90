// The battery firmware updater under racing calls: starts from several threads at once give one
// run, and cancels racing the run's confirmations end it once, with its own error.
#include "core/process/brenna/BatteryFWUpdate/BatteryFWUpdater.h"

#include "arvion/torvel/TorvelFrames.h"
#include "support/arvion/TorvelOnSimulatedUnit.h"
#include "support/utility/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using gantrel::core::process::BatteryFWUpdate::BatteryFWUpdateError;
using gantrel::core::process::BatteryFWUpdate::BatteryFWUpdater;
using gantrel::test::eventually;
using gantrel::test::arvion::TorvelOnSimulatedUnit;
using State = BatteryFWUpdater::State;

class BatteryFWUpdaterThreadTest : public ::testing::Test
{
protected:
    BatteryFWUpdaterThreadTest()
    {
        link.unit().setAnswer(
            6, 1, torveltest::toArray(torveltest::buildFrame("sysinfo minor=21 major=2 battery_variant=0 detected=0")));
        BatteryFWUpdater::Settings settings;
        settings.torvel = [this] {
            return std::shared_ptr<gantrel::arvion::torvel::Torvel>(&link.torvel(), [](auto*) {});
        };
        // A held run waits here, on its worker, until the test lets it go on.
        settings.password = [this] {
            while (hold.load() && !released.load())
                std::this_thread::sleep_for(1ms);
            return QStringLiteral("pw");
        };
        updater = std::make_shared<BatteryFWUpdater>(settings);
    }
    ~BatteryFWUpdaterThreadTest() override
    {
        released = true;
        updater.reset();
    }

    bool ended()
    {
        return eventually(
            [&] {
                const State s = updater->getState();
                return !updater->isBusy() && (s == State::FINISHED_SUCCESSFULLY || s == State::FINISHED_WITH_ERROR);
            },
            20s);
    }

    TorvelOnSimulatedUnit link{2.21};
    std::atomic<bool> hold{false};
    std::atomic<bool> released{false};
    std::shared_ptr<BatteryFWUpdater> updater;
};

TEST_F(BatteryFWUpdaterThreadTest, RacingStartsGiveOneRun)
{
    constexpr int kThreads = 6;
    // The accepted run stays under way until every start was tried (a run that already ended
    // may be followed by a new one).
    hold = true;
    std::latch go(kThreads);
    std::atomic<int> accepted{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            go.arrive_and_wait();
            if (updater->start(QByteArray("not an archive"), nullptr))
                ++accepted;
        });
    }
    for (auto& t : threads)
        t.join();
    released = true;
    EXPECT_EQ(accepted.load(), 1);
    ASSERT_TRUE(ended());
    EXPECT_EQ(updater->getError()->getRow(), BatteryFWUpdateError::E::ERROR_READING_FIRMWARE_FILE);
}

TEST_F(BatteryFWUpdaterThreadTest, CancelsRacingConfirmationsEndTheRunOnce)
{
    // An archive that cannot be read ends the run before any confirmation; one that can is not
    // needed here: the run is cancelled while it may be anywhere up to that point.
    ASSERT_TRUE(updater->start(QByteArray("not an archive"), nullptr));
    std::latch go(3);
    std::thread a([&] {
        go.arrive_and_wait();
        updater->cancel();
    });
    std::thread b([&] {
        go.arrive_and_wait();
        updater->confirmBatteryConnected();
        updater->confirmNoDisconnect();
    });
    std::thread c([&] {
        go.arrive_and_wait();
        updater->cancel();
    });
    a.join();
    b.join();
    c.join();
    // A cancel after the run's end still shows EXITED_BY_USER, so only the run's end is awaited.
    ASSERT_TRUE(eventually([&] { return !updater->isBusy(); }));
    EXPECT_TRUE(updater->getError().has_value());
    EXPECT_FALSE(updater->isBusy());
    // A new run is accepted once the old one has ended.
    EXPECT_TRUE(updater->start(QByteArray("not an archive"), nullptr));
    ASSERT_TRUE(ended());
}

} // namespace
