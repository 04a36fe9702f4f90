#pragma once
// Receiver of each completed incoming XMODEM transfer of the Torvel unit's HID link.
#include <cstdint>
#include <span>

namespace gantrel::connectivity {

class XmodemObserver
{
public:
    virtual ~XmodemObserver() = default;

    // The whole 1024-byte receive buffer; the transfer's blocks stand at its start. Called on
    // the link's thread; valid for the call only (the next transfer reuses the buffer).
    virtual void handleData(std::span<const std::uint8_t> data) = 0;
};

} // namespace gantrel::connectivity
