#pragma once
// Receiver of the device scanner's notices about serial devices (virtual COM ports) of the
// USB device types it registered for.
#include <memory>

namespace gantrel::connectivity {

class SerialDevice;

class SerialDeviceConsumer
{
public:
    virtual ~SerialDeviceConsumer() = default;

    // Called on the scanner's thread (or on the registering thread for a replay). An exception
    // is caught and reported by the scanner; it should not throw.
    virtual void handleDiscovered(const std::shared_ptr<SerialDevice>& device) = 0;
    virtual void handleLost(const std::shared_ptr<SerialDevice>& device) = 0;
};

} // namespace gantrel::connectivity
