// The module base under concurrent callers: each change of state is claimed by one caller and
// its actions run once, while heart-beats, timer ticks and subscriber changes race.
#include "support/connectivity/LoopbackCANif.h"
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/TestQuorraModule.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

using namespace gantrel;
using namespace gantrel::quorra;
using gantrel::test::LoopbackCANif;
using gantrel::test::quorra::CapturingConsole;
using gantrel::test::quorra::TestQuorraModule;
using CANID = QorCANMessage::CANID;

namespace {

TEST(QuorraModuleThreadTest, EachStateChangeRunsItsActionsOnce)
{
    utility::OutputConsole::resetForTesting();
    utility::OutputConsole::init(std::make_shared<CapturingConsole>(false));
    auto [tool, bus] = LoopbackCANif::createPair();
    std::atomic<std::int64_t> now{1'700'000'000'000};
    TestQuorraModule module(DeviceRole::MOTOR, CANID::MotorHeartbeat);
    module.setClock([&] { return now.load(); });
    module.setCANIf(tool);
    std::atomic<int> published{0};
    module.registerSubscriber<ModuleState>(&published, module.stateKey(), [&](const ModuleState &) { ++published; });
    const HeartBeat beat(QByteArray::fromHex("03020100020000"));

    constexpr int kThreads = 6;
    constexpr int kRounds = 40;
    std::barrier sync(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                sync.arrive_and_wait();
                if (t == 0)
                    now += 5000; // everything heard is now too old
                sync.arrive_and_wait();
                if (round % 2 == 0)
                    module.handleHeartBeat(beat); // everyone claims the connection
                else
                    module.updateConnected(); // everyone notices the silence
                sync.arrive_and_wait();
            }
        });
    }
    for (auto &t : threads)
        t.join();
    module.shutDown();
    EXPECT_EQ(module.transitions().size(), static_cast<std::size_t>(kRounds));
    EXPECT_EQ(published.load(), kRounds);
    EXPECT_EQ(module.essentialReads.load(), kRounds / 2);
    utility::OutputConsole::resetForTesting();
}

TEST(QuorraModuleThreadTest, SubscribersComeAndGoWhileValuesAreDispatched)
{
    utility::OutputConsole::resetForTesting();
    utility::OutputConsole::init(std::make_shared<CapturingConsole>(false));
    Property<int> key(CANID::MotorStatus1);
    auto [tool, bus] = LoopbackCANif::createPair();
    TestQuorraModule module(DeviceRole::MOTOR, CANID::MotorHeartbeat);
    module.setCANIf(tool);
    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};
    std::thread dispatcher([&] {
        for (int v = 0; !stop.load(); ++v)
            module.dispatchProperty(key, v);
    });
    std::vector<std::thread> pages;
    for (int p = 0; p < 3; ++p) {
        pages.emplace_back([&, p] {
            const void *owner = &pages + p + 1;
            for (int i = 0; i < 200; ++i) {
                module.registerSubscriber<int>(owner, key, [&](const int &) { ++calls; });
                module.removeAllSubscribers(owner);
            }
        });
    }
    for (auto &t : pages)
        t.join();
    stop.store(true);
    dispatcher.join();
    EXPECT_FALSE(key.hasSubscribers());
    module.shutDown();
    utility::OutputConsole::resetForTesting();
}

} // namespace
