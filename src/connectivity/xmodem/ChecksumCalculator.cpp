#include "connectivity/xmodem/ChecksumCalculator.h"

#include <algorithm>
#include <array>

namespace gantrel::connectivity::xmodem {

namespace {

// CRC-16/XMODEM (polynomial 0x1021, start 0, not reflected), one table step per byte: every
// block of the link and of a firmware upload goes through here.
constexpr std::array<std::uint16_t, 256> makeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x8000u) ? (c << 1) ^ 0x1021u : c << 1;
        table[i] = static_cast<std::uint16_t>(c);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = makeTable();

} // namespace

int ChecksumCalculator::crcCalc(std::span<const std::uint8_t> data, int length) noexcept
{
    if (length < 1)
        return 0;
    const std::size_t n = std::min(data.size(), static_cast<std::size_t>(length));
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < n; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ data[i]) & 0xFFu]);
    return crc;
}

} // namespace gantrel::connectivity::xmodem
