#pragma once
// The Kovanta modules' connection state is the one the device families share: APP_CONNECTED,
// BL_CONNECTED, DISCONNECTED (the initial state), TEST_CONNECTED.
#include "connectivity/ModuleState.h"

namespace gantrel::kovanta {

using connectivity::ModuleState;
using connectivity::toString;

} // namespace gantrel::kovanta
