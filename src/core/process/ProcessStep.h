#pragma once
// One numbered, named step of a step process: its status and result, and the work it does.
// Each process defines its steps as small subclasses that work on their process.
//
// Threads: the process's worker runs the step and sets its status; windows read status and
// result from any thread, so both are guarded.
#include "core/process/StepResult.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace gantrel::core::process {

class ProcessStep
{
public:
    enum class STEP_STATUS { NA, PASSED, FAILED, ONGOING, SKIPPED, STOPPED };

    ProcessStep(std::int32_t number, QString name) : m_number(number), m_name(std::move(name)) {}
    virtual ~ProcessStep() = default;
    ProcessStep(const ProcessStep&) = delete;
    ProcessStep& operator=(const ProcessStep&) = delete;

    // The step's work; runs on the process's worker thread. A ProcessError thrown here is
    // stored for the step; a wait ended by a stop throws utility::InterruptedError.
    virtual void run() = 0;

    std::int32_t getNumber() const { return m_number; }
    const QString& getName() const { return m_name; }

    STEP_STATUS getStatus() const { return m_status.load(); }
    void setStatus(STEP_STATUS status) { m_status.store(status); }

    StepResult getResult() const
    {
        std::lock_guard lock(m_resultMutex);
        return m_result;
    }
    void setResult(StepResult result)
    {
        std::lock_guard lock(m_resultMutex);
        m_result = std::move(result);
    }

private:
    const std::int32_t m_number;
    const QString m_name;
    std::atomic<STEP_STATUS> m_status{STEP_STATUS::NA};
    mutable std::mutex m_resultMutex;
    StepResult m_result;
};

} // namespace gantrel::core::process
