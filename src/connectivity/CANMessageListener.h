#pragma once
// Receiver of CAN frames from a CANif (modules, bootloaders, log readers, relays).
#include "connectivity/CANMessage.h"

namespace gantrel::connectivity {

class CANMessageListener
{
public:
    virtual ~CANMessageListener() = default;

    // Called on the interface's dispatcher threads, possibly on two at once and out of bus
    // order: implementations must be thread-safe. The frame is valid for the call only (copy
    // it to keep it). An exception thrown here is caught and reported by the interface.
    virtual void receiveCANMessage(const CANMessage& message) = 0;
};

} // namespace gantrel::connectivity
