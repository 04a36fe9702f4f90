#pragma once

#include <cstdint>

namespace gantrel::connectivity::peakcan {

// Receive time of a classic frame as PCAN-Basic reports it.
struct CANTimestamp
{
    std::uint32_t millis = 0;
    std::uint16_t millis_overflow = 0;
    std::uint16_t micros = 0;
};

static_assert(sizeof(CANTimestamp) == 8);

} // namespace gantrel::connectivity::peakcan
