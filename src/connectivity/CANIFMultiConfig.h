#pragma once
// A CAN interface that can be set up again for another bus configuration without being
// reopened (SocketCAN, PEAK, the TCP simulator).
#include "connectivity/CANif.h"

namespace gantrel::connectivity {

class CANIFMultiConfig : public CANif
{
public:
    // Sets the interface up for the configuration; true on success.
    virtual bool reInitialize(CanConfig config) = 0;

protected:
    using CANif::CANif;
};

} // namespace gantrel::connectivity
