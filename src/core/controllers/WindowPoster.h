#pragma once
// Hands work from updater, transfer and device threads to a window's controller on the UI
// thread: tasks wait in a queue of this object and a small receiver, a child of the window,
// runs them in posting order when its event comes. The tasks cross threads under this object's
// own lock, never inside a queued Qt call. Once the window has detached (first thing in its
// destructor) posts are dropped and queued tasks are discarded. Any thread may post; make,
// detach and drain on the UI thread.
#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace gantrel::core::controllers {

class WindowPoster
{
public:
    explicit WindowPoster(QObject* window);
    ~WindowPoster();
    WindowPoster(const WindowPoster&) = delete;
    WindowPoster& operator=(const WindowPoster&) = delete;

    void detach();
    void post(std::function<void()> task);
    // Runs the queued tasks (the receiver's event).
    void drain();

private:
    std::mutex m_mutex;
    QObject* m_receiver;
    std::deque<std::function<void()>> m_tasks;
};

} // namespace gantrel::core::controllers
