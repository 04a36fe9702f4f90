#pragma once
// A short, bounded poll for a hand-over between threads: a thread that expects work within
// microseconds looks for it without sleeping, so the work costs no wake-up. The clock is read
// every few looks only, and the processor is offered to other threads now and then, so that on a
// busy machine the poll does not keep the thread it waits for from running.
#include <chrono>
#include <thread>

namespace gantrel::utility {

class BoundedPoll
{
public:
    // One look of a polling loop: tells the core that this thread only waits.
    static void relax() noexcept
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }

    // Polls `done` for at most `limit`; whether it held.
    template <typename Done>
    static bool until(std::chrono::microseconds limit, Done&& done)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (unsigned look = 1;; ++look) {
            if (done())
                return true;
            relax();
            if (look % 32 == 0) {
                if (std::chrono::steady_clock::now() >= end)
                    return done();
                std::this_thread::yield();
            }
        }
    }
};

} // namespace gantrel::utility
