#pragma once
// A typed parameter that can be written: the numbers to write into each piece for a value.
#include "quorra/parameters/Parameter.h"
#include "quorra/parameters/PieceMap.h"
#include "quorra/parameters/Value.h"

namespace gantrel::quorra::parameters {

class WritableParameter : public virtual Parameter
{
public:
    // Pieces in write order. Raises ParameterTypeError for a value of another type and
    // ParameterValueError for a value the pieces cannot carry; no value gives an empty map
    // unless the kind requires one.
    virtual PieceMap getPieces(const Value &value) const = 0;
};

} // namespace gantrel::quorra::parameters
