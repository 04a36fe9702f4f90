// Sends from several threads at once keep the pacer's spacing between each other.
#include "connectivity/SendPacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

using gantrel::connectivity::SendPacer;

TEST(SendPacerThreadTest, ConcurrentSendsAreSpacedOneAfterTheOther)
{
    constexpr auto kSpacing = std::chrono::milliseconds(2);
    SendPacer pacer(kSpacing);
    std::mutex mutex;
    std::vector<SendPacer::Clock::time_point> starts;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < 10; ++i)
                ASSERT_TRUE(pacer.paced([&] {
                    std::lock_guard lock(mutex);
                    starts.push_back(SendPacer::Clock::now());
                    return true;
                }));
        });
    for (auto& w : writers)
        w.join();
    ASSERT_EQ(starts.size(), 40u);
    std::sort(starts.begin(), starts.end());
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_GE(starts[i] - starts[i - 1], kSpacing) << "send " << i;
}
