#include "utility/OneTimeCountDownLatch.h"

#include "utility/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using gantrel::utility::OneTimeCountDownLatch;
using gantrel::utility::WorkerThread;

namespace {

using Clock = std::chrono::steady_clock;

TEST(OneTimeCountDownLatch, EarlyReleaseIsReturnedAtOnceAndForGood)
{
    OneTimeCountDownLatch<std::string> latch;
    EXPECT_FALSE(latch.isReleased());
    latch.release("answer");
    EXPECT_TRUE(latch.isReleased());
    EXPECT_EQ(latch.awaitResult(0ms), "answer");
    EXPECT_EQ(latch.awaitResult(0ms), "answer");
    EXPECT_EQ(latch.awaitResult(10s), "answer");
}

TEST(OneTimeCountDownLatch, NoReleaseWithinTimeOutGivesEmpty)
{
    OneTimeCountDownLatch<int> latch;
    const auto start = Clock::now();
    EXPECT_EQ(latch.awaitResult(30ms), std::nullopt);
    EXPECT_GE(Clock::now() - start, 30ms);
    EXPECT_EQ(latch.awaitResult(0ms), std::nullopt);
}

TEST(OneTimeCountDownLatch, ReleaseFromAnotherThreadWakesTheWaiter)
{
    OneTimeCountDownLatch<int> latch;
    std::thread releaser([&] {
        std::this_thread::sleep_for(10ms);
        latch.release(5);
    });
    EXPECT_EQ(latch.awaitResult(10s), 5);
    releaser.join();
}

TEST(OneTimeCountDownLatch, InterruptedWaitGivesEmptyPromptly)
{
    OneTimeCountDownLatch<int> latch;
    std::optional<int> result = 0;
    std::atomic<bool> started{false};
    const auto start = Clock::now();
    {
        WorkerThread waiter("test-waiter", [&] {
            started = true;
            result = latch.awaitResult(10s);
        });
        while (!started)
            std::this_thread::yield();
        std::this_thread::sleep_for(20ms);
        waiter.requestStop();
    }
    EXPECT_EQ(result, std::nullopt);
    EXPECT_LT(Clock::now() - start, 3s);
    // The latch itself is untouched: a later release is still seen.
    latch.release(1);
    EXPECT_EQ(latch.awaitResult(0ms), 1);
}

TEST(OneTimeCountDownLatch, ManyWaitersAllSeeTheOneResult)
{
    auto latch = std::make_shared<OneTimeCountDownLatch<int>>();
    std::atomic<int> seen{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 8; ++i)
        waiters.emplace_back([&] {
            if (latch->awaitResult(10s) == 11)
                ++seen;
        });
    latch->release(11);
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(seen.load(), 8);
}

} // namespace
