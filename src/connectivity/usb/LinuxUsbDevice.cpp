#include "connectivity/usb/LinuxUsbDevice.h"

#include "connectivity/ConsoleLine.h"

#include "connectivity/usb/UsbEnumerationError.h"

#include <libudev.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

namespace gantrel::connectivity::usb {

namespace {

struct UdevDeleter
{
    void operator()(udev* u) const { udev_unref(u); }
};
struct EnumerateDeleter
{
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
};
struct DeviceDeleter
{
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

std::string lastSegment(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void recordAttribute(udev_device* device, const char* attribute, const std::string& path,
                     std::unordered_map<std::string, std::string>& table)
{
    if (const char* value = udev_device_get_sysattr_value(device, attribute))
        table[path] = value;
}

bool equals(const char* value, const char* expected)
{
    return value != nullptr && std::strcmp(value, expected) == 0;
}

// Four hexadecimal digits as the device database gives them; anything else is not an id.
std::optional<int> parseId(const std::string& text)
{
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    return value;
}

const std::string* find(const std::unordered_map<std::string, std::string>& table, const std::string& key)
{
    const auto it = table.find(key);
    return it == table.end() ? nullptr : &it->second;
}

void recordDevice(udev_device* device, LinuxUsbDevice::Tables& tables)
{
    const char* sysPathText = udev_device_get_syspath(device);
    if (sysPathText == nullptr)
        return;
    const std::string path = sysPathText;
    const char* devType = udev_device_get_devtype(device);
    if (equals(devType, "usb_interface"))
        return;

    recordAttribute(device, "product", path, tables.productNames);
    recordAttribute(device, "manufacturer", path, tables.manufacturerNames);
    recordAttribute(device, "idVendor", path, tables.vendorIds);
    recordAttribute(device, "idProduct", path, tables.productIds);
    recordAttribute(device, "serial", path, tables.serialNumbers);

    if (equals(devType, "usb_device")) {
        // Parents returned by libudev belong to the child device and are not released here.
        udev_device* parent = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device");
        const char* parentPath = parent ? udev_device_get_syspath(parent) : nullptr;
        if (parentPath == nullptr)
            tables.roots.push_back(path);
        else
            tables.children[parentPath].push_back(path);
        return;
    }

    udev_device* usbInterface = udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_interface");
    if (usbInterface == nullptr)
        return;
    udev_device* usbDevice = udev_device_get_parent_with_subsystem_devtype(usbInterface, "usb", "usb_device");
    const char* usbDevicePath = usbDevice ? udev_device_get_syspath(usbDevice) : nullptr;
    if (usbDevicePath == nullptr)
        return;
    const char* subsystem = udev_device_get_subsystem(device);
    if (equals(subsystem, "net"))
        tables.networkInterfaces[usbDevicePath].push_back(path);
    else if (equals(subsystem, "tty"))
        tables.serialPorts[usbDevicePath].push_back(path);
}

} // namespace

UsbDeviceList LinuxUsbDevice::getUsbDevices()
{
    Tables tables;
    {
        std::unique_ptr<udev, UdevDeleter> context(udev_new());
        if (!context)
            throw UsbEnumerationError("Cannot create the udev context");
        std::unique_ptr<udev_enumerate, EnumerateDeleter> enumeration(udev_enumerate_new(context.get()));
        if (!enumeration)
            throw UsbEnumerationError("Cannot create the udev enumeration");
        for (const char* subsystem : {"usb", "tty", "net"}) {
            if (udev_enumerate_add_match_subsystem(enumeration.get(), subsystem) < 0)
                throw UsbEnumerationError(std::string("Cannot match udev subsystem ") + subsystem);
        }
        if (udev_enumerate_scan_devices(enumeration.get()) < 0)
            throw UsbEnumerationError("Cannot scan the udev devices");

        for (udev_list_entry* entry = udev_enumerate_get_list_entry(enumeration.get()); entry != nullptr;
             entry = udev_list_entry_get_next(entry)) {
            const char* name = udev_list_entry_get_name(entry);
            if (name == nullptr)
                continue;
            std::unique_ptr<udev_device, DeviceDeleter> device(udev_device_new_from_syspath(context.get(), name));
            if (!device)
                continue; // gone between the scan and now
            recordDevice(device.get(), tables);
        }
    }

    UsbDeviceList result;
    for (const auto& root : tables.roots) {
        for (const auto& rootDevice : getDeviceAndChildren(root, "0000", "0000", tables))
            addDevicesToList(result, rootDevice->getConnectedDevices());
    }
    return result;
}

UsbDeviceList LinuxUsbDevice::getDeviceAndChildren(const std::string& sysPath, const std::string& defaultVendorId,
                                                   const std::string& defaultProductId, const Tables& tables)
{
    const std::string* vendorText = find(tables.vendorIds, sysPath);
    const std::string* productText = find(tables.productIds, sysPath);
    const std::string vendorIdText = vendorText ? *vendorText : defaultVendorId;
    const std::string productIdText = productText ? *productText : defaultProductId;

    UsbDeviceList connected;
    if (const auto it = tables.children.find(sysPath); it != tables.children.end()) {
        for (const auto& childPath : it->second) {
            for (auto& child : getDeviceAndChildren(childPath, vendorIdText, productIdText, tables))
                connected.push_back(std::move(child));
        }
    }
    std::stable_sort(connected.begin(), connected.end(),
                     [](const UsbDevicePtr& a, const UsbDevicePtr& b) { return a->compareTo(*b) < 0; });

    const auto vendorId = parseId(vendorIdText);
    const auto productId = parseId(productIdText);
    if (!vendorId || !productId) {
        ConsoleLine::error() << "Skipping USB device " << sysPath << " with unreadable id " << vendorIdText << ":"
                             << productIdText;
        return connected;
    }

    Data data;
    data.vendorId = *vendorId;
    data.productId = *productId;
    data.connectedDevices = std::move(connected);
    if (const auto it = tables.serialPorts.find(sysPath); it != tables.serialPorts.end()) {
        for (const auto& port : it->second)
            data.virtualComPorts.emplace_back(lastSegment(port));
    }
    if (const auto it = tables.networkInterfaces.find(sysPath); it != tables.networkInterfaces.end()) {
        for (const auto& net : it->second)
            data.networkOverUsbDevices.emplace_back(lastSegment(net));
    }
    const std::string* product = find(tables.productNames, sysPath);
    data.name = product ? *product : vendorIdText + ":" + productIdText;
    if (const std::string* manufacturer = find(tables.manufacturerNames, sysPath))
        data.vendor = *manufacturer;
    if (const std::string* serial = find(tables.serialNumbers, sysPath))
        data.serialNumber = *serial;
    data.uniqueDeviceId = sysPath;
    return {std::make_shared<LinuxUsbDevice>(std::move(data))};
}

void LinuxUsbDevice::addDevicesToList(UsbDeviceList& result, const UsbDeviceList& devices)
{
    for (const auto& device : devices) {
        result.push_back(device);
        addDevicesToList(result, device->getConnectedDevices());
    }
}

} // namespace gantrel::connectivity::usb
