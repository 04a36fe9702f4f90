#pragma once
// The process-wide networking instance of remote support: a pool of 20 workers for the session
// loop and the fire-and-forget service calls, and one event-loop thread ("vertx-evloop") on which
// the session's TLS socket lives and all of its work runs. Created once, on first use, from any
// thread; it outlives every session and joins its thread at exit.
#include "connectivity/EventLoopThread.h"

#include <QThreadPool>

#include <deque>
#include <functional>
#include <mutex>

namespace gantrel::core {

class VertxManager
{
public:
    static constexpr int kWorkerThreads = 20;
    static VertxManager* getVertx();

    VertxManager();
    ~VertxManager();
    VertxManager(const VertxManager&) = delete;
    VertxManager& operator=(const VertxManager&) = delete;

    // The worker pool.
    QThreadPool* pool() { return &m_pool; }
    int maxThreadCount() const { return m_pool.maxThreadCount(); }
    void start(std::function<void()> task);

    // The event-loop thread; its objects are made, used and destroyed there.
    connectivity::EventLoopThread& context() { return m_context; }
    // Queues a call for the event-loop thread; false once it takes no more.
    bool runOnContext(std::function<void()> task) { return m_context.post(std::move(task)); }
    bool onContext() const { return m_context.onThread(); }

    // Joins the event-loop thread and waits for the pool's tasks; run once the application ends.
    void shutdown();

private:
    std::mutex m_taskMutex;
    std::deque<std::function<void()>> m_tasks; // started, not yet taken by a pool thread
    QThreadPool m_pool;
    connectivity::EventLoopThread m_context;
};

} // namespace gantrel::core
