#pragma once
// Holder of the process-wide asynchronous worker pool that the remote-support client uses for
// its network calls (20 workers); created once, on first use, from any thread.

#include <QThreadPool>

namespace gantrel::core {

class VertxManager
{
public:
    static constexpr int kWorkerThreads = 20;
    static QThreadPool* getVertx();
};

} // namespace gantrel::core
