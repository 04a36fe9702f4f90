#include "core/VertxManager.h"

namespace gantrel::core {

QThreadPool* VertxManager::getVertx()
{
    // Function-local static: initialised once, thread-safe, lives until the process ends.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(kWorkerThreads);
        p->setObjectName(QStringLiteral("remote-support"));
        return p;
    }();
    return pool;
}

} // namespace gantrel::core
