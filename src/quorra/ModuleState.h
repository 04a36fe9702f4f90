#pragma once
// The Quorra modules' connection state is the one the device families share.
#include "connectivity/ModuleState.h"

namespace gantrel::quorra {

using connectivity::ModuleState;
using connectivity::ModuleStateNames;
using connectivity::toString;

} // namespace gantrel::quorra
