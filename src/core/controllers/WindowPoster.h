#pragma once
// Hands work from updater, transfer and device threads to a window's controller on the UI
// thread. Once the window has detached (first thing in its destructor) posts are dropped, and a
// task queued earlier is dropped with the window object (Qt discards the queued call of a
// destroyed context). Any thread may post; detach on the UI thread.
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <mutex>

namespace gantrel::core::controllers {

class WindowPoster
{
public:
    explicit WindowPoster(QObject* window) : m_window(window) {}
    WindowPoster(const WindowPoster&) = delete;
    WindowPoster& operator=(const WindowPoster&) = delete;

    void detach()
    {
        std::lock_guard lock(m_mutex);
        m_window = nullptr;
    }

    void post(std::function<void()> task)
    {
        std::lock_guard lock(m_mutex);
        if (m_window == nullptr)
            return;
        QMetaObject::invokeMethod(m_window, std::move(task), Qt::QueuedConnection);
    }

private:
    std::mutex m_mutex;
    QObject* m_window;
};

} // namespace gantrel::core::controllers
