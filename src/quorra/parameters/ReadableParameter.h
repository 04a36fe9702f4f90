#pragma once
// A typed parameter that can be read: its pieces, and the value joined from their answers.
#include "quorra/parameters/Parameter.h"
#include "quorra/parameters/PieceMap.h"
#include "quorra/parameters/Value.h"

#include <vector>

namespace gantrel::quorra::parameters {

class ReadableParameter : public virtual Parameter
{
public:
    // The raw ids that carry the value, in their fixed order (a new list).
    virtual std::vector<const Param *> getParams() const = 0;
    // The typed value, or no value when the needed answers are missing.
    virtual Value getValue(const PieceMap &answers) const = 0;
};

} // namespace gantrel::quorra::parameters
