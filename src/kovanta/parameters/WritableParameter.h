#pragma once
// A typed parameter the tool may write (nothing in the tool writes Kovanta parameters yet).
#include "kovanta/parameters/Parameter.h"

namespace gantrel::kovanta::parameters {

class WritableParameter : public virtual Parameter
{
};

} // namespace gantrel::kovanta::parameters
