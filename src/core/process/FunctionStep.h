#pragma once
// A step whose work is one function of its process (the common case: the process's own
// member does the work, the step only gives it a number and a name).
#include "core/process/ProcessStep.h"

#include <functional>
#include <utility>

namespace gantrel::core::process {

class FunctionStep : public ProcessStep
{
public:
    FunctionStep(std::int32_t number, QString name, std::function<void()> action)
        : ProcessStep(number, std::move(name)), m_action(std::move(action))
    {
    }
    void run() override { m_action(); }

private:
    std::function<void()> m_action;
};

} // namespace gantrel::core::process
