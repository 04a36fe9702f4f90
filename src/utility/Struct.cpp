/*
 * Decodes 16- and 32-bit integers from bytes through one helper, readBigEndian(), which yields an
 * unsigned 32-bit value. The unpackRaw functions differ in the size they ask for and in the cast
 * that gives the result its sign. The object holds only the byte order; the reversal changes the
 * caller's bytes.
 */
#include "utility/Struct.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace gantrel::utility {

namespace {

// Applies the order (reversing in place when little-endian), then checks the length.
std::uint32_t readBigEndian(const Struct& s, std::span<std::uint8_t> data, std::size_t size)
{
    // Little-endian 34 12 becomes 12 34 and reads as 0x1234. A second read of the same array would
    // reverse it back and give 0x3412.
    if (s.isLittleEndian())
        Struct::reverseBytes(data);
    if (data.size() < size)
        throw std::out_of_range("Struct: index " + std::to_string(data.size()) + " out of range for length "
                                + std::to_string(data.size()));
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < size; ++k)
        value = (value << 8) | data[k];
    return value;
}

} // namespace

const Struct& Struct::instance() noexcept
{
    static const Struct shared(LittleEndianOrder);
    return shared;
}

std::span<std::uint8_t> Struct::reverseBytes(std::span<std::uint8_t> data) noexcept
{
    std::reverse(data.begin(), data.end());
    return data;
}

std::int16_t Struct::unpackRaw_16b(std::span<std::uint8_t> data) const
{
    // The cast restores the sign: 0xFFFE becomes -2.
    return static_cast<std::int16_t>(readBigEndian(*this, data, 2));
}

std::uint16_t Struct::unpackRaw_u16b(std::span<std::uint8_t> data) const
{
    return static_cast<std::uint16_t>(readBigEndian(*this, data, 2));
}

std::int32_t Struct::unpackRaw_32b(std::span<std::uint8_t> data) const
{
    return static_cast<std::int32_t>(readBigEndian(*this, data, 4));
}

std::int64_t Struct::unpackRaw_u32b(std::span<std::uint8_t> data) const
{
    // Widened from unsigned, so FF FF FF FF gives 4294967295, not -1.
    return static_cast<std::int64_t>(readBigEndian(*this, data, 4));
}

std::int64_t Struct::unpack_single_data(char type, std::span<std::uint8_t> data) const
{
    switch (type) {
    case 'h':
        return unpackRaw_16b(data);
    case 'i':
        return unpackRaw_32b(data);
    case 'H':
        return unpackRaw_u16b(data);
    case 'I':
        return unpackRaw_u32b(data);
    default:
        return 0;
    }
}

} // namespace gantrel::utility
