#include "core/VertxManager.h"

namespace gantrel::core {

VertxManager* VertxManager::getVertx()
{
    // Function-local static: initialised once, thread-safe; destroyed at exit, which joins the
    // event-loop thread and waits for the pool's tasks.
    static VertxManager instance;
    return &instance;
}

VertxManager::VertxManager()
{
    m_pool.setMaxThreadCount(kWorkerThreads);
    m_pool.setObjectName(QStringLiteral("remote-support"));
    m_context.start("vertx-evloop", {});
}

VertxManager::~VertxManager()
{
    m_context.stop();
    m_pool.waitForDone();
}

void VertxManager::start(std::function<void()> task)
{
    m_pool.start(std::move(task));
}

} // namespace gantrel::core
