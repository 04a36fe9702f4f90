#pragma once
// A typed parameter the tool reads; read lists hold these.
#include "kovanta/parameters/Parameter.h"

namespace gantrel::kovanta::parameters {

class ReadableParameter : public virtual Parameter
{
};

} // namespace gantrel::kovanta::parameters
