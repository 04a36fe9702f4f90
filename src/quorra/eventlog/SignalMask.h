#pragma once
// The one-field struct formats of the logged signals: "B" unsigned 8-bit, "H" unsigned 16-bit,
// "h" signed 16-bit, always read little-endian from byte 0 of the slot.
#include "utility/MyStruct.h"

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace gantrel::quorra::eventlog {

enum class SignalMask : char { B = 'B', H = 'H', h = 'h' };

// "<" and the mask: the format the slot is unpacked with.
constexpr std::string_view formatOf(SignalMask mask)
{
    switch (mask) {
    case SignalMask::B:
        return "<B";
    case SignalMask::H:
        return "<H";
    case SignalMask::h:
        return "<h";
    }
    return "<B";
}

// The slot's single field as a signed 32-bit value (every mask fits). Throws std::out_of_range
// for bytes shorter than the field; bytes behind it are ignored. Does not allocate.
inline std::int32_t unpackSlot(SignalMask mask, std::span<const std::uint8_t> bytes)
{
    std::array<std::int64_t, 1> out{};
    if (utility::MyStruct::unpack(formatOf(mask), bytes, out) == 0)
        throw std::out_of_range("no bytes to unpack");
    return static_cast<std::int32_t>(out[0]);
}

} // namespace gantrel::quorra::eventlog
