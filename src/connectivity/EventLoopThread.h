#pragma once
// A std::thread running its own Qt event loop, for devices whose Qt objects (serial port, TCP
// sockets) must live on one thread of their own.
//
// Other threads reach the thread only through an eventfd wake-up and data under the thread's
// own mutex, never through Qt's event queue or QThread::quit/wait: stopping is a real join, so
// everything the thread did is ordered before its owner's members go away (and ThreadSanitizer
// sees that order, which it cannot through Qt's detached threads).
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QEventLoop;

namespace gantrel::connectivity {

class EventLoopThread
{
public:
    struct Hooks
    {
        // On the thread, once its event loop exists (the loop gives the thread the event
        // dispatcher that notifiers need): creates what lives on the thread. False ends the
        // thread at once and makes start() return false.
        std::function<bool()> setUp;
        // On the thread, after each wake-up whose posted calls did not end the loop.
        std::function<void()> woken;
        // On the thread, after the loop has ended: releases what setUp created.
        std::function<void()> tearDown;
    };

    EventLoopThread() = default;
    ~EventLoopThread();
    EventLoopThread(const EventLoopThread&) = delete;
    EventLoopThread& operator=(const EventLoopThread&) = delete;

    // Starts the thread (named for tools like top, at most 15 characters reach the system) and
    // returns once setUp has answered. A thread whose setUp failed has ended when this returns.
    bool start(const std::string& name, Hooks hooks, std::optional<QThread::Priority> priority = std::nullopt);

    // Ends the loop and joins the thread; posted calls not yet run are dropped (their captures
    // destroyed, so promises in them break). Safe to call more than once. Called on the thread
    // itself (from a notice the thread delivers), it can only end the loop: the thread is then
    // left to finish on its own.
    void stop();

    // On the thread itself, when what owns this object is released there (its last reference
    // dropped in a notice the thread delivers): ends the loop and hands `owner` to the thread,
    // which lets it go once the notice has returned and tearDown has run; the thread then ends
    // on its own, so nothing of the owner is used after it is gone.
    void releaseOnThread(std::shared_ptr<void> owner);

    // Queues a call for the thread; false when the thread takes no more calls.
    bool post(std::function<void()> task);

    // Runs fill under the thread's queue lock (for data the thread takes in `woken`, under
    // queueMutex()) and wakes the thread; false, without calling fill, once the thread is stopped.
    template <class Fill>
    bool withQueue(Fill&& fill)
    {
        std::lock_guard lock(m_queueMutex);
        if (m_wakeFd < 0)
            return false;
        fill();
        return wakeLocked();
    }

    // Guards the data handed over in withQueue; the thread locks it while taking that data.
    std::mutex& queueMutex() { return m_queueMutex; }

    bool running() const { return m_running.load(); }
    // Whether the calling thread is this one.
    bool onThread() const;
    // On the thread: ends its loop after the current event.
    void quitLoop();

private:
    void run(const std::string& name, std::optional<QThread::Priority> priority, std::promise<bool>* started);
    void handleWake();
    bool wakeLocked();
    void closeWakeFd();

    Hooks m_hooks;
    std::thread m_thread;
    std::mutex m_lifeMutex; // start and stop from several threads, one at a time
    std::atomic<bool> m_running{false};
    QEventLoop* m_loop = nullptr;          // on the thread's stack while it runs; used only there
    std::shared_ptr<void> m_releasedOwner; // thread only: set by releaseOnThread

    std::mutex m_taskMutex;
    std::vector<std::function<void()>> m_tasks;
    bool m_quitRequested = false;
    bool m_accepting = false;

    std::mutex m_queueMutex; // also keeps m_wakeFd open while it is written
    int m_wakeFd = -1;
};

} // namespace gantrel::connectivity
