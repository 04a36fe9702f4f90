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
    // The batch queued so far; a task posted while it runs finds the queue empty and posts the
    // next drain, which the event loop delivers after what is already waiting there.
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_tasks);
    }
    for (auto& task : batch)
        task();
}

} // namespace gantrel::basic::controllers
