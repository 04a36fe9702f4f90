#pragma once

#include "connectivity/usb/UsbEnumerationError.h"

namespace gantrel::connectivity::usb {

// The enumeration has no implementation for the running operating system.
class UnsupportedPlatformError : public UsbEnumerationError
{
public:
    explicit UnsupportedPlatformError(const std::string& message) : UsbEnumerationError(message) {}
};

} // namespace gantrel::connectivity::usb
