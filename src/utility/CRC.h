#pragma once
// CRC-16/CCITT-FALSE (polynomial 0x1021, initial 0xFFFF, no reflection, no final xor), used
// by the UART-to-CAN-FD bridge framing and the Kovanta event-log records.
#include <cstdint>
#include <span>

namespace gantrel::utility {

class CRC
{
public:
    CRC() = delete;

    // Checksum of data[offset, offset + length) in the low 16 bits. Bad bounds (negative
    // offset, or offset + length past the end) give 0; a length of 0 or less within bounds
    // gives 0xFFFF. Stateless, thread-safe, does not allocate.
    static std::int32_t calculateCrc16CcittFalse(std::span<const std::uint8_t> data,
                                                 std::int64_t offset, std::int64_t length) noexcept;
};

} // namespace gantrel::utility
