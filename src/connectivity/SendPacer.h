#pragma once
// Keeps an adapter's sends at least a fixed spacing apart, also when several threads write at
// once: each send waits for its turn and for the spacing after the previous one, on a
// schedule of deadlines (the next send may go at the previous one's time + spacing).
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

namespace gantrel::connectivity {

class SendPacer
{
public:
    using Clock = std::chrono::steady_clock;

    explicit SendPacer(std::chrono::nanoseconds spacing) noexcept : m_spacing(spacing), m_last(Clock::now()) {}

    // Runs `send` in turn with the other callers, once the spacing since the previous send has
    // passed, and returns its result. A send that reports failure (false) does not count as a
    // send, so the next caller need not wait for it.
    template <typename Send>
    bool paced(Send&& send)
    {
        std::lock_guard turn(m_mutex);
        std::this_thread::sleep_until(m_last + m_spacing);
        const auto started = Clock::now();
        const bool sent = std::forward<Send>(send)();
        if (sent)
            m_last = started;
        return sent;
    }

    std::chrono::nanoseconds spacing() const noexcept { return m_spacing; }

private:
    const std::chrono::nanoseconds m_spacing;
    std::mutex m_mutex;
    Clock::time_point m_last; // start of the last send, under m_mutex
};

} // namespace gantrel::connectivity
