/*
 * Checks BoundedPoll::until with a condition another thread makes true, one that never holds and
 * one that holds from the start.
 */
#include "utility/BoundedPoll.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using gantrel::utility::BoundedPoll;

namespace {

TEST(BoundedPoll, SeesWorkHandedOverByAnotherThread)
{
    std::atomic<bool> handedOver{false};
    std::thread other([&] {
        std::this_thread::sleep_for(1ms);
        handedOver.store(true);
    });
    // The limit is far longer than the hand-over takes, even on a loaded machine.
    EXPECT_TRUE(BoundedPoll::until(std::chrono::seconds(30), [&] { return handedOver.load(); }));
    // Reached even when the expectation fails, as EXPECT_TRUE carries on; destroying a joinable
    // thread would terminate the program.
    other.join();
}

TEST(BoundedPoll, GivesUpOnlyOnceTheLimitHasPassed)
{
    int looks = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(BoundedPoll::until(2ms, [&] {
        ++looks;
        return false;
    }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2ms);
    // A second look shows that the condition is polled, not just checked once.
    EXPECT_GT(looks, 1);
}

TEST(BoundedPoll, WorkAlreadyThereIsTakenWithoutPolling)
{
    int looks = 0;
    EXPECT_TRUE(BoundedPoll::until(std::chrono::seconds(30), [&] { return ++looks > 0; }));
    EXPECT_EQ(looks, 1);
}

} // namespace
