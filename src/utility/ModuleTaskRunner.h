#pragma once
// The threads of one device module (shared by the device families): a serial executor that runs the module's state changes one at a
// time in the order they were posted, and background tasks (essential reads, asynchronous reads
// and writes), each on a named worker thread of its own. shutDown() stops both: queued jobs are
// dropped, running ones are asked to stop (their waits end) and every thread is joined.
//
// Threads: post and runTask from any thread; waitUntilIdle from any thread that is not one of
// the runner's own. shutDown from any thread; on one of the runner's own it leaves that thread
// to a later shutDown (or the destructor) to join.
#include "utility/WorkerThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace gantrel::utility {

class ModuleTaskRunner
{
public:
    using Job = std::function<void()>;
    // Told of an exception that left a job or task (what() or nullptr).
    using ErrorSink = std::function<void(const char *what)>;

    ModuleTaskRunner(std::string name, ErrorSink errors);
    ~ModuleTaskRunner();
    ModuleTaskRunner(const ModuleTaskRunner &) = delete;
    ModuleTaskRunner &operator=(const ModuleTaskRunner &) = delete;

    // Queues a job for the serial executor; false once shut down.
    bool post(Job job);
    // Starts a background task; false once shut down.
    bool runTask(Job task);
    // Background tasks started and not yet ended.
    std::size_t tasksRunning() const;
    // Waits until no serial job is queued or running; false on time-out. On the serial thread
    // itself it answers at once with false.
    bool waitUntilIdle(std::chrono::milliseconds timeout);
    // Whether the caller runs on this runner's serial executor.
    bool onSerialThread() const;
    // Whether the caller runs on the serial executor or one of the background tasks.
    bool onOwnThread() const;

    void shutDown();
    bool isShutDown() const;

private:
    struct Task
    {
        utility::WorkerThread thread;
        std::atomic<bool> done{false};
    };

    void serialLoop(std::stop_token token);
    void runGuarded(const Job &job) noexcept;

    const std::string m_name;
    const ErrorSink m_errors;

    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_queue;
    bool m_running = false; // a serial job is running
    bool m_shutDown = false;
    utility::WorkerThread m_serial; // started with the first job
    std::list<std::unique_ptr<Task>> m_tasks;
};

} // namespace gantrel::utility
