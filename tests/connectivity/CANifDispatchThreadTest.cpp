// Dispatch under concurrency: several adapter threads dispatching at once, listeners added and
// removed while frames flow, a removed listener destroyed right after its removal.
#include "connectivity/CANMessageListener.h"
#include "support/connectivity/LoopbackCANif.h"
#include "support/connectivity/RecordingListener.h"
#include "utility/OutputConsole.h"

#include <gtest/gtest.h>

#include <functional>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <latch>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using gantrel::connectivity::CANMessage;
using gantrel::connectivity::CANif;
using gantrel::test::LoopbackBus;
using gantrel::test::LoopbackCANif;

namespace {

class CountingListener : public gantrel::connectivity::CANMessageListener
{
public:
    void receiveCANMessage(const CANMessage& m) override
    {
        if (m_removed.load())
            m_calledAfterRemoval.store(true);
        m_count.fetch_add(1);
        m_sum.fetch_add(m.getData()[0]);
    }
    void markRemoved() { m_removed.store(true); }
    int count() const { return m_count.load(); }
    long sum() const { return m_sum.load(); }
    bool calledAfterRemoval() const { return m_calledAfterRemoval.load(); }

private:
    std::atomic<int> m_count{0};
    std::atomic<long> m_sum{0};
    std::atomic<bool> m_removed{false};
    std::atomic<bool> m_calledAfterRemoval{false};
};

class ThrowingListener : public gantrel::connectivity::CANMessageListener
{
public:
    void receiveCANMessage(const CANMessage&) override { throw std::runtime_error("bad listener"); }
};

class QuietConsole : public gantrel::utility::OutputConsole
{
public:
    bool isDebug() const override { return false; }
    void printError(const QString&) override {}
    void printMessage(const QString&) override {}
    void printWarning(const QString&) override {}
};

// A flag that one thread raises and another waits for, with a time limit.
class Signal
{
public:
    void raise()
    {
        std::lock_guard lock(m_mutex);
        m_raised = true;
        m_changed.notify_all();
    }
    bool waitFor(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [this] { return m_raised; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_raised = false;
};

// Runs `body` when a frame arrives.
class CallbackListener : public gantrel::connectivity::CANMessageListener
{
public:
    explicit CallbackListener(std::function<void()> body) : m_body(std::move(body)) {}
    void receiveCANMessage(const CANMessage&) override { m_body(); }

private:
    std::function<void()> m_body;
};

// A hung dispatcher thread cannot be joined, so a dead-lock ends the test program with a
// message instead of hanging the whole run.
void failIfHung(Signal& done, const char* what)
{
    if (!done.waitFor(std::chrono::seconds(10))) {
        std::fprintf(stderr, "dead-lock: %s\n", what);
        std::fflush(stderr);
        std::_Exit(1);
    }
}

LoopbackCANif::Options twoThreads()
{
    LoopbackCANif::Options options;
    options.dispatcherThreads = 2;
    return options;
}

TEST(CANifDispatchThreadTest, PerIdAndCatchAllDeliveryFromConcurrentAdapterThreads)
{
    LoopbackCANif canif(LoopbackBus::create(), twoThreads());
    constexpr int kThreads = 4;
    constexpr int kFramesPerThread = 5000;
    std::vector<std::unique_ptr<CountingListener>> perId;
    for (int t = 0; t < kThreads; ++t) {
        perId.push_back(std::make_unique<CountingListener>());
        canif.addMessageListener(perId.back().get(), {0x100 + t});
    }
    CountingListener all;
    canif.addMessageListener(&all);

    std::vector<std::thread> adapters;
    for (int t = 0; t < kThreads; ++t)
        adapters.emplace_back([&, t] {
            for (int i = 0; i < kFramesPerThread; ++i)
                canif.receiveFromBus(CANMessage(0x100 + t, {static_cast<std::uint8_t>(1 + t)}));
        });
    for (auto& a : adapters)
        a.join();
    ASSERT_TRUE(canif.waitUntilDelivered(std::chrono::seconds(30)));

    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(perId[t]->count(), kFramesPerThread);
        EXPECT_EQ(perId[t]->sum(), static_cast<long>(kFramesPerThread) * (1 + t));
    }
    EXPECT_EQ(all.count(), kThreads * kFramesPerThread);
    canif.removeAllListeners();
}

TEST(CANifDispatchThreadTest, RemovedListenerIsNeverCalledAgainAndMayBeDestroyedAtOnce)
{
    LoopbackCANif canif(LoopbackBus::create(), twoThreads());
    std::atomic<bool> stop{false};
    std::thread adapter([&] {
        while (!stop.load())
            canif.receiveFromBus(CANMessage(0x123, {1}));
    });

    for (int round = 0; round < 300; ++round) {
        auto listener = std::make_unique<CountingListener>();
        canif.addMessageListener(listener.get(), {0x123});
        canif.addMessageListener(listener.get());
        std::this_thread::yield();
        canif.removeMessageListener(listener.get());
        listener->markRemoved();
        EXPECT_FALSE(listener->calledAfterRemoval());
        listener.reset(); // any delivery still using it would be a use after free (ASan/TSan)
    }
    stop.store(true);
    adapter.join();
    ASSERT_TRUE(canif.waitUntilDelivered(std::chrono::seconds(30)));
}

TEST(CANifDispatchThreadTest, TwoInterfacesRemovingEachOthersListenersFromDeliveriesFinish)
{
    LoopbackCANif a(LoopbackBus::create(), twoThreads());
    LoopbackCANif b(LoopbackBus::create(), twoThreads());
    std::latch bothDelivering(2);
    Signal aDone, bDone;
    CountingListener onA, onB;
    // Each delivery waits until the other one runs too, then removes a listener of the other
    // interface: neither removal may wait for the other delivery.
    CallbackListener removerOnA([&] {
        bothDelivering.arrive_and_wait();
        b.removeMessageListener(&onB);
        aDone.raise();
    });
    CallbackListener removerOnB([&] {
        bothDelivering.arrive_and_wait();
        a.removeMessageListener(&onA);
        bDone.raise();
    });
    a.addMessageListener(&removerOnA, {0x100});
    a.addMessageListener(&onA, {0x100});
    b.addMessageListener(&removerOnB, {0x200});
    b.addMessageListener(&onB, {0x200});

    a.receiveFromBus(CANMessage(0x100, {1}));
    b.receiveFromBus(CANMessage(0x200, {1}));
    failIfHung(aDone, "removal from a delivery of interface A");
    failIfHung(bDone, "removal from a delivery of interface B");
    ASSERT_TRUE(a.waitUntilDelivered(std::chrono::seconds(5)));
    ASSERT_TRUE(b.waitUntilDelivered(std::chrono::seconds(5)));
    // Both removals took effect before the frame got to the removed listener, or it got it
    // first: what matters is that later frames never reach them.
    const int seenA = onA.count(), seenB = onB.count();
    a.removeMessageListener(&removerOnA);
    b.removeMessageListener(&removerOnB);
    a.receiveFromBus(CANMessage(0x100, {1}));
    b.receiveFromBus(CANMessage(0x200, {1}));
    ASSERT_TRUE(a.waitUntilDelivered(std::chrono::seconds(5)));
    ASSERT_TRUE(b.waitUntilDelivered(std::chrono::seconds(5)));
    EXPECT_EQ(onA.count(), seenA);
    EXPECT_EQ(onB.count(), seenB);
    a.removeAllListeners();
    b.removeAllListeners();
}

TEST(CANifDispatchThreadTest, ListenerRemovedOnAnotherDispatcherThreadIsSkippedByADeliveryUnderWay)
{
    LoopbackCANif canif(LoopbackBus::create(), twoThreads());
    Signal blockerEntered, removed;
    CallbackListener blocker([&] {
        blockerEntered.raise();
        removed.waitFor(std::chrono::seconds(10));
    });
    CountingListener victim;
    CallbackListener remover([&] {
        canif.removeMessageListener(&victim);
        removed.raise();
    });
    canif.addMessageListener(&blocker, {0x100});
    canif.addMessageListener(&victim, {0x100});
    canif.addMessageListener(&remover, {0x200});

    // The first thread holds the list [blocker, victim] while the second removes the victim.
    canif.receiveFromBus(CANMessage(0x100, {1}));
    ASSERT_TRUE(blockerEntered.waitFor(std::chrono::seconds(10)));
    canif.receiveFromBus(CANMessage(0x200, {1}));
    ASSERT_TRUE(canif.waitUntilDelivered(std::chrono::seconds(10)));
    EXPECT_EQ(victim.count(), 0);
    canif.removeAllListeners();
}

TEST(CANifDispatchThreadTest, ListenersAddedAndRemovedFromInsideDeliveries)
{
    LoopbackCANif canif(LoopbackBus::create(), twoThreads());
    CountingListener stable;
    canif.addMessageListener(&stable, {0x200});

    struct Toggler : gantrel::connectivity::CANMessageListener
    {
        CANif* canif = nullptr;
        CountingListener* target = nullptr;
        std::atomic<int> n{0};
        void receiveCANMessage(const CANMessage&) override
        {
            if (n.fetch_add(1) % 2 == 0)
                canif->addMessageListener(target, {0x200});
            else
                canif->removeMessageListener(target, {0x200});
        }
    } toggler;
    CountingListener toggled;
    toggler.canif = &canif;
    toggler.target = &toggled;
    canif.addMessageListener(&toggler, {0x100});

    std::thread a([&] {
        for (int i = 0; i < 3000; ++i)
            canif.receiveFromBus(CANMessage(0x100, {1}));
    });
    std::thread b([&] {
        for (int i = 0; i < 3000; ++i)
            canif.receiveFromBus(CANMessage(0x200, {1}));
    });
    a.join();
    b.join();
    ASSERT_TRUE(canif.waitUntilDelivered(std::chrono::seconds(30)));
    EXPECT_EQ(stable.count(), 3000);
    EXPECT_EQ(toggler.n.load(), 3000);
    canif.removeAllListeners();
}

TEST(CANifDispatchThreadTest, ThrowingListenersDoNotDisturbConcurrentDelivery)
{
    gantrel::utility::OutputConsole::resetForTesting();
    gantrel::utility::OutputConsole::init(std::make_shared<QuietConsole>());
    LoopbackCANif canif(LoopbackBus::create(), twoThreads());
    ThrowingListener thrower;
    CountingListener after;
    canif.addMessageListener(&thrower, {0x300});
    canif.addMessageListener(&after, {0x300});
    canif.addMessageListener(&thrower);

    std::vector<std::thread> adapters;
    for (int t = 0; t < 3; ++t)
        adapters.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                canif.receiveFromBus(CANMessage(0x300, {1}));
        });
    for (auto& a : adapters)
        a.join();
    ASSERT_TRUE(canif.waitUntilDelivered(std::chrono::seconds(30)));
    EXPECT_EQ(after.count(), 6000);
    canif.removeAllListeners();
    gantrel::utility::OutputConsole::resetForTesting();
}

TEST(CANifDispatchThreadTest, LoopbackEndsExchangeFramesFromManyWriters)
{
    auto bus = LoopbackBus::create();
    LoopbackCANif tool(bus, twoThreads());
    LoopbackCANif device(bus, twoThreads());
    LoopbackCANif observer(bus, twoThreads());
    CountingListener atDevice, atObserver, sentByTool;
    device.addMessageListener(&atDevice);
    observer.addMessageListener(&atObserver);
    tool.addOutgoingMessageListener(&sentByTool);

    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < 1000; ++i)
                ASSERT_TRUE(tool.writeImpl(CANMessage(0x10, {2})));
        });
    for (auto& w : writers)
        w.join();
    ASSERT_TRUE(tool.waitUntilDelivered(std::chrono::seconds(30)));
    ASSERT_TRUE(device.waitUntilDelivered(std::chrono::seconds(30)));
    ASSERT_TRUE(observer.waitUntilDelivered(std::chrono::seconds(30)));
    EXPECT_EQ(atDevice.count(), 4000);
    EXPECT_EQ(atObserver.count(), 4000);
    EXPECT_EQ(sentByTool.count(), 4000);
    tool.removeAllListeners();
    device.removeAllListeners();
    observer.removeAllListeners();
}

} // namespace

// A frame held by one dispatcher thread while the other delivers later ones: the wait for
// earlier frames ends only once it is delivered, and frames that keep coming after the call
// do not hold it up.
TEST(CANifDispatchThreadTest, WaitForEarlierFramesCoversAFrameStillOnItsWay)
{
    LoopbackCANif canif(LoopbackBus::create(), twoThreads());
    Signal held, release;
    std::atomic<bool> heldDelivered{false};
    CallbackListener holder([&] {
        held.raise();
        release.waitFor(std::chrono::seconds(10));
        heldDelivered.store(true);
    });
    CountingListener later;
    canif.addMessageListener(&holder, {0x100});
    canif.addMessageListener(&later, {0x200});

    canif.receiveFromBus(CANMessage(0x100, {1}));
    ASSERT_TRUE(held.waitFor(std::chrono::seconds(10)));
    canif.receiveFromBus(CANMessage(0x200, {1}));
    EXPECT_FALSE(canif.waitForEarlierFrames(std::chrono::milliseconds(50)));

    std::atomic<bool> stop{false};
    std::thread flood([&] {
        while (!stop.load())
            canif.receiveFromBus(CANMessage(0x200, {2}));
    });
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release.raise();
    });
    EXPECT_TRUE(canif.waitForEarlierFrames(std::chrono::seconds(10)));
    EXPECT_TRUE(heldDelivered.load());
    EXPECT_GE(later.count(), 1);
    stop.store(true);
    flood.join();
    releaser.join();
    canif.removeAllListeners();
}
