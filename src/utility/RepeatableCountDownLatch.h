#pragma once
// A re-arming wait for one device answer after another: every wait consumes the answer and
// re-arms the latch for the next one. Its owner (bootloader client, log reader, updater,
// page) keeps it for its whole life; it serves one waiter at a time.
//
// Early answers: call arm() before sending the request. A release that comes after arm()
// and before the wait begins is then kept and returned at once; releases from before arm()
// are dropped together with their value. Without arm(), a release that finds nobody waiting
// is dropped by the next wait (its value stays in the slot), as for the wake-up latches of
// the adapters' idle loops.
//
// Time-outs are in milliseconds. Waits take part in WorkerThread interruption; what an
// interruption does depends on the form (see each). A thread that is already asked to stop
// gets the interrupted outcome at once.
//
// A wait "for a duration" that passes interruptions on is awaitResultInterruptible: the
// awaitResult(milliseconds) overload is the timed form that absorbs them.
#include "utility/InterruptedError.h"
#include "utility/ThisThread.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace gantrel::utility {

template <typename T>
class RepeatableCountDownLatch
{
public:
    RepeatableCountDownLatch() = default;
    RepeatableCountDownLatch(const RepeatableCountDownLatch&) = delete;
    RepeatableCountDownLatch& operator=(const RepeatableCountDownLatch&) = delete;

    // Starts the exchange for the next wait: drops any earlier release and its value and
    // keeps every release from now on until the wait. Call before sending the request.
    void arm()
    {
        std::lock_guard lock(m_mutex);
        if (m_released)
            renew();
        m_result.reset();
        m_armed = true;
    }

    // Stores the value, then counts the current latch down.
    void release(T value)
    {
        std::lock_guard lock(m_mutex);
        m_result = std::move(value);
        countDown();
    }

    // Counts the current latch down without touching the stored result; the waiter receives
    // whatever the slot holds, normally nothing.
    void release()
    {
        std::lock_guard lock(m_mutex);
        countDown();
    }

    // Waits without a time limit. When the waiting WorkerThread is asked to stop: clears the
    // result, re-arms and throws InterruptedError.
    std::optional<T> awaitResult() { return wait(std::nullopt, Interruption::RearmAndThrow); }

    // Waits at most `timeout` (0 or less: does not wait). Empty on time-out; an interruption
    // counts as a time-out (empty, no exception).
    std::optional<T> awaitResult(std::chrono::milliseconds timeout)
    {
        return wait(timeout.count() > 0 ? timeout : std::chrono::milliseconds(0), Interruption::RearmAndReturnEmpty);
    }

    // Waits at most `timeout`, without a limit when it is below 1 ms. When the waiting
    // WorkerThread is asked to stop: throws InterruptedError and leaves latch and result as
    // they are (no re-arm, no clearing).
    std::optional<T> awaitResultInterruptible(std::chrono::milliseconds timeout)
    {
        return wait(timeout.count() >= 1 ? std::optional(timeout) : std::nullopt, Interruption::Throw);
    }

private:
    enum class Interruption { RearmAndThrow, RearmAndReturnEmpty, Throw };

    // One waiter, on the waiting thread's stack; `released` is set when the latch that it
    // waits on is counted down, even if a later re-arm has replaced that latch meanwhile.
    struct Waiter
    {
        std::uint64_t generation;
        bool released;
        Waiter* next;
    };

    // Replaces the current latch with a fresh one of count 1 (callers hold the mutex).
    void renew()
    {
        ++m_generation;
        m_released = false;
    }

    void countDown()
    {
        if (m_released)
            return;
        m_released = true;
        for (Waiter* w = m_waiters; w; w = w->next)
            if (w->generation == m_generation)
                w->released = true;
        m_cv.notify_all();
    }

    void rearm()
    {
        renew();
        m_result.reset();
    }

    void unlink(Waiter* self)
    {
        for (Waiter** p = &m_waiters; *p; p = &(*p)->next) {
            if (*p == self) {
                *p = self->next;
                return;
            }
        }
    }

    std::optional<T> wait(std::optional<std::chrono::milliseconds> limit, Interruption onInterrupt)
    {
        const std::stop_token token = ThisThread::stopToken();
        std::stop_callback wake(token, [this] {
            {
                std::lock_guard lock(m_mutex);
            }
            m_cv.notify_all();
        });

        std::unique_lock lock(m_mutex);
        // Renewal: a release that came while nobody waited (and not after arm()) is dropped.
        if (!m_armed && m_released)
            renew();
        m_armed = false;

        Waiter self{m_generation, m_released, m_waiters};
        m_waiters = &self;
        bool interrupted = token.stop_requested();
        if (!interrupted) {
            const auto done = [&] { return self.released || token.stop_requested(); };
            if (!limit) {
                m_cv.wait(lock, done);
            } else if (limit->count() > 0) {
                const auto now = std::chrono::steady_clock::now();
                const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::time_point::max() - now);
                if (*limit >= room)
                    m_cv.wait(lock, done);
                else
                    m_cv.wait_until(lock, now + *limit, done);
            }
            interrupted = !self.released && token.stop_requested();
        }
        unlink(&self);

        if (interrupted) {
            switch (onInterrupt) {
            case Interruption::RearmAndThrow:
                rearm();
                throw InterruptedError();
            case Interruption::Throw:
                throw InterruptedError();
            case Interruption::RearmAndReturnEmpty:
                rearm();
                return std::nullopt;
            }
        }
        std::optional<T> taken = self.released ? std::move(m_result) : std::nullopt;
        rearm();
        return taken;
    }

    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::uint64_t m_generation = 0;
    bool m_released = false;
    bool m_armed = false;
    std::optional<T> m_result;
    Waiter* m_waiters = nullptr;
};

} // namespace gantrel::utility
