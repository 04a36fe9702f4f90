/*
 * Holds the plugged devices in two maps, USB ones by unique id and HID ones by path, and lists
 * them on request. Tests change the maps between listings, and a mutex guards both. A USB
 * enumeration can also be made to fail through m_fail, which is read before the lock is taken.
 */
#include "support/connectivity/FakeUsbBus.h"

#include "connectivity/usb/LinuxUsbDevice.h"
#include "connectivity/usb/UsbEnumerationError.h"

namespace gantrel::test {

using namespace connectivity::usb;

UsbDevicePtr FakeUsbBus::device(const std::string& id, int vendorId, int productId, std::vector<std::string> ports,
                                std::vector<std::string> networkInterfaces, const std::string& serialNumber)
{
    AbstractUsbDevice::Data data;
    data.name = "device " + id;
    data.vendorId = vendorId;
    data.productId = productId;
    data.serialNumber = serialNumber;
    data.uniqueDeviceId = id;
    for (auto& p : ports)
        data.virtualComPorts.emplace_back(p);
    for (auto& n : networkInterfaces)
        data.networkOverUsbDevices.emplace_back(n);
    // The device is only built here; it is not listed until it is passed to plug.
    return std::make_shared<LinuxUsbDevice>(std::move(data));
}

void FakeUsbBus::plug(UsbDevicePtr device)
{
    std::lock_guard lock(m_mutex);
    // The key is read before the assignment empties the pointer, as std::move itself moves
    // nothing. A device with the same id is replaced.
    m_devices[device->getUniqueDeviceId()] = std::move(device);
}

void FakeUsbBus::unplug(const std::string& id)
{
    std::lock_guard lock(m_mutex);
    // An id that is not plugged is ignored.
    m_devices.erase(id);
}

UsbDeviceList FakeUsbBus::devices() const
{
    std::lock_guard lock(m_mutex);
    UsbDeviceList list;
    for (const auto& [id, d] : m_devices)
        list.push_back(d);
    return list;
}

UsbDeviceList FakeUsbBus::enumerate()
{
    // The exchange clears the flag as it reads it, so one request fails one enumeration and the
    // next lists the devices again.
    if (m_fail.exchange(false))
        throw UsbEnumerationError("device database unavailable");
    return devices();
}

void FakeUsbBus::plugHid(connectivity::HidDevice::Info info)
{
    std::lock_guard lock(m_mutex);
    m_hid[info.path] = std::move(info);
}

void FakeUsbBus::unplugHid(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_hid.erase(path);
}

std::vector<connectivity::HidDevice::Info> FakeUsbBus::enumerateHid() const
{
    std::lock_guard lock(m_mutex);
    std::vector<connectivity::HidDevice::Info> list;
    for (const auto& [path, info] : m_hid)
        list.push_back(info);
    return list;
}

} // namespace gantrel::test
