#pragma once
// Receiver of each completed incoming XMODEM transfer of the Torvel unit's HID link.
#include <cstdint>
#include <span>

namespace gantrel::connectivity {

class XmodemObserver
{
public:
    virtual ~XmodemObserver() = default;

    // The blocks of one transfer, in order: exactly the bytes received (a whole number of
    // 32-byte blocks, the last one padded by the sender). Called on the link's thread; valid for
    // the call only (the next transfer reuses the buffer), so a receiver copies what it keeps.
    virtual void handleData(std::span<const std::uint8_t> data) = 0;
};

} // namespace gantrel::connectivity
