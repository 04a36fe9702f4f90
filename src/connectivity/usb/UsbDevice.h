#pragma once

#include "connectivity/usb/NetworkOverUsbDevice.h"
#include "connectivity/usb/VirtualComPort.h"

#include <memory>
#include <string>
#include <vector>

namespace gantrel::connectivity::usb {

// One connected USB device as the enumeration reports it: identification, the devices on its
// ports, and the serial ports and network interfaces that its interfaces provide.
class UsbDevice
{
public:
    virtual ~UsbDevice() = default;

    virtual const std::string& getName() const = 0;
    virtual const std::string& getVendor() const = 0;
    virtual int getVendorId() const = 0;
    virtual int getProductId() const = 0;
    virtual const std::string& getSerialNumber() const = 0;
    virtual const std::string& getUniqueDeviceId() const = 0;
    virtual const std::vector<std::shared_ptr<const UsbDevice>>& getConnectedDevices() const = 0;
    virtual const std::vector<VirtualComPort>& getVirtualComPorts() const = 0;
    virtual const std::vector<NetworkOverUsbDevice>& getNetworkOverUsbDevices() const = 0;
    virtual std::string toString() const = 0;

    // Devices are ordered by name, compared character by character.
    int compareTo(const UsbDevice& other) const { return getName().compare(other.getName()); }
};

using UsbDevicePtr = std::shared_ptr<const UsbDevice>;
using UsbDeviceList = std::vector<UsbDevicePtr>;

} // namespace gantrel::connectivity::usb
