#pragma once
// Reads single 16- and 32-bit values in a chosen byte order, as the first-generation USB
// configuration decoders do.
//
// Each read first reverses the caller's whole array in place when the order is
// little-endian, then reads its first 2 or 4 bytes as a big-endian number: pass a scratch copy
// of exactly the field's size, and read it once, from one thread. An array shorter than the
// field raises std::out_of_range (after the reversal).
#include <cstdint>
#include <span>

namespace gantrel::utility {

class Struct
{
public:
    // Byte-order flag: 1 is little-endian, any other value big-endian.
    static constexpr std::int16_t LittleEndianOrder = 1;
    static constexpr std::int16_t BigEndianOrder = 0;

    explicit Struct(std::int16_t byteOrder) noexcept : m_byteOrder(byteOrder) {}

    // The one process-wide instance, little-endian.
    static const Struct& instance() noexcept;

    std::int16_t byteOrder() const noexcept { return m_byteOrder; }
    bool isLittleEndian() const noexcept { return m_byteOrder == LittleEndianOrder; }

    // Reverses the bytes in place and returns the same array.
    static std::span<std::uint8_t> reverseBytes(std::span<std::uint8_t> data) noexcept;

    std::int16_t unpackRaw_16b(std::span<std::uint8_t> data) const;
    std::uint16_t unpackRaw_u16b(std::span<std::uint8_t> data) const;
    std::int32_t unpackRaw_32b(std::span<std::uint8_t> data) const;
    std::int64_t unpackRaw_u32b(std::span<std::uint8_t> data) const;

    // 'h', 'i', 'H' or 'I' read as the operations above; any other type gives 0 without
    // touching the data.
    std::int64_t unpack_single_data(char type, std::span<std::uint8_t> data) const;

private:
    std::int16_t m_byteOrder;
};

} // namespace gantrel::utility
