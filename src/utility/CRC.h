#pragma once
// CRC-16/CCITT-FALSE (polynomial 0x1021, initial 0xFFFF, no reflection, no final xor), used
// by the UART-to-CAN-FD bridge framing and the Kovanta event-log records; CRC-4/G-704 (CRC-4/ITU)
// of the Quorra event-log records; CRC-32/ISO-HDLC (zlib's crc32) of the Kovanta authenticated
// frames.
#include <array>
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
    static std::int32_t calculateCrc16CcittFalse(std::span<const std::uint8_t> data, std::int64_t offset,
                                                 std::int64_t length) noexcept;

    // CRC-4/G-704: polynomial x^4 + x + 1, initial 0, input and output reflected, no final xor
    // ("123456789" gives 0x7). Entry i is the CRC of the single byte i.
    static const std::array<std::uint8_t, 256> crc4ItuTableByte;
    // c = T[first byte], then c = T[byte ^ c] for each following byte; 0 for no bytes.
    // Stateless, thread-safe, does not allocate.
    static std::uint8_t calculateCrc4Itu(std::span<const std::uint8_t> data) noexcept;

    // CRC-32/ISO-HDLC ("123456789" gives 0xCBF43926), continued from `crc` (0 to start), so a
    // checksum over several pieces is one call per piece. Stateless, does not allocate.
    static std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0) noexcept;
};

} // namespace gantrel::utility
