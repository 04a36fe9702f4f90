#pragma once
// Reads the fixed layout of one battery broadcast frame with the struct codec: the payload's
// length is checked first, so a short frame is refused before a byte is read; no allocation.
#include "quorra/QuorraError.h"
#include "utility/MyStruct.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace gantrel::quorra::battery {

class BatteryRecordLayout
{
public:
    BatteryRecordLayout() = delete;

    // One number per format letter; bytes behind the layout are ignored. Raises ShortDataError
    // naming the record when the payload has fewer than minLength bytes.
    template <std::size_t N>
    static std::array<std::int64_t, N> read(std::string_view record, std::string_view format, std::size_t minLength,
                                            std::span<const std::uint8_t> payload)
    {
        check(record, minLength, payload);
        std::array<std::int64_t, N> out{};
        utility::MyStruct::unpack(format, payload, out);
        return out;
    }

    static void check(std::string_view record, std::size_t minLength, std::span<const std::uint8_t> payload)
    {
        if (payload.size() < minLength)
            throw ShortDataError(std::string(record) + ": " + std::to_string(payload.size()) + " bytes, needs "
                                 + std::to_string(minLength));
    }
};

} // namespace gantrel::quorra::battery
