#pragma once

#include <string>
#include <utility>

namespace gantrel::connectivity::usb {

// One network interface offered by a USB device: the name of its "net" node (e.g. can0).
class NetworkOverUsbDevice
{
public:
    explicit NetworkOverUsbDevice(std::string name) : m_name(std::move(name)) {}
    const std::string& getName() const { return m_name; }

private:
    std::string m_name;
};

} // namespace gantrel::connectivity::usb
