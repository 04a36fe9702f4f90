#include "basic/controllers/UiTaskQueue.h"

#include <QMetaObject>
#include <QThread>

namespace gantrel::basic::controllers {

void UiTaskQueue::post(std::function<void()> task)
{
    if (QThread::currentThread() == m_owner->thread()) {
        task();
        return;
    }
    bool first = false;
    {
        std::lock_guard lock(m_mutex);
        first = m_tasks.empty();
        m_tasks.push_back(std::move(task));
    }
    // One queued drain per batch; the owner's destruction drops it.
    if (first)
        QMetaObject::invokeMethod(m_owner, [this] { drain(); }, Qt::QueuedConnection);
}

void UiTaskQueue::drain()
{
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

} // namespace gantrel::basic::controllers
