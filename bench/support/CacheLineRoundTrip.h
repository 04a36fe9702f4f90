#pragma once
// What moving one cache line to another processor and back costs on this machine: two threads
// take turns writing one atomic. A hand-over between the link's receiving thread and a routing
// thread moves a few such lines (the lock, the ready list, the message, the arrival count), so
// this figure shows the share of the link's cost that is the processors' own. The operating
// system places both threads, as it places the link's threads.
#include <atomic>
#include <chrono>
#include <thread>

namespace gantrel::bench {

// Nanoseconds per round trip (there and back), over `roundTrips` of them.
inline double cacheLineRoundTripNs(int roundTrips = 20000)
{
    alignas(64) std::atomic<int> turn{0};
    std::thread other([&] {
        for (int i = 0; i < roundTrips; ++i) {
            while (turn.load(std::memory_order_acquire) != 2 * i + 1) {
            }
            turn.store(2 * i + 2, std::memory_order_release);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < roundTrips; ++i) {
        turn.store(2 * i + 1, std::memory_order_release);
        while (turn.load(std::memory_order_acquire) != 2 * i + 2) {
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    other.join();
    return std::chrono::duration<double, std::nano>(elapsed).count() / roundTrips;
}

} // namespace gantrel::bench
