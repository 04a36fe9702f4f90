#pragma once
// A typed parameter that can be read and written.
#include "quorra/parameters/ReadableParameter.h"
#include "quorra/parameters/WritableParameter.h"

namespace gantrel::quorra::parameters {

class ReadableWritableParameter : public virtual ReadableParameter, public virtual WritableParameter
{
};

} // namespace gantrel::quorra::parameters
