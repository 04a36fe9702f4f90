#pragma once
// A typed parameter that is executed: one piece and the numbers its execute request carries.
#include "quorra/parameters/Parameter.h"
#include "quorra/parameters/PieceValues.h"
#include "quorra/parameters/Value.h"

namespace gantrel::quorra::parameters {

class Param;

class ExecutableParameter : public virtual Parameter
{
public:
    // The single piece the execute request goes to.
    virtual const Param &getParam() const = 0;
    // Raises ParameterTypeError for a value of another type, ParameterValueError for one the
    // piece cannot carry.
    virtual PieceValues encode(const Value &value) const = 0;
};

} // namespace gantrel::quorra::parameters
