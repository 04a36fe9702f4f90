#pragma once

#include "connectivity/usb/UsbDevice.h"

namespace gantrel::connectivity::usb {

// UsbDevice holding its data as fields, all set at construction and never changed.
class AbstractUsbDevice : public UsbDevice
{
public:
    struct Data
    {
        std::string name;
        std::string vendor;
        int vendorId = 0;
        int productId = 0;
        std::string serialNumber;
        std::string uniqueDeviceId;
        UsbDeviceList connectedDevices;
        std::vector<VirtualComPort> virtualComPorts;
        std::vector<NetworkOverUsbDevice> networkOverUsbDevices;
    };

    explicit AbstractUsbDevice(Data data) : m_data(std::move(data)) {}

    const std::string& getName() const override { return m_data.name; }
    const std::string& getVendor() const override { return m_data.vendor; }
    int getVendorId() const override { return m_data.vendorId; }
    int getProductId() const override { return m_data.productId; }
    const std::string& getSerialNumber() const override { return m_data.serialNumber; }
    const std::string& getUniqueDeviceId() const override { return m_data.uniqueDeviceId; }
    const UsbDeviceList& getConnectedDevices() const override { return m_data.connectedDevices; }
    const std::vector<VirtualComPort>& getVirtualComPorts() const override { return m_data.virtualComPorts; }
    const std::vector<NetworkOverUsbDevice>& getNetworkOverUsbDevices() const override
    {
        return m_data.networkOverUsbDevices;
    }

    // The device and its subtree as an indented tree, one device per line.
    std::string toString() const override;

private:
    void appendTree(std::string& out, int depth) const;

    Data m_data;
};

} // namespace gantrel::connectivity::usb
