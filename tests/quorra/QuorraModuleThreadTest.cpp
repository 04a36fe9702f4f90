// The module base under concurrent callers: opposite state changes racing from dispatcher and
// timer threads run one at a time, in order, off the dispatcher threads; subscribers removed
// while values are being dispatched are never called again, also when they remove themselves
// from inside a delivery; a shut-down racing subscriptions and deliveries ends every call.
#include "support/quorra/QuorraModuleFixture.h"

#include "connectivity/CANMessageDispatcher.h"
#include "support/utility/Eventually.h"
#include "support/utility/OverlappingShutDowns.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>

using namespace gantrel;
using namespace gantrel::quorra;
using gantrel::test::LoopbackCANif;
using gantrel::test::quorra::CapturingConsole;
using gantrel::test::quorra::makeTestModule;
using gantrel::test::quorra::TestQuorraModule;
using CANID = QorCANMessage::CANID;

namespace {

class QuorraModuleThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(std::make_shared<CapturingConsole>(false));
        std::tie(m_tool, m_bus) = LoopbackCANif::createPair();
        m_module = makeTestModule(DeviceRole::MOTOR, CANID::MotorHeartbeat);
        m_module->setClock([this] { return m_now.load(); });
        m_module->setCANIf(m_tool);
    }
    void TearDown() override
    {
        m_module.reset();
        utility::OutputConsole::resetForTesting();
    }

    // One heart-beat frame from the bus, as the simulated module would send it.
    void heartBeatFrame() { m_bus->writeImpl(connectivity::CANMessage(0x711, {3, 2, 1, 0, 2, 0, 0})); }

    std::atomic<std::int64_t> m_now{1'700'000'000'000};
    std::shared_ptr<LoopbackCANif> m_tool;
    std::shared_ptr<LoopbackCANif> m_bus;
    std::shared_ptr<TestQuorraModule> m_module;
};

TEST_F(QuorraModuleThreadTest, OppositeStateChangesRunOneAtATimeInOrderOffTheDispatcher)
{
    std::mutex mutex;
    std::vector<ModuleState> published;
    m_module->registerSubscriber<ModuleState>(this, m_module->stateKey(), [&](const ModuleState &s) {
        std::lock_guard lock(mutex);
        published.push_back(s);
    });
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> onDispatcher{false};
    m_module->onStateChange = [&](ModuleState, ModuleState) {
        if (++inside > 1)
            overlapped = true;
        if (connectivity::CANMessageDispatcher::onDispatcherThread())
            onDispatcher = true;
        std::this_thread::sleep_for(std::chrono::microseconds(200)); // widen the window
        --inside;
    };

    constexpr int kRounds = 60;
    std::barrier sync(3);
    std::thread timer([&] {
        for (int round = 0; round < kRounds; ++round) {
            sync.arrive_and_wait();
            m_now += 5000; // everything heard is now too old
            m_module->updateConnected();
            sync.arrive_and_wait();
        }
    });
    std::thread beats([&] {
        for (int round = 0; round < kRounds; ++round) {
            sync.arrive_and_wait();
            heartBeatFrame(); // delivered on a dispatcher thread while the timer notices silence
            sync.arrive_and_wait();
        }
    });
    for (int round = 0; round < kRounds; ++round) {
        sync.arrive_and_wait();
        sync.arrive_and_wait();
        ASSERT_TRUE(m_tool->waitUntilDelivered());
    }
    timer.join();
    beats.join();
    ASSERT_TRUE(m_module->waitUntilQuiet());

    EXPECT_FALSE(overlapped.load());
    EXPECT_FALSE(onDispatcher.load());
    const auto transitions = m_module->transitions();
    ASSERT_FALSE(transitions.empty());
    for (std::size_t i = 1; i < transitions.size(); ++i)
        EXPECT_EQ(transitions[i].first, transitions[i - 1].second) << "change " << i << " does not follow";
    std::lock_guard lock(mutex);
    ASSERT_EQ(published.size(), transitions.size());
    EXPECT_EQ(published.back(), m_module->getState());
    EXPECT_EQ(transitions.back().second, m_module->getState());
}

TEST_F(QuorraModuleThreadTest, RemovedSubscriberIsNeverCalledAgain)
{
    Property<int> key(CANID::MotorStatus1);
    std::atomic<bool> stop{false};
    std::vector<std::thread> dispatchers;
    for (int d = 0; d < 2; ++d)
        dispatchers.emplace_back([&] {
            for (int v = 0; !stop.load(); ++v)
                m_module->dispatchProperty(key, v);
        });
    std::atomic<int> lateCalls{0};
    for (int i = 0; i < 200; ++i) {
        std::atomic<bool> removed{false};
        std::atomic<int> calls{0};
        const int owner = i;
        m_module->registerSubscriber<int>(&owner, key, [&](const int &) {
            ++calls;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            if (removed.load())
                ++lateCalls;
        });
        while (calls.load() == 0)
            std::this_thread::yield();
        m_module->removeAllSubscribers(&owner);
        removed = true;
        std::this_thread::sleep_for(std::chrono::microseconds(100)); // room for a stale snapshot
    }
    stop = true;
    for (auto &t : dispatchers)
        t.join();
    EXPECT_EQ(lateCalls.load(), 0);
    EXPECT_FALSE(m_module->hasSubscribers(key));
}

TEST_F(QuorraModuleThreadTest, SubscribersRemovingThemselvesFromConcurrentDeliveriesFinish)
{
    Property<int> key;
    for (int i = 0; i < 100; ++i) {
        const int owner = i;
        std::barrier both(2);
        m_module->registerSubscriber<int>(&owner, key, [&](const int &) {
            both.arrive_and_wait(); // both deliveries are inside
            m_module->removeAllSubscribers(&owner);
            m_module->removeSubscribers(&owner, {&key});
        });
        std::thread other([&] { m_module->dispatchProperty(key, 1); });
        m_module->dispatchProperty(key, 2);
        other.join();
        EXPECT_FALSE(m_module->hasSubscribers(key));
    }
}

TEST_F(QuorraModuleThreadTest, ShutDownRacingSubscriptionsAndDeliveriesEndsEveryCall)
{
    Property<int> key;
    std::atomic<bool> stop{false};
    std::atomic<bool> shutDownReturned{false};
    std::atomic<int> calls{0};
    std::atomic<int> lateCalls{0};
    std::atomic<int> dispatched{0};
    std::atomic<int> registered{0};
    const auto consumer = [&] {
        ++calls;
        if (shutDownReturned.load())
            ++lateCalls;
    };
    std::vector<std::thread> threads;
    for (int d = 0; d < 2; ++d)
        threads.emplace_back([&] {
            for (int v = 0; !stop.load(); ++v, ++dispatched)
                m_module->dispatchProperty(key, v);
        });
    threads.emplace_back([&] { // heart-beats through the bus while the module is bound
        while (!stop.load()) {
            heartBeatFrame();
            std::this_thread::yield();
        }
    });
    std::vector<int> owners(400);
    threads.emplace_back([&] { // pages coming and going
        for (std::size_t i = 0; !stop.load(); i = (i + 1) % owners.size()) {
            m_module->registerSubscriber<int>(&owners[i], key, [&](const int &) { consumer(); });
            m_module->registerSubscriber<HeartBeat>(&owners[i], m_module->heartBeatKey(),
                                                    [&](const HeartBeat &) { consumer(); });
            if (i % 3 == 0)
                m_module->removeAllSubscribers(&owners[(i + owners.size() / 2) % owners.size()]);
            ++registered;
        }
    });
    ASSERT_TRUE(gantrel::test::eventually([&] { return calls.load() > 1000; }));
    m_module->shutDown();
    shutDownReturned = true;
    const int atShutDown = calls.load();
    // Keep racing after the shut-down: subscriptions are refused, values dropped.
    const int dispatchedAt = dispatched.load();
    const int registeredAt = registered.load();
    ASSERT_TRUE(gantrel::test::eventually(
        [&] { return dispatched.load() > dispatchedAt + 5000 && registered.load() > registeredAt + 200; }));
    stop = true;
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(lateCalls.load(), 0);
    EXPECT_EQ(calls.load(), atShutDown);
    EXPECT_EQ(m_module->subscriberCount(key), 0u);
    EXPECT_FALSE(m_module->getLastValue(key).has_value());
}

// A shut-down that meets another one under way returns only once the module is quiet; a
// shut-down done already leaves nothing to do.
TEST_F(QuorraModuleThreadTest, AShutDownMeetingAnotherReturnsOnceTheModuleIsQuiet)
{
    EXPECT_TRUE(gantrel::test::taskEndedWhenTheSecondShutDownReturned(*m_module));
    m_module->shutDown();
    EXPECT_FALSE(m_module->runTask([] {}));
}

} // namespace
