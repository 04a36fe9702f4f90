#pragma once
// Receiver of the device scanner's notices about USB devices (the network-over-USB CAN
// adapters) of the USB device types it registered for.
#include "connectivity/USBDeviceType.h"
#include "connectivity/usb/UsbDevice.h"

namespace gantrel::connectivity {

class USBDeviceConsumer
{
public:
    virtual ~USBDeviceConsumer() = default;

    // Called on the scanner's thread (or on the registering thread for a replay). An exception
    // is caught and reported by the scanner; it should not throw.
    virtual void handleDiscovered(USBDeviceType type, const usb::UsbDevicePtr& device) = 0;
    virtual void handleLost(USBDeviceType type, const usb::UsbDevicePtr& device) = 0;
};

} // namespace gantrel::connectivity
