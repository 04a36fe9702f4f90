#pragma once
// Receiver of a serial device's received chunks and of its loss.
#include <cstdint>
#include <span>

namespace gantrel::connectivity {

class SerialDeviceObserver
{
public:
    virtual ~SerialDeviceObserver() = default;

    // One chunk as the port delivered it (not framed by any protocol), on the device's updater
    // thread; valid for the call only. Must not wait for anything the updater has to do.
    virtual void handleData(std::span<const std::uint8_t> chunk) = 0;
    // The device was lost (always false), on the thread that noticed it.
    virtual void handleState(bool connected) = 0;
};

} // namespace gantrel::connectivity
