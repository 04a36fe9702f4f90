#include "core/process/quorra/FWUpdate/UpdaterFixture.h"
#include "core/process/quorra/QuorraProcessContext.h"
#include "quorra/QorSystem.h"
#include "quorra/battery/Battery.h"
#include "quorra/battery/BatteryProperty.h"

#include "support/utility/Eventually.h"

#include <thread>

namespace gantrel::core::process::FWUpdate::test {

using ::gantrel::test::eventually;
namespace {

using QorFWUpdaterThreadTest = UpdaterFixture;

// Starts that meet: exactly one runs, and the run keeps its own caller and flags to the end,
// while windows read the state, the results and the online bundle and answer questions.
TEST_F(QorFWUpdaterThreadTest, RacingStartsRunOnceWithTheWinnersCaller)
{
    const auto bundle = std::make_shared<const quorra::FirmwareBundle>(bundleFile());
    setNow(QDateTime::fromMSecsSinceEpoch(1700000000000));
    auto updater = makeUpdater();
    std::atomic<bool> open{false};
    for (int round = 0; round < 5; ++round) {
        open.store(false);
        constexpr int kStarters = 6;
        std::vector<std::shared_ptr<RecordingCaller>> callers;
        for (int i = 0; i < kStarters; ++i) {
            auto caller = std::make_shared<RecordingCaller>();
            // The run holds at its first state until every start has been tried.
            caller->onState = [&](State s) {
                if (s != State::START)
                    return;
                while (!open.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            };
            callers.push_back(caller);
        }
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::vector<int> accepted(kStarters, 0);
        std::vector<std::thread> threads;
        for (int i = 0; i < kStarters; ++i) {
            threads.emplace_back([&, i] {
                ++ready;
                while (!go.load())
                    std::this_thread::yield();
                const bool ok = (i % 3 == 0) ? updater->start(callers[i], bundle, i == 3)
                                : (i % 3 == 1)
                                    ? updater->start(callers[i], bundle, false, false, false, false, false, true, true)
                                    : updater->start(callers[i], QByteArray(16, 'x'), quorra::ModuleType::MOTOR_G4,
                                                     quorra::FirmwareType::APP, 1, true);
                accepted[i] = ok ? 1 : 0;
            });
        }
        std::thread reader([&] {
            while (!go.load())
                std::this_thread::yield();
            for (int k = 0; k < 200; ++k) {
                (void)updater->getState();
                (void)updater->getResults();
                (void)updater->getOnlineBundle();
                updater->answerBootloaderWrite(callers[0].get(), true);
            }
        });
        while (ready.load() < kStarters)
            std::this_thread::yield();
        go.store(true);
        for (auto& t : threads)
            t.join();
        reader.join();
        ASSERT_EQ(std::count(accepted.begin(), accepted.end(), 1), 1);
        const int winner = static_cast<int>(std::find(accepted.begin(), accepted.end(), 1) - accepted.begin());
        EXPECT_EQ(updater->getCaller(), callers[winner]);
        open.store(true);
        ASSERT_TRUE(waitIdle(*updater));
        for (int i = 0; i < kStarters; ++i)
            EXPECT_EQ(callers[i]->states().empty(), i != winner) << i;
        EXPECT_EQ(callers[winner]->states().back(), State::IDLE);
    }
}

// A charge-health record with that state of charge.
quorra::battery::BatteryChargeHealth chargeHealth(int soc)
{
    const std::uint8_t payload[8] = {static_cast<std::uint8_t>(soc), 90, 1, 0, 2, 0, 3, 0};
    return quorra::battery::BatteryChargeHealth(payload);
}

// The battery check against a battery that reports every 20 ms from another thread.
TEST_F(QorFWUpdaterThreadTest, BatteryCheckWaitsForTenPercentOrAStop)
{
    QorFWUpdater::Settings s = settings();
    s.timings.batteryHealthWait = std::chrono::milliseconds(1500);
    auto updater = makeUpdater(s);
    std::atomic<int> soc{9};
    std::atomic<bool> feeding{true};
    std::atomic<int> reports{0}; // records handed to the updater
    std::thread battery([&] {
        while (feeding.load()) {
            if (soc.load() >= 0) {
                updater->handleBatteryChargeHealth(chargeHealth(soc.load()));
                ++reports;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::atomic<bool> done{false};
    std::thread check([&] {
        updater->checkBatteryHealth();
        done.store(true);
    });
    ASSERT_TRUE(eventually([&] { return updater->getState() == State::WAITING_BATTERY_SOC; }));
    // The check has had several records of 9 % since it began to wait, and still waits.
    const int seen = reports.load();
    ASSERT_TRUE(eventually([&] { return reports.load() >= seen + 3; }));
    EXPECT_FALSE(done.load());
    soc.store(10);
    EXPECT_TRUE(eventually([&] { return done.load(); }, std::chrono::seconds(2)));
    check.join();

    // No battery at all: the check waits until the technician stops, and ends at once then.
    soc.store(-1);
    done.store(false);
    std::thread waiting([&] {
        updater->checkBatteryHealth();
        done.store(true);
    });
    ASSERT_TRUE(eventually([&] { return updater->getState() == State::WAITING_BATTERY_DETECTION; }));
    EXPECT_FALSE(done.load());
    const auto stoppedAt = std::chrono::steady_clock::now();
    updater->requestStop();
    EXPECT_TRUE(eventually([&] { return done.load(); }, std::chrono::seconds(3)));
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, std::chrono::milliseconds(1000));
    waiting.join();
    feeding.store(false);
    battery.join();
}

// During a run the battery's charge-health records reach the battery check through the run's
// watcher; after the run the watcher is gone.
TEST_F(QorFWUpdaterThreadTest, RunWatchesTheBatteryUntilItEnds)
{
    const auto system = std::make_shared<quorra::QorSystem>(true);
    QuorraProcessContext::Providers providers;
    providers.qorSystem = [system] { return system; };
    QuorraProcessContext::install(providers);
    auto updater = makeUpdater();
    const auto bundle = std::make_shared<const quorra::FirmwareBundle>(bundleFile());
    std::atomic<int> soc{9};
    std::atomic<bool> feeding{true};
    std::thread battery([&] {
        while (feeding.load()) {
            system->getBattery()->dispatchProperty(quorra::battery::BatteryProperty::CHARGE_HEALTH(),
                                                   chargeHealth(soc.load()));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    auto caller = std::make_shared<RecordingCaller>();
    std::atomic<bool> checked{false};
    caller->onState = [&](State s) {
        if (s == State::FINISHED) {
            updater->checkBatteryHealth();
            checked.store(true);
        }
    };
    ASSERT_TRUE(updater->start(caller, bundle, false));
    ASSERT_TRUE(eventually([&] { return updater->getState() == State::WAITING_BATTERY_SOC; }));
    soc.store(10);
    ASSERT_TRUE(waitIdle(*updater));
    EXPECT_TRUE(checked.load());
    caller->onState = nullptr;

    // Outside a run no record arrives: the check sees no battery.
    std::atomic<bool> done{false};
    std::thread waiting([&] {
        updater->checkBatteryHealth();
        done.store(true);
    });
    EXPECT_TRUE(eventually([&] { return updater->getState() == State::WAITING_BATTERY_DETECTION; }));
    updater->requestStop();
    EXPECT_TRUE(eventually([&] { return done.load(); }, std::chrono::seconds(3)));
    waiting.join();
    feeding.store(false);
    battery.join();
    QuorraProcessContext::resetForTesting();
}

} // namespace
} // namespace gantrel::core::process::FWUpdate::test
