#pragma once
// Hands tasks from module threads to a page on the UI thread: a task posted on the page's own
// thread runs at once, one posted elsewhere is queued and run there in posting order, in batches
// (each drain runs the tasks queued when it starts). Queued tasks are dropped once the page (the
// owner, which holds the queue) is destroyed.
#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace gantrel::basic::controllers {

class UiTaskQueue
{
public:
    explicit UiTaskQueue(QObject* owner) : m_owner(owner) {}
    UiTaskQueue(const UiTaskQueue&) = delete;
    UiTaskQueue& operator=(const UiTaskQueue&) = delete;

    // Any thread.
    void post(std::function<void()> task);

private:
    void drain();

    QObject* const m_owner;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
};

} // namespace gantrel::basic::controllers
