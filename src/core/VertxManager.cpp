#include "core/VertxManager.h"

#include <QCoreApplication>

#include <openssl/crypto.h>

namespace gantrel::core {

VertxManager* VertxManager::getVertx()
{
    // Function-local static: initialised once, thread-safe; destroyed at exit, which joins the
    // event-loop thread and waits for the pool's tasks.
    static VertxManager instance;
    return &instance;
}

void VertxManager::shutdown()
{
    m_context.stop();
    m_pool.waitForDone();
}

VertxManager::VertxManager()
{
    m_pool.setMaxThreadCount(kWorkerThreads);
    m_pool.setObjectName(QStringLiteral("remote-support"));
    m_context.start("vertx-evloop", {});
    // The thread's Qt objects need the application: end it while the application still exists
    // (a static's destructor would run after it).
    qAddPostRoutine([] { getVertx()->shutdown(); });
}

VertxManager::~VertxManager()
{
    shutdown();
}

void VertxManager::start(std::function<void()> task)
{
    // The task goes to the pool thread through a queue of ours, under a lock ThreadSanitizer sees:
    // Qt's own hand-over of a runnable to a thread it reuses is ordered by locks it cannot see.
    // Each pool run takes one task, whichever is first.
    {
        std::lock_guard lock(m_taskMutex);
        m_tasks.push_back(std::move(task));
    }
    m_pool.start([this] {
        std::function<void()> task;
        {
            std::lock_guard lock(m_taskMutex);
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
        // The task's HTTPS calls left OpenSSL state on this thread (its random generators, its
        // error queue), which OpenSSL frees when the thread exits. The pool's wait for its threads
        // returns before an ending thread gets that far, so at the program's end OpenSSL could be
        // cleaned up first: the state then leaked, or its release raced the clean-up. It is given
        // back after each task instead; the next task's calls make it anew.
        OPENSSL_thread_stop();
    });
}

} // namespace gantrel::core
