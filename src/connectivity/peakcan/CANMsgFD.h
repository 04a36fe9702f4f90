#pragma once

#include <cstdint>

namespace gantrel::connectivity::peakcan {

// A CAN FD frame as PCAN-Basic exchanges it (native layout: ID, MSGTYPE, DLC, DATA).
struct CANMsgFD
{
    std::uint32_t ID = 0;
    std::uint8_t MSGTYPE = 0;
    std::uint8_t DLC = 0;
    std::uint8_t DATA[64] = {};

    // The smallest data length code whose length holds `length` bytes (ISO 11898-1); 15 above 48.
    static std::uint8_t lengthToDLC(int length);
    // The number of data bytes of a data length code (codes above 15 count as 15).
    static int dlcToLength(int dlc);
};

static_assert(sizeof(CANMsgFD) == 72);

} // namespace gantrel::connectivity::peakcan
