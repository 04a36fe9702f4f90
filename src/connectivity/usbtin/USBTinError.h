#pragma once
// A command to the SLCAN adapter failed (BELL answer or failed write).
#include <stdexcept>
#include <string>

namespace gantrel::connectivity::usbtin {

class USBTinError : public std::runtime_error
{
public:
    explicit USBTinError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace gantrel::connectivity::usbtin
