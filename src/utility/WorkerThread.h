#pragma once
// A named worker thread with cooperative interruption: a std::jthread whose stop token every
// wait of ours honours (latches, ThisThread::sleepFor, device answers).
//
// The thread carries its name for debuggers and `top -H` (pthread_setname_np, cut to 15
// bytes). It is never detached: the destructor (and move-assignment over a running thread)
// asks it to stop and joins it. An exception leaving the body is caught at the thread's
// edge: InterruptedError silently (the thread was asked to stop), anything else is reported
// on standard error with the thread's name.
#include <functional>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace gantrel::utility {

class WorkerThread
{
public:
    // A WorkerThread that runs nothing (not joinable).
    WorkerThread() noexcept = default;

    // Starts a thread named `name` running `body`. The body may take a std::stop_token (the
    // thread's own) or nothing; either way ThisThread::isInterrupted() and
    // ThisThread::stopToken() answer for this thread while it runs.
    template <typename Body>
    requires std::is_invocable_v<Body&, std::stop_token> || std::is_invocable_v<Body&> WorkerThread(std::string name,
                                                                                                    Body&& body)
        : WorkerThread(std::move(name), wrap(std::forward<Body>(body)), Tag{})
    {
    }

    ~WorkerThread();

    WorkerThread(WorkerThread&& other) noexcept = default;
    WorkerThread& operator=(WorkerThread&& other) noexcept;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Asks the thread to stop: its pending and future waits end with the interrupted outcome.
    // Returns false when it had already been asked or runs nothing.
    bool requestStop() noexcept;
    bool stopRequested() const noexcept;

    // Waits for the body to end. Joining the calling thread itself is refused
    // (std::system_error), as std::thread does.
    void join();
    bool joinable() const noexcept;

    const std::string& name() const noexcept { return m_name; }
    std::thread::id id() const noexcept { return m_thread.get_id(); }
    std::stop_token stopToken() const noexcept { return m_thread.get_stop_token(); }

    // The name as the system shows it: at most 15 bytes, never cut inside a UTF-8 character.
    static std::string systemName(const std::string& name);

private:
    struct Tag
    {
    };
    using Function = std::function<void(std::stop_token)>;

    template <typename Body>
    static Function wrap(Body&& body)
    {
        if constexpr (std::is_invocable_v<Body&, std::stop_token>)
            return Function(std::forward<Body>(body));
        else
            return Function([b = std::forward<Body>(body)](std::stop_token) mutable { b(); });
    }

    WorkerThread(std::string name, Function body, Tag);
    static void run(std::stop_token token, const std::string& name, const Function& body);
    void stopAndJoin() noexcept;

    std::string m_name;
    std::jthread m_thread;
};

} // namespace gantrel::utility
