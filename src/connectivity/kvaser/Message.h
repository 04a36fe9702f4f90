#pragma once

#include <array>
#include <cstdint>

namespace gantrel::connectivity::kvaser {

// One frame queued for a CANlib channel: identifier, up to 8 data bytes and their number.
struct Message
{
    std::uint32_t id = 0;
    std::array<std::uint8_t, 8> data{};
    std::uint32_t length = 0;
    std::uint32_t flags = 0; // left 0; the channel chooses standard or extended by the identifier
};

} // namespace gantrel::connectivity::kvaser
