#pragma once

#include <cstdint>

namespace gantrel::connectivity::peakcan {

// A classic CAN frame as PCAN-Basic exchanges it (native layout: ID, MSGTYPE, LEN, DATA).
struct CANMsg
{
    std::uint32_t ID = 0;
    std::uint8_t MSGTYPE = 0;
    std::uint8_t LEN = 0;
    std::uint8_t DATA[8] = {};
};

static_assert(sizeof(CANMsg) == 16);

} // namespace gantrel::connectivity::peakcan
