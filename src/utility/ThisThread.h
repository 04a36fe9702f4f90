#pragma once
// Cooperative interruption as seen from the running thread: whether the current
// WorkerThread has been asked to stop, and a sleep that ends early when it is.
//
// A thread that is not a WorkerThread is never interrupted: isInterrupted() is false, its
// stop token has no stop state and sleepFor() always sleeps the full time.
// A stop request is sticky: once a WorkerThread is asked to stop, every later wait on it
// ends at once, so a thread body that absorbs one interruption still winds down.
#include <chrono>
#include <stop_token>

namespace gantrel::utility {

class WorkerThread;

class ThisThread
{
public:
    ThisThread() = delete;

    // True once the current WorkerThread has been asked to stop.
    static bool isInterrupted() noexcept;

    // The current WorkerThread's stop token (an empty token on other threads), for waits of
    // one's own, e.g. std::condition_variable_any::wait_for(lock, token, ...) or a
    // std::stop_callback.
    static std::stop_token stopToken() noexcept;

    // Sleeps for the given time. Returns true after the full time, false as soon as the
    // current WorkerThread is asked to stop (at once if it already was). Never throws.
    static bool sleepFor(std::chrono::milliseconds duration);

    // Throws InterruptedError when the current WorkerThread has been asked to stop.
    static void throwIfInterrupted();

private:
    friend class WorkerThread;
    static void setStopToken(std::stop_token token) noexcept;
};

} // namespace gantrel::utility
