#include "utility/RepeatableCountDownLatch.h"

#include "utility/InterruptedError.h"
#include "utility/ThisThread.h"
#include "utility/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using gantrel::utility::InterruptedError;
using gantrel::utility::RepeatableCountDownLatch;
using gantrel::utility::WorkerThread;

namespace {

using Latch = RepeatableCountDownLatch<int>;
using Clock = std::chrono::steady_clock;

// Long enough never to pass in a passing test; the waits below end by a release or a stop.
constexpr auto Long = 10s;
// What "promptly" means for a wait that ends by a release or a stop.
constexpr auto Prompt = 3s;

// Releases the latch again and again (with `value`, or without one) until stopped, so that a
// release lands while the waiter waits however the threads are scheduled.
class Releaser
{
public:
    Releaser(Latch& latch, std::optional<int> value)
        : m_thread("test-releaser", [&latch, value](std::stop_token stop) {
            while (!stop.stop_requested()) {
                if (value)
                    latch.release(*value);
                else
                    latch.release();
                std::this_thread::sleep_for(2ms);
            }
        })
    {
    }

private:
    WorkerThread m_thread;
};

TEST(RepeatableCountDownLatch, ReleaseDuringTimedWaitGivesValueThenNextWaitTimesOut)
{
    Latch latch;
    {
        Releaser releaser(latch, 7);
        EXPECT_EQ(latch.awaitResult(Long), 7);
    }
    const auto start = Clock::now();
    latch.awaitResult(1ms); // consume a release the releaser may have left behind
    EXPECT_EQ(latch.awaitResult(30ms), std::nullopt);
    EXPECT_GE(Clock::now() - start, 30ms);
}

TEST(RepeatableCountDownLatch, ReleaseWithoutWaiterIsDroppedWithoutArm)
{
    Latch latch;
    latch.release(5);
    EXPECT_EQ(latch.awaitResult(30ms), std::nullopt);
    // ... and the slot is cleared after that wait: a release without value now gives nothing.
    Releaser releaser(latch, std::nullopt);
    EXPECT_EQ(latch.awaitResult(Long), std::nullopt);
}

TEST(RepeatableCountDownLatch, DroppedReleaseKeepsItsValueForAValuelessRelease)
{
    Latch latch;
    latch.release(5);
    Releaser releaser(latch, std::nullopt);
    EXPECT_EQ(latch.awaitResult(Long), 5);
}

TEST(RepeatableCountDownLatch, ArmKeepsAnAnswerThatComesBeforeTheWait)
{
    Latch latch;
    latch.arm();
    std::thread answer([&] { latch.release(42); }); // the fast device answer
    answer.join();
    const auto start = Clock::now();
    EXPECT_EQ(latch.awaitResult(Long), 42);
    EXPECT_LT(Clock::now() - start, Prompt);

    // Each exchange arms anew; the kept answer is consumed by its wait.
    latch.arm();
    latch.release(43);
    EXPECT_EQ(latch.awaitResult(0ms), 43);
    EXPECT_EQ(latch.awaitResult(20ms), std::nullopt);

    latch.arm();
    latch.release(44);
    EXPECT_EQ(latch.awaitResultInterruptible(0ms), 44);
    latch.arm();
    latch.release(45);
    EXPECT_EQ(latch.awaitResult(), 45);
}

TEST(RepeatableCountDownLatch, ArmDropsReleasesFromBeforeIt)
{
    Latch latch;
    latch.release(1); // a stale answer to an earlier request
    latch.arm();
    EXPECT_EQ(latch.awaitResult(30ms), std::nullopt);

    latch.release(2);
    latch.arm();
    Releaser releaser(latch, std::nullopt);
    EXPECT_EQ(latch.awaitResult(Long), std::nullopt) << "stale value must not be returned";
}

TEST(RepeatableCountDownLatch, ZeroTimeouts)
{
    Latch latch;
    latch.release(3);
    EXPECT_EQ(latch.awaitResult(0ms), std::nullopt) << "the timed wait drops the early release";
    Releaser releaser(latch, 9);
    EXPECT_EQ(latch.awaitResultInterruptible(0ms), 9) << "interruptible 0 waits for a release";
}

// Runs `body` on a WorkerThread that is asked to stop once it has had time to start waiting.
template <typename Body>
void runAndStop(Body body)
{
    std::atomic<bool> started{false};
    WorkerThread worker("test-waiter", [&] {
        started = true;
        body();
    });
    while (!started)
        std::this_thread::yield();
    std::this_thread::sleep_for(20ms);
    worker.requestStop();
    worker.join();
}

TEST(RepeatableCountDownLatch, InterruptedUnlimitedWaitThrowsAndLeavesAFreshEmptyLatch)
{
    Latch latch;
    latch.release(5); // dropped by the wait's renewal, but its value sits in the slot
    bool threw = false;
    const auto start = Clock::now();
    runAndStop([&] {
        try {
            latch.awaitResult();
        } catch (const InterruptedError&) {
            threw = true;
        }
    });
    EXPECT_TRUE(threw);
    EXPECT_LT(Clock::now() - start, Prompt);
    Releaser releaser(latch, std::nullopt);
    EXPECT_EQ(latch.awaitResult(Long), std::nullopt) << "slot must be cleared";
}

TEST(RepeatableCountDownLatch, InterruptedTimedWaitCountsAsTimeOut)
{
    Latch latch;
    std::optional<int> result = 0;
    bool threw = false;
    const auto start = Clock::now();
    runAndStop([&] {
        try {
            result = latch.awaitResult(Long);
        } catch (...) {
            threw = true;
        }
        // The stop request stays: later waits on this thread end at once as well.
        EXPECT_TRUE(gantrel::utility::ThisThread::isInterrupted());
        EXPECT_EQ(latch.awaitResult(Long), std::nullopt);
    });
    EXPECT_FALSE(threw);
    EXPECT_EQ(result, std::nullopt);
    EXPECT_LT(Clock::now() - start, Prompt);
}

TEST(RepeatableCountDownLatch, InterruptedInterruptibleWaitThrowsWithoutClearing)
{
    Latch latch;
    latch.release(5);
    bool threw = false;
    runAndStop([&] {
        try {
            latch.awaitResultInterruptible(Long);
        } catch (const InterruptedError&) {
            threw = true;
        }
    });
    EXPECT_TRUE(threw);
    Releaser releaser(latch, std::nullopt);
    EXPECT_EQ(latch.awaitResult(Long), 5) << "slot must be kept";
}

TEST(RepeatableCountDownLatch, ManyExchangesKeepEveryArmedAnswer)
{
    // A responder answers each request at once, often before the requester waits.
    Latch request;
    Latch answer;
    std::atomic<bool> done{false};
    WorkerThread responder("test-responder", [&] {
        while (!done) {
            if (auto n = request.awaitResult(5ms))
                answer.release(*n * 2);
        }
    });
    for (int n = 1; n <= 300; ++n) {
        answer.arm();
        std::optional<int> got;
        // The request may land while the responder is between waits; ask again until answered.
        for (int attempt = 0; attempt < 1000 && !got; ++attempt) {
            request.release(n);
            got = answer.awaitResult(2ms);
        }
        ASSERT_EQ(got, n * 2);
    }
    done = true;
}

} // namespace
