// Sends from several threads at once keep the pacer's spacing between each other.
#include "connectivity/SendPacer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using gantrel::connectivity::SendPacer;

TEST(SendPacerThreadTest, ConcurrentSendsAreSpacedOneAfterTheOther)
{
    constexpr auto kSpacing = std::chrono::milliseconds(2);
    SendPacer pacer(kSpacing);
    std::mutex mutex;
    // Each send's first and last moment, in the order the sends ran (they run one at a time).
    std::vector<std::pair<SendPacer::Clock::time_point, SendPacer::Clock::time_point>> sends;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < 10; ++i)
                ASSERT_TRUE(pacer.paced([&] {
                    const auto begin = SendPacer::Clock::now();
                    std::lock_guard lock(mutex);
                    sends.emplace_back(begin, SendPacer::Clock::now());
                    return true;
                }));
        });
    for (auto& w : writers)
        w.join();
    ASSERT_EQ(sends.size(), 40u);
    // The pacer's own start of send i lies between the end of send i-1 and the begin this test
    // sees, so the begin of send i+1 is at least a spacing after the end of send i-1; without
    // pacing two sends would follow each other within microseconds.
    for (std::size_t i = 2; i < sends.size(); ++i)
        EXPECT_GE(sends[i].first - sends[i - 2].second, kSpacing) << "send " << i;
}
