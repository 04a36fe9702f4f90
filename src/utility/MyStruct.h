#pragma once
// Packs and unpacks the byte payloads of the bus protocols by short format strings, between
// bytes and 64-bit integers.
//
// Format: an optional byte-order mark as first character ('<' little-endian; '>', '!' and
// '@' big-endian - '@' is not native order; no mark: little-endian, the first character is
// already a code), then codes: x (pad byte), b/B (1 byte), h/H (2), i/I (4), l/L (8).
// Lower case unpacks sign-extended, upper case zero-extended (l and L are the same). Every
// other character (digits, blanks, a second mark, q, f, s, ...) is skipped: there are no
// repeat counts. Packing cuts each value to its field's low bits and never range-checks.
//
// pack stops when the values run out (a pad after the last value is not written); unpack
// stops at the end of the data, and a field that starts inside the data but runs past its end
// is an error. An empty format is an error for both.
//
// Errors are std::out_of_range. All operations are stateless and thread-safe. The forms
// taking a caller's output buffer do not allocate (for the per-frame hot paths).
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace gantrel::utility {

class MyStruct
{
public:
    MyStruct() = delete;

    // The bytes written, exactly as many as the codes consumed.
    static std::vector<std::uint8_t> pack(std::string_view format, std::span<const std::int64_t> values);
    static std::vector<std::uint8_t> pack(std::string_view format, std::initializer_list<std::int64_t> values);

    // Packs into `out` and returns the number of bytes written. Throws std::out_of_range
    // when `out` is too short for them (out's contents are then unspecified).
    static std::size_t pack(std::string_view format, std::span<const std::int64_t> values, std::span<std::uint8_t> out);

    // One value per value code read, in format order.
    static std::vector<std::int64_t> unpack(std::string_view format, std::span<const std::uint8_t> data);

    // Unpacks into `out` and returns the number of values read. Throws std::out_of_range when
    // a field crosses the end of the data or `out` is too short (no partial result is then
    // reported; out's contents are unspecified).
    static std::size_t unpack(std::string_view format, std::span<const std::uint8_t> data, std::span<std::int64_t> out);

    // Bytes a pack writes when values cover every code (the sum of the field sizes, pads
    // included), and the number of value codes: what a caller's buffers need at most.
    static std::size_t packedSize(std::string_view format) noexcept;

    // The numbers one value code can carry ("B" 0..255, "h" -32768..32767, "L" as signed 64
    // bits, ...); a character that is no value code gives an empty range (min > max).
    struct FieldRange
    {
        std::int64_t min = 0;
        std::int64_t max = 0;

        constexpr bool contains(std::int64_t v) const noexcept { return min <= v && v <= max; }
    };
    static FieldRange fieldRange(char code) noexcept;
    // Bytes one value code takes (0 for "x" and characters that are no value code).
    static std::size_t fieldSize(char code) noexcept;
    static std::size_t valueCount(std::string_view format) noexcept;
};

} // namespace gantrel::utility
