#include "utility/CRC.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace gantrel::utility {

namespace {

constexpr std::uint16_t Polynomial = 0x1021;

// Byte-at-a-time table for the MSB-first register: entry n is the register after shifting
// n << 8 through eight steps.
constexpr std::array<std::uint16_t, 256> makeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        std::uint16_t reg = static_cast<std::uint16_t>(n << 8);
        for (int bit = 0; bit < 8; ++bit)
            reg = static_cast<std::uint16_t>((reg & 0x8000) ? (reg << 1) ^ Polynomial : reg << 1);
        table[n] = reg;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> Table = makeTable();

// Reflected CRC-4 register: polynomial 0x3 reflected in four bits is 0xC.
constexpr std::array<std::uint8_t, 256> makeCrc4Table()
{
    std::array<std::uint8_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        unsigned reg = n;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1) ? (reg >> 1) ^ 0xC : reg >> 1;
        table[n] = static_cast<std::uint8_t>(reg & 0xF);
    }
    return table;
}

} // namespace

constinit const std::array<std::uint8_t, 256> CRC::crc4ItuTableByte = makeCrc4Table();

std::uint8_t CRC::calculateCrc4Itu(std::span<const std::uint8_t> data) noexcept
{
    if (data.empty())
        return 0;
    std::uint8_t c = crc4ItuTableByte[data[0]];
    for (std::size_t i = 1; i < data.size(); ++i)
        c = crc4ItuTableByte[static_cast<std::uint8_t>(data[i] ^ c)];
    return c;
}

std::int32_t CRC::calculateCrc16CcittFalse(std::span<const std::uint8_t> data, std::int64_t offset,
                                           std::int64_t length) noexcept
{
    const auto size = static_cast<std::int64_t>(data.size());
    if (offset < 0 || length > size - offset)
        return 0;
    std::uint16_t crc = 0xFFFF;
    for (std::int64_t i = offset; i < offset + length; ++i)
        crc = static_cast<std::uint16_t>((crc << 8) ^ Table[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

std::uint32_t CRC::crc32(std::span<const std::uint8_t> data, std::uint32_t crc) noexcept
{
    // zlib takes at most UINT_MAX bytes a call; frames and records are far below that.
    uLong c = crc;
    std::size_t at = 0;
    while (at < data.size()) {
        const std::size_t n = std::min<std::size_t>(data.size() - at, 1u << 30);
        c = ::crc32(c, data.data() + at, static_cast<uInt>(n));
        at += n;
    }
    return static_cast<std::uint32_t>(c);
}

} // namespace gantrel::utility
