#pragma once
// A user of CAN interfaces (a device-model root, the main window, remote support): told by
// CANManager when an interface of a registered type on its bus configuration comes, and when
// one of those types goes.
#include "connectivity/CanConfig.h"

#include <memory>

namespace gantrel::connectivity {

class CANif;

class CANInterfaceConsumer
{
public:
    virtual ~CANInterfaceConsumer() = default;

    // The bus configuration the consumer works on.
    virtual CanConfig acceptsCanConfig() const { return CanConfig::CLASSIC; }
    // An interface of a registered type on the consumer's configuration has come. Runs on the
    // thread that caused it (device scanner, registration, a switch); an exception is reported.
    virtual void handleConnected(const std::shared_ptr<CANif>& interface) = 0;
    // An interface of a registered type is gone or leaves the registry (any configuration).
    virtual void handleDisconnected(const std::shared_ptr<CANif>& interface) = 0;
};

} // namespace gantrel::connectivity
