#pragma once
// Receiver of the device scanner's notices about HID devices of the USB device types it
// registered for; it reads the vendor and product id itself when it needs the type.
#include <memory>

namespace gantrel::connectivity {

class HidDevice;

class HidDeviceConsumer
{
public:
    virtual ~HidDeviceConsumer() = default;

    // Called on the scanner's thread (or on the registering thread for a replay). A lost
    // device's handle is closed before handleLost. Exceptions are caught and reported.
    virtual void handleDiscovered(const std::shared_ptr<HidDevice>& device) = 0;
    virtual void handleLost(const std::shared_ptr<HidDevice>& device) = 0;
};

} // namespace gantrel::connectivity
