#pragma once
// A wait for one device answer: released once, it keeps its result for good.
//
// Created per request (usually held by std::shared_ptr in the owner's list of pending
// waiters). release() stores the result before counting down, so the woken waiter always
// sees it. Time-outs are in milliseconds. Waits take part in WorkerThread interruption: an
// interrupted wait returns empty (it does not throw).
#include "utility/ThisThread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace gantrel::utility {

template <typename T>
class OneTimeCountDownLatch
{
public:
    OneTimeCountDownLatch() = default;
    OneTimeCountDownLatch(const OneTimeCountDownLatch&) = delete;
    OneTimeCountDownLatch& operator=(const OneTimeCountDownLatch&) = delete;

    // Stores the value, then counts the latch down. A later release replaces the stored
    // value, but the latch stays released.
    void release(T value)
    {
        {
            std::lock_guard lock(m_mutex);
            m_result = std::move(value);
            m_released = true;
        }
        m_cv.notify_all();
    }

    // True once released (the latch's count is 0).
    bool isReleased() const
    {
        std::lock_guard lock(m_mutex);
        return m_released;
    }

    // The stored result at once when there is one; otherwise waits at most `timeout` for the
    // release. Empty on time-out, and when the waiting WorkerThread is asked to stop.
    std::optional<T> awaitResult(std::chrono::milliseconds timeout)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_result || m_released)
                return m_result;
        }
        const std::stop_token token = ThisThread::stopToken();
        std::stop_callback wake(token, [this] {
            {
                std::lock_guard lock(m_mutex);
            }
            m_cv.notify_all();
        });
        std::unique_lock lock(m_mutex);
        const auto done = [&] { return m_released || token.stop_requested(); };
        if (timeout.count() > 0) {
            const auto now = std::chrono::steady_clock::now();
            const auto room = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::time_point::max() - now);
            if (timeout >= room)
                m_cv.wait(lock, done);
            else
                m_cv.wait_until(lock, now + timeout, done);
        }
        if (!m_released)
            return std::nullopt;
        return m_result;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
    std::optional<T> m_result;
};

} // namespace gantrel::utility
