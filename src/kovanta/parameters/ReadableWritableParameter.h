#pragma once
// A typed parameter the tool reads and may write.
#include "kovanta/parameters/ReadableParameter.h"
#include "kovanta/parameters/WritableParameter.h"

namespace gantrel::kovanta::parameters {

class ReadableWritableParameter : public virtual ReadableParameter, public virtual WritableParameter
{
};

} // namespace gantrel::kovanta::parameters
