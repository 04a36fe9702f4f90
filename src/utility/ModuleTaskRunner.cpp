#include "utility/ModuleTaskRunner.h"

#include <exception>
#include <utility>

namespace gantrel::utility {

namespace {
thread_local const ModuleTaskRunner *t_serialRunner = nullptr;
thread_local const ModuleTaskRunner *t_taskRunner = nullptr; // the runner whose task this thread runs
} // namespace

ModuleTaskRunner::ModuleTaskRunner(std::string name, ErrorSink errors)
    : m_name(std::move(name)), m_errors(std::move(errors))
{
}

ModuleTaskRunner::~ModuleTaskRunner()
{
    shutDown();
}

void ModuleTaskRunner::runGuarded(const Job &job) noexcept
{
    try {
        job();
    } catch (const std::exception &e) {
        if (m_errors)
            m_errors(e.what());
    } catch (...) {
        if (m_errors)
            m_errors(nullptr);
    }
}

bool ModuleTaskRunner::post(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_shutDown)
            return false;
        m_queue.push_back(std::move(job));
        if (!m_serial.joinable())
            m_serial = utility::WorkerThread(m_name, [this](std::stop_token token) { serialLoop(token); });
    }
    m_wake.notify_one();
    return true;
}

void ModuleTaskRunner::serialLoop(std::stop_token token)
{
    t_serialRunner = this;
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, token, [&] { return !m_queue.empty() || m_shutDown; });
        if (token.stop_requested() || m_shutDown)
            break;
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_running = true;
        lock.unlock();
        runGuarded(job);
        job = nullptr; // its captures go before the runner counts as idle
        lock.lock();
        m_running = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
    m_queue.clear();
    m_running = false;
    m_idle.notify_all();
}

bool ModuleTaskRunner::runTask(Job task)
{
    std::lock_guard lock(m_mutex);
    if (m_shutDown)
        return false;
    m_tasks.remove_if([](const std::unique_ptr<Task> &t) { return t->done.load(); }); // joins them
    auto entry = std::make_unique<Task>();
    Task *raw = entry.get();
    entry->thread = utility::WorkerThread(m_name, [this, raw, task = std::move(task)] {
        t_taskRunner = this;
        runGuarded(task);
        raw->done.store(true);
    });
    m_tasks.push_back(std::move(entry));
    return true;
}

std::size_t ModuleTaskRunner::tasksRunning() const
{
    std::lock_guard lock(m_mutex);
    std::size_t running = 0;
    for (const auto &t : m_tasks)
        running += t->done.load() ? 0 : 1;
    return running;
}

bool ModuleTaskRunner::waitUntilIdle(std::chrono::milliseconds timeout)
{
    if (onSerialThread())
        return false;
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, timeout, [&] { return m_queue.empty() && !m_running; });
}

bool ModuleTaskRunner::onSerialThread() const
{
    return t_serialRunner == this;
}

bool ModuleTaskRunner::onOwnThread() const
{
    return t_serialRunner == this || t_taskRunner == this;
}

bool ModuleTaskRunner::isShutDown() const
{
    std::lock_guard lock(m_mutex);
    return m_shutDown;
}

void ModuleTaskRunner::shutDown()
{
    // On one of the runner's own threads (a job or task shutting its module down) that thread
    // is asked to stop but not joined: its job ends after this call, and a later shutDown from
    // another thread (or the destructor) joins it.
    const bool self = onSerialThread();
    utility::WorkerThread serial;
    std::list<std::unique_ptr<Task>> tasks;
    std::unique_ptr<Task> own;
    {
        std::lock_guard lock(m_mutex);
        m_shutDown = true;
        m_queue.clear();
        if (!self)
            serial = std::move(m_serial);
        tasks.swap(m_tasks);
        for (auto it = tasks.begin(); it != tasks.end(); ++it) {
            if ((*it)->thread.id() == std::this_thread::get_id()) {
                own = std::move(*it);
                tasks.erase(it);
                break;
            }
        }
    }
    m_wake.notify_all();
    m_idle.notify_all();
    serial.requestStop();
    for (auto &task : tasks)
        task->thread.requestStop();
    tasks.clear();                    // joins
    serial = utility::WorkerThread(); // joins
    if (own) {
        own->thread.requestStop();
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(own));
    }
}

} // namespace gantrel::utility
