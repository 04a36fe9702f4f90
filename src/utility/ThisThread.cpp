#include "utility/ThisThread.h"

#include "utility/InterruptedError.h"

#include <condition_variable>
#include <mutex>

namespace gantrel::utility {

namespace {
// The stop token of the WorkerThread running on this thread; empty elsewhere.
thread_local std::stop_token t_stopToken;
} // namespace

bool ThisThread::isInterrupted() noexcept
{
    return t_stopToken.stop_requested();
}

std::stop_token ThisThread::stopToken() noexcept
{
    return t_stopToken;
}

bool ThisThread::sleepFor(std::chrono::milliseconds duration)
{
    const std::stop_token& token = t_stopToken;
    if (token.stop_requested())
        return false;
    if (duration.count() <= 0)
        return true;

    std::mutex mutex;
    std::condition_variable cv;
    bool stopped = false;
    std::stop_callback wake(token, [&] {
        {
            std::lock_guard lock(mutex);
            stopped = true;
        }
        cv.notify_all();
    });
    std::unique_lock lock(mutex);
    const auto now = std::chrono::steady_clock::now();
    const auto room =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::time_point::max() - now);
    if (duration >= room)
        cv.wait(lock, [&] { return stopped; });
    else
        cv.wait_until(lock, now + duration, [&] { return stopped; });
    return !stopped;
}

void ThisThread::throwIfInterrupted()
{
    if (isInterrupted())
        throw InterruptedError();
}

void ThisThread::setStopToken(std::stop_token token) noexcept
{
    t_stopToken = std::move(token);
}

} // namespace gantrel::utility
