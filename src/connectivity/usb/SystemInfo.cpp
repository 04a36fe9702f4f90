#include "connectivity/usb/SystemInfo.h"

#include "connectivity/usb/LinuxUsbDevice.h"
#include "connectivity/usb/UnsupportedPlatformError.h"

namespace gantrel::connectivity::usb {

PlatformEnum SystemInfo::platform()
{
    static const PlatformEnum platform = currentPlatform();
    return platform;
}

UsbDeviceList SystemInfo::getConnectedUsbDevices()
{
    const PlatformEnum os = platform();
    if (os == PlatformEnum::LINUX)
        return LinuxUsbDevice::getUsbDevices();
    // Only the Linux enumeration is built; the other systems report themselves unsupported.
    throw UnsupportedPlatformError("Operating system not supported: " + std::string(displayName(os)));
}

} // namespace gantrel::connectivity::usb
