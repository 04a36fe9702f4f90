#pragma once

#include <string>
#include <utility>

namespace gantrel::connectivity::usb {

// One serial port offered by a USB device: the device name of its "tty" node (e.g. ttyACM0).
class VirtualComPort
{
public:
    explicit VirtualComPort(std::string name) : m_name(std::move(name)) {}
    const std::string& getName() const { return m_name; }

private:
    std::string m_name;
};

} // namespace gantrel::connectivity::usb
