/*
 * Replaces the program's CAN registry with one whose TCP simulators take a free port, and starts
 * simulators through the registry in place. The install has to come first for startSimulator to
 * get the free port.
 */
#include "support/workbench/WorkbenchRegistry.h"

#include "connectivity/CANManager.h"
#include "connectivity/tcp/CANBroadcastServer.h"

namespace gantrel::test::workbench {

using connectivity::CanConfig;
using connectivity::CANInterfaceType;

void installRegistryWithSimulatorOnFreePort()
{
    auto deps = connectivity::CANManager::systemDependencies();
    deps.createTcpSimulator = [](CanConfig config) -> std::pair<std::shared_ptr<connectivity::CANif>, int> {
        auto server = std::make_shared<connectivity::tcp::CANBroadcastServer>(config, 0);
        if (!server->start())
            return {nullptr, 0};
        // Read before the return, which moves the server out of this pointer.
        const int port = server->port();
        return {std::move(server), port};
    };
    connectivity::CANManager::setInstance(std::make_unique<connectivity::CANManager>(std::move(deps)));
}

std::shared_ptr<connectivity::tcp::CANBroadcastServer> startSimulator(CanConfig config)
{
    auto &registry = connectivity::CANManager::getInstance();
    registry.createVirtualTCPCanInterface(config);
    // The simulator is looked up by type and configuration, so one registered earlier with an
    // equal configuration matches too.
    for (const auto &interface : registry.getInterfaces(CANInterfaceType::TCP_SIMULATOR))
        if (interface && interface->getCurrentCanConfig() == config)
            if (auto server = std::dynamic_pointer_cast<connectivity::tcp::CANBroadcastServer>(interface))
                return server;
    return nullptr;
}

} // namespace gantrel::test::workbench
