#include "core/VertxManager.h"

#include <QCoreApplication>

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
    m_pool.start(std::move(task));
}

} // namespace gantrel::core
