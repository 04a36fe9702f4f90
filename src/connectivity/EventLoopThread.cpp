#include "connectivity/EventLoopThread.h"

#include <QEventLoop>
#include <QSocketNotifier>

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace gantrel::connectivity {

namespace {

thread_local const EventLoopThread* t_current = nullptr; // the object whose thread this is

} // namespace

EventLoopThread::~EventLoopThread()
{
    stop();
    closeWakeFd(); // also after a thread that ended on its own
}

bool EventLoopThread::onThread() const
{
    return t_current == this;
}

bool EventLoopThread::start(const std::string& name, Hooks hooks, std::optional<QThread::Priority> priority)
{
    std::lock_guard life(m_lifeMutex);
    if (m_thread.joinable())
        return false;
    {
        std::lock_guard lock(m_queueMutex);
        m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (m_wakeFd < 0)
            return false;
    }
    {
        std::lock_guard lock(m_taskMutex);
        m_tasks.clear();
        m_quitRequested = false;
        m_accepting = true;
    }
    m_hooks = std::move(hooks);
    std::promise<bool> started;
    auto result = started.get_future();
    m_running.store(true);
    m_thread = std::thread([this, name, priority, &started] {
        run(name, priority, &started);
        // Released on this thread: the owner, and this object with it, goes now; nothing
        // below may touch `this`.
        std::shared_ptr<void> owner = std::move(m_releasedOwner);
        owner.reset();
        t_current = nullptr;
    });
    const bool ok = result.get();
    if (!ok) {
        m_thread.join();
        closeWakeFd();
    }
    return ok;
}

void EventLoopThread::stop()
{
    if (onThread()) {
        // From a notice of the thread itself: it cannot join itself; it ends its loop and is
        // left to finish on its own.
        quitLoop();
        {
            std::lock_guard lock(m_taskMutex);
            m_quitRequested = true;
        }
        if (m_thread.joinable())
            m_thread.detach();
        return;
    }
    std::lock_guard life(m_lifeMutex);
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_taskMutex);
            m_quitRequested = true;
        }
        {
            std::lock_guard lock(m_queueMutex);
            wakeLocked();
        }
        m_thread.join();
    }
    closeWakeFd();
}

void EventLoopThread::releaseOnThread(std::shared_ptr<void> owner)
{
    if (!onThread())
        return;
    m_releasedOwner = std::move(owner);
    stop();
}

bool EventLoopThread::post(std::function<void()> task)
{
    {
        std::lock_guard lock(m_taskMutex);
        if (!m_accepting)
            return false;
        m_tasks.push_back(std::move(task));
    }
    std::lock_guard lock(m_queueMutex);
    return m_wakeFd >= 0 && wakeLocked();
}

void EventLoopThread::quitLoop()
{
    if (onThread() && m_loop)
        m_loop->quit();
}

void EventLoopThread::run(const std::string& name, std::optional<QThread::Priority> priority, std::promise<bool>* started)
{
    t_current = this;
    ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
    QThread::currentThread()->setObjectName(QString::fromStdString(name));
    if (priority)
        QThread::currentThread()->setPriority(*priority);
    {
        QEventLoop loop;
        if (m_hooks.setUp && !m_hooks.setUp()) {
            {
                std::lock_guard lock(m_taskMutex);
                m_accepting = false;
            }
            m_running.store(false);
            started->set_value(false);
            return;
        }
        QSocketNotifier wake(static_cast<qintptr>(m_wakeFd), QSocketNotifier::Read);
        QObject::connect(&wake, &QSocketNotifier::activated, &loop, [this] { handleWake(); });
        m_loop = &loop;
        started->set_value(true);

        loop.exec();

        m_loop = nullptr;
        if (m_hooks.tearDown)
            m_hooks.tearDown();
    }
    // Calls posted but not run: dropping them breaks their promises, so nobody waits for them.
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard lock(m_taskMutex);
        m_accepting = false;
        dropped.swap(m_tasks);
    }
    dropped.clear();
    m_running.store(false);
}

void EventLoopThread::handleWake()
{
    {
        // Under the queue lock, which keeps the descriptor open: a stop from a notice of the
        // thread itself leaves the thread to finish on its own, and its owner may close the
        // descriptor meanwhile.
        std::lock_guard lock(m_queueMutex);
        std::uint64_t count = 0;
        if (m_wakeFd >= 0)
            (void)::read(m_wakeFd, &count, sizeof count);
    }
    std::vector<std::function<void()>> tasks;
    bool quit = false;
    {
        std::lock_guard lock(m_taskMutex);
        tasks.swap(m_tasks);
        quit = m_quitRequested;
    }
    for (auto& task : tasks)
        task();
    // Give the queue its storage back (a task may have queued more meanwhile, or a nested loop
    // run here may have taken it): posting then allocates only for captures too large to be
    // stored in the call itself.
    tasks.clear();
    {
        std::lock_guard lock(m_taskMutex);
        if (m_tasks.empty() && m_tasks.capacity() < tasks.capacity())
            m_tasks.swap(tasks);
    }
    if (quit) {
        quitLoop();
        return;
    }
    if (m_hooks.woken)
        m_hooks.woken();
}

bool EventLoopThread::wakeLocked()
{
    const std::uint64_t one = 1;
    return m_wakeFd >= 0 && ::write(m_wakeFd, &one, sizeof one) == static_cast<ssize_t>(sizeof one);
}

void EventLoopThread::closeWakeFd()
{
    std::lock_guard lock(m_queueMutex);
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
}

} // namespace gantrel::connectivity
