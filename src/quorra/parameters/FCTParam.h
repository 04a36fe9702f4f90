#pragma once
// A raw parameter id of the factory-test request pair; the same contract as Param.
#include "quorra/parameters/Param.h"

namespace gantrel::quorra::parameters {

class FCTParam : public Param
{
};

} // namespace gantrel::quorra::parameters
