#pragma once
// What waking a thread costs on this machine once it has slept for a while: a thread waits on a
// condition variable, another one stays busy for `idle` (as a bus's carrier spins through each
// frame's last stretch), then wakes it; the figure is the median time from the notice to the
// sleeper running. On a virtual machine a processor that stood idle longer resumes slower, so the
// figure grows with `idle`; it is the machine's share of a hand-over to a thread that slept as
// long.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace gantrel::bench {

inline double wakeAfterIdleUs(std::chrono::microseconds idle, int samples = 200)
{
    using Clock = std::chrono::steady_clock;
    std::mutex mutex;
    std::condition_variable wake;
    bool go = false;
    bool done = false;
    Clock::time_point sent;
    std::vector<double> latencies;
    latencies.reserve(static_cast<std::size_t>(samples));
    std::thread sleeper([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return go || done; });
            if (done)
                return;
            latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
            go = false;
        }
    });
    for (int i = 0; i < samples; ++i) {
        const auto until = Clock::now() + idle;
        while (Clock::now() < until) {
        }
        {
            std::lock_guard lock(mutex);
            sent = Clock::now();
            go = true;
        }
        wake.notify_one();
        for (;;) {
            std::lock_guard lock(mutex);
            if (!go)
                break;
        }
    }
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    wake.notify_one();
    sleeper.join();
    if (latencies.empty())
        return 0;
    std::nth_element(latencies.begin(), latencies.begin() + static_cast<std::ptrdiff_t>(latencies.size() / 2),
                     latencies.end());
    return latencies[latencies.size() / 2];
}

} // namespace gantrel::bench
