#pragma once
// A HID device could not be read ("Cannot read from USB device!").
#include <stdexcept>
#include <string>

namespace gantrel::connectivity {

class UsbHidIOError : public std::runtime_error
{
public:
    explicit UsbHidIOError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace gantrel::connectivity
