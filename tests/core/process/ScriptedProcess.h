#pragma once
// A step process whose steps follow a script: each step records that it ran, reports the
// errors it is given, may throw, or waits until it is stopped. The end hooks are recorded and
// can be waited for.
#include "core/process/ProcessBase.h"
#include "utility/InterruptedError.h"
#include "utility/ThisThread.h"

#include "support/utility/Eventually.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace gantrel::core::test {

using ::gantrel::test::eventually;

using process::LOG_LEVEL;
using process::ProcessBase;
using process::ProcessCode;
using process::ProcessError;
using process::ProcessStep;

struct StepScript
{
    enum class Throw { NONE, UNKNOWN, PROCESS_ERROR, INTERRUPTED };

    std::int32_t number = 0;
    QString name = QStringLiteral("STEP");
    // Errors reported with reportUniqueError before the step returns or throws.
    std::vector<ProcessError> reports;
    Throw throws = Throw::NONE;
    std::optional<ProcessError> thrown; // for Throw::PROCESS_ERROR
    bool waitsForStop = false;
    std::function<void(ProcessBase&)> action; // anything else the step does
};

inline ProcessError scriptError(std::int32_t number, ProcessError::ErrorLevel level)
{
    return ProcessError(number, ProcessCode::QOR_FIRMWARE_UPDATE, -1, level, QStringLiteral("scripted"));
}

class ScriptedProcess : public ProcessBase
{
public:
    explicit ScriptedProcess(std::vector<StepScript> script, bool quiet = false)
        : ProcessBase(nullptr), m_script(std::move(script))
    {
        setQuiet(quiet);
    }
    ~ScriptedProcess() override { shutDown(); }

    // Names of the steps that ran, in order.
    std::vector<QString> ran() const
    {
        std::lock_guard lock(m_mutex);
        return m_ran;
    }
    std::vector<QString> hooks() const
    {
        std::lock_guard lock(m_mutex);
        return m_hooks;
    }
    std::vector<std::pair<QString, LOG_LEVEL>> logLines() const
    {
        std::lock_guard lock(m_mutex);
        return m_log;
    }
    int created() const { return m_created; }
    int destroyed() const { return m_destroyed; }

    // Waits until the given number of runs has called its end hook.
    bool waitForRuns(std::size_t runs, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        std::unique_lock lock(m_mutex);
        return m_ended.wait_for(lock, timeout, [&] { return m_hooks.size() >= runs; });
    }

    // Runs in the end hook (on the worker), before the hook is recorded.
    std::function<void(ScriptedProcess&)> onEnd;
    // Filled by the end hook: whether a short wait in the hook ran its full time.
    std::atomic<bool> hookCouldWait{false};

    using ProcessBase::printMessage;
    using ProcessBase::startProcess;

protected:
    std::vector<std::unique_ptr<ProcessStep>> createSteps() override
    {
        std::vector<std::unique_ptr<ProcessStep>> steps;
        for (const StepScript& s : m_script)
            steps.push_back(std::make_unique<Step>(*this, s));
        return steps;
    }
    void log(const QString& text, LOG_LEVEL level) override
    {
        std::lock_guard lock(m_mutex);
        m_log.emplace_back(text, level);
    }
    void onCreate() override { ++m_created; }
    void onDestroy() override { ++m_destroyed; }
    void onFail() override { end(QStringLiteral("fail")); }
    void onInterrupted() override { end(QStringLiteral("interrupted")); }
    void onSuccess() override { end(QStringLiteral("success")); }

private:
    class Step : public ProcessStep
    {
    public:
        Step(ScriptedProcess& process, StepScript script)
            : ProcessStep(script.number, script.name), m_process(process), m_script(std::move(script))
        {
        }
        void run() override
        {
            {
                std::lock_guard lock(m_process.m_mutex);
                m_process.m_ran.push_back(getName());
            }
            for (const ProcessError& e : m_script.reports)
                m_process.reportUniqueError(e);
            if (m_script.action)
                m_script.action(m_process);
            if (m_script.waitsForStop) {
                utility::ThisThread::sleepFor(std::chrono::seconds(60));
                utility::ThisThread::throwIfInterrupted();
            }
            switch (m_script.throws) {
            case StepScript::Throw::NONE:
                return;
            case StepScript::Throw::UNKNOWN:
                throw std::runtime_error("scripted failure");
            case StepScript::Throw::PROCESS_ERROR:
                throw *m_script.thrown;
            case StepScript::Throw::INTERRUPTED:
                throw utility::InterruptedError();
            }
        }

    private:
        ScriptedProcess& m_process;
        StepScript m_script;
    };

    void end(const QString& hook)
    {
        hookCouldWait.store(utility::ThisThread::sleepFor(std::chrono::milliseconds(1)));
        if (onEnd)
            onEnd(*this);
        std::lock_guard lock(m_mutex);
        m_hooks.push_back(hook);
        m_ended.notify_all();
    }

    std::vector<StepScript> m_script;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_ended;
    std::vector<QString> m_ran;
    std::vector<QString> m_hooks;
    std::vector<std::pair<QString, LOG_LEVEL>> m_log;
    std::atomic<int> m_created{0};
    std::atomic<int> m_destroyed{0};
};

} // namespace gantrel::core::test
