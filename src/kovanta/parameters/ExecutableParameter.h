#pragma once
// A command: its argument and its decoded answer share one value type.
#include "kovanta/parameters/Parameter.h"

namespace gantrel::kovanta::parameters {

class ExecutableParameter : public virtual Parameter
{
};

} // namespace gantrel::kovanta::parameters
