#pragma once

#include "connectivity/usb/PlatformEnum.h"
#include "connectivity/usb/UsbDevice.h"

namespace gantrel::connectivity::usb {

// Entry point of the USB enumeration for the running platform.
class SystemInfo
{
public:
    // The platform, fixed for the life of the process.
    static PlatformEnum platform();

    // Every USB device below the root hubs, enumerated afresh on each call.
    // Throws UnsupportedPlatformError where no enumeration exists, UsbEnumerationError on failure.
    static UsbDeviceList getConnectedUsbDevices();
};

} // namespace gantrel::connectivity::usb
