#pragma once
// One executable parameter with the numbers of its execute request.
#include "quorra/parameters/ExecutableParameter.h"
#include "quorra/parameters/PieceValues.h"
#include "quorra/parameters/Value.h"

namespace gantrel::quorra::parameters {

class Executor
{
public:
    // Encodes the value at once, so a refused value never reaches a module.
    Executor(const ExecutableParameter &parameter, const Value &value = {})
        : m_parameter(&parameter), m_values(parameter.encode(value))
    {
    }

    const ExecutableParameter &getParameter() const { return *m_parameter; }
    const PieceValues &getValues() const { return m_values; }

private:
    const ExecutableParameter *m_parameter;
    PieceValues m_values;
};

} // namespace gantrel::quorra::parameters
