#pragma once
// The program's CAN registry as the workbench families install it: the system's adapters, and
// TCP simulators on a free port (the default one may be taken by another run).
#include "connectivity/CanConfig.h"

#include <memory>

namespace gantrel::connectivity::tcp {
class CANBroadcastServer;
}

namespace gantrel::test::workbench {

void installRegistryWithSimulatorOnFreePort();
// Starts a simulator of the configuration in the installed registry; nullptr when it cannot.
std::shared_ptr<connectivity::tcp::CANBroadcastServer> startSimulator(connectivity::CanConfig config);

} // namespace gantrel::test::workbench
