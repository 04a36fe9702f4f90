#pragma once

#include "connectivity/usb/AbstractUsbDevice.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace gantrel::connectivity::usb {

// A USB device found through libudev, and the Linux enumeration itself.
class LinuxUsbDevice : public AbstractUsbDevice
{
public:
    using AbstractUsbDevice::AbstractUsbDevice;

    // What one enumeration pass records, keyed by sysfs path; dropped after the call.
    struct Tables
    {
        std::unordered_map<std::string, std::string> productNames;
        std::unordered_map<std::string, std::string> manufacturerNames;
        std::unordered_map<std::string, std::string> vendorIds;
        std::unordered_map<std::string, std::string> productIds;
        std::unordered_map<std::string, std::string> serialNumbers;
        std::unordered_map<std::string, std::vector<std::string>> children;
        std::unordered_map<std::string, std::vector<std::string>> serialPorts;
        std::unordered_map<std::string, std::vector<std::string>> networkInterfaces;
        std::vector<std::string> roots;
    };

    // Every USB device below the root hubs, depth first, siblings by name; roots excluded.
    // Throws UsbEnumerationError when libudev cannot be used.
    static UsbDeviceList getUsbDevices();

    // The device at sysPath with its subtree. A device whose id texts are not hexadecimal is
    // left out; its children then take its place (appended to the returned list).
    static UsbDeviceList getDeviceAndChildren(const std::string& sysPath, const std::string& defaultVendorId,
                                              const std::string& defaultProductId, const Tables& tables);

    // Appends each device and, right after it, its subtree.
    static void addDevicesToList(UsbDeviceList& result, const UsbDeviceList& devices);
};

} // namespace gantrel::connectivity::usb
