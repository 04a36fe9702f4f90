#include "basic/controllers/UiTaskQueue.h"

#include "utility/QueuedCall.h"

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
        utility::QueuedCall::post(m_owner, [this] { drain(); });
}

void UiTaskQueue::drain()
{
    // The batch queued so far, taken whole: tasks posted while it runs start the next batch and
    // its own drain, so a drain ends even while other threads post faster than the tasks run,
    // and the owner's thread gets to its other events between batches.
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_tasks);
    }
    for (auto& task : batch)
        task();
}

} // namespace gantrel::basic::controllers
