#pragma once

#include <stdexcept>
#include <string>

namespace gantrel::connectivity::usb {

// The USB enumeration could not be made (device database unavailable, platform unsupported).
class UsbEnumerationError : public std::runtime_error
{
public:
    explicit UsbEnumerationError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace gantrel::connectivity::usb
