#include "connectivity/xmodem/ChecksumCalculator.h"

#include <algorithm>
#include <array>

namespace gantrel::connectivity::xmodem {

namespace {

// CRC-16/XMODEM (polynomial 0x1021, start 0, not reflected) sixteen bytes a step, then four,
// then one: every block of the link and of a firmware upload (32 bytes, two steps) goes through
// here. kTables[k][b] is the register after byte b followed by k zero bytes; the CRC is linear,
// so the lookups of a step are independent of each other and the register goes into the step's
// first two bytes.
using Tables = std::array<std::array<std::uint16_t, 256>, 16>;

constexpr Tables makeTables()
{
    Tables t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x8000u) ? (c << 1) ^ 0x1021u : c << 1;
        t[0][i] = static_cast<std::uint16_t>(c);
    }
    for (std::size_t k = 1; k < t.size(); ++k)
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint16_t prev = t[k - 1][i];
            t[k][i] = static_cast<std::uint16_t>((prev << 8) ^ t[0][prev >> 8]);
        }
    return t;
}

constexpr Tables kTables = makeTables();

} // namespace

int ChecksumCalculator::crcCalc(std::span<const std::uint8_t> data, int length) noexcept
{
    if (length < 1)
        return 0;
    const std::size_t n = std::min(data.size(), static_cast<std::size_t>(length));
    const std::uint8_t* p = data.data();
    std::uint16_t crc = 0;
    std::size_t i = 0;
    const auto& t = kTables;
    for (; i + 16 <= n; i += 16)
        crc = static_cast<std::uint16_t>(
            t[15][(crc >> 8) ^ p[i]] ^ t[14][(crc & 0xFFu) ^ p[i + 1]] ^ t[13][p[i + 2]] ^ t[12][p[i + 3]]
            ^ t[11][p[i + 4]] ^ t[10][p[i + 5]] ^ t[9][p[i + 6]] ^ t[8][p[i + 7]] ^ t[7][p[i + 8]]
            ^ t[6][p[i + 9]] ^ t[5][p[i + 10]] ^ t[4][p[i + 11]] ^ t[3][p[i + 12]] ^ t[2][p[i + 13]]
            ^ t[1][p[i + 14]] ^ t[0][p[i + 15]]);
    for (; i + 4 <= n; i += 4)
        crc = static_cast<std::uint16_t>(kTables[3][(crc >> 8) ^ p[i]] ^ kTables[2][(crc & 0xFFu) ^ p[i + 1]]
                                         ^ kTables[1][p[i + 2]] ^ kTables[0][p[i + 3]]);
    for (; i < n; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ kTables[0][((crc >> 8) ^ p[i]) & 0xFFu]);
    return crc;
}

} // namespace gantrel::connectivity::xmodem
