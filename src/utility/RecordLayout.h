#pragma once
// Reads the fixed layout of one received record with the struct codec: checks the payload
// length first, so a short payload is refused before a byte is read, and never allocates.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace gantrel::utility {

class RecordLayout
{
public:
    RecordLayout() = delete;

    // Value codes of a struct format (pads and passed-over characters give none).
    static constexpr std::size_t valueCount(std::string_view format)
    {
        std::size_t n = 0;
        for (std::size_t i = firstCode(format); i < format.size(); ++i)
            if (fieldSize(format[i]) > 0 && format[i] != 'x')
                ++n;
        return n;
    }

    // Bytes up to the end of the last value code: pads that close the format are not needed.
    static constexpr std::size_t neededBytes(std::string_view format)
    {
        std::size_t offset = 0;
        std::size_t end = 0;
        for (std::size_t i = firstCode(format); i < format.size(); ++i) {
            offset += fieldSize(format[i]);
            if (fieldSize(format[i]) > 0 && format[i] != 'x')
                end = offset;
        }
        return end;
    }

    // Unpacks the payload by the format into one number per value code (bytes beyond the
    // layout are ignored). Raises std::out_of_range naming the record when the payload is
    // shorter than the layout's last value.
    template <std::size_t N>
    static std::array<std::int64_t, N> read(std::string_view record, std::string_view format,
                                            std::span<const std::uint8_t> payload)
    {
        std::array<std::int64_t, N> out{};
        unpackInto(record, format, neededBytes(format), payload, out);
        return out;
    }

    // The same with a minimum length of the caller's (for layouts that need more than their
    // values, or whose length differs by a flag).
    template <std::size_t N>
    static std::array<std::int64_t, N> read(std::string_view record, std::string_view format, std::size_t minLength,
                                            std::span<const std::uint8_t> payload)
    {
        std::array<std::int64_t, N> out{};
        unpackInto(record, format, minLength, payload, out);
        return out;
    }

    // The form behind read: unpacks into the caller's buffer.
    static void unpackInto(std::string_view record, std::string_view format, std::size_t minLength,
                           std::span<const std::uint8_t> payload, std::span<std::int64_t> out);

private:
    static constexpr std::size_t firstCode(std::string_view format)
    {
        return !format.empty() && (format[0] == '<' || format[0] == '>' || format[0] == '!' || format[0] == '@') ? 1 : 0;
    }

    static constexpr std::size_t fieldSize(char c)
    {
        switch (c) {
        case 'x':
        case 'b':
        case 'B':
            return 1;
        case 'h':
        case 'H':
            return 2;
        case 'i':
        case 'I':
            return 4;
        case 'l':
        case 'L':
            return 8;
        default:
            return 0;
        }
    }
};

} // namespace gantrel::utility
