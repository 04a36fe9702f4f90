#include "core/controllers/WindowPoster.h"

#include <QCoreApplication>
#include <QEvent>

namespace gantrel::core::controllers {

namespace {

// Lives on the UI thread as a child of the window; its only event drains the queue (the event
// itself is never read here, so nothing of the posting thread's is touched outside the lock).
class DrainReceiver : public QObject
{
public:
    DrainReceiver(QObject* window, WindowPoster* poster) : QObject(window), m_poster(poster) {}

protected:
    void customEvent(QEvent*) override { m_poster->drain(); }

private:
    WindowPoster* m_poster;
};

const QEvent::Type kDrain = static_cast<QEvent::Type>(QEvent::User + 1);

} // namespace

WindowPoster::WindowPoster(QObject* window) : m_receiver(new DrainReceiver(window, this)) {}

WindowPoster::~WindowPoster() = default;

void WindowPoster::detach()
{
    std::lock_guard lock(m_mutex);
    // Deleting the receiver drops its pending event.
    delete m_receiver;
    m_receiver = nullptr;
    m_tasks.clear();
}

void WindowPoster::post(std::function<void()> task)
{
    std::lock_guard lock(m_mutex);
    if (m_receiver == nullptr)
        return;
    const bool first = m_tasks.empty();
    m_tasks.push_back(std::move(task));
    // One event per batch.
    if (first)
        QCoreApplication::postEvent(m_receiver, new QEvent(kDrain));
}

void WindowPoster::drain()
{
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            if (m_receiver == nullptr || m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

} // namespace gantrel::core::controllers
