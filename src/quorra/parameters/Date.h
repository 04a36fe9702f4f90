#pragma once
// The time value of the Quorra parameters: the shared point in time.
#include "utility/Date.h"

namespace gantrel::quorra::parameters {

using Date = utility::Date;

} // namespace gantrel::quorra::parameters
