#pragma once

#include "connectivity/HidDevice.h"
#include "connectivity/usb/UsbDevice.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace gantrel::test {

// Plays the USB bus for the device scanner: the devices plugged in now (USB and HID), which
// tests change between scan cycles.
class FakeUsbBus
{
public:
    // A USB device record as the enumeration would report it.
    static connectivity::usb::UsbDevicePtr device(const std::string& id, int vendorId, int productId,
                                                  std::vector<std::string> ports = {},
                                                  std::vector<std::string> networkInterfaces = {},
                                                  const std::string& serialNumber = "SN");

    void plug(connectivity::usb::UsbDevicePtr device);
    void unplug(const std::string& id);
    connectivity::usb::UsbDeviceList devices() const;
    // Makes the next enumeration fail (as a broken device database would).
    void failNextEnumeration() { m_fail = true; }
    connectivity::usb::UsbDeviceList enumerate();

    void plugHid(connectivity::HidDevice::Info info);
    void unplugHid(const std::string& path);
    std::vector<connectivity::HidDevice::Info> enumerateHid() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, connectivity::usb::UsbDevicePtr> m_devices;
    std::map<std::string, connectivity::HidDevice::Info> m_hid;
    std::atomic<bool> m_fail{false};
};

// A HID device that opens and closes without hardware.
class FakeHidDevice : public connectivity::HidDevice
{
public:
    using HidDevice::HidDevice;
    bool open() override
    {
        m_open = true;
        return true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }

private:
    std::atomic<bool> m_open{false};
};

} // namespace gantrel::test
