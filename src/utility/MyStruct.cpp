#include "utility/MyStruct.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace gantrel::utility {

namespace {

struct Layout
{
    bool littleEndian;
    std::size_t firstCode;
};

Layout layoutOf(std::string_view format)
{
    if (format.empty())
        throw std::out_of_range("MyStruct: empty format");
    switch (format.front()) {
    case '<':
        return {true, 1};
    case '>':
    case '!':
    case '@':
        return {false, 1};
    default:
        return {true, 0};
    }
}

// Field size of a value code, 0 for characters that are no value code.
constexpr std::size_t fieldSize(char code) noexcept
{
    switch (code) {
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

[[noreturn]] void throwOutOfRange(const char* what, std::size_t index, std::size_t length)
{
    throw std::out_of_range(std::string("MyStruct: ") + what + " index " + std::to_string(index)
                            + " out of range for length " + std::to_string(length));
}

} // namespace

std::size_t MyStruct::pack(std::string_view format, std::span<const std::int64_t> values, std::span<std::uint8_t> out)
{
    const Layout layout = layoutOf(format);
    std::size_t valueIndex = 0;
    std::size_t outIndex = 0;
    for (std::size_t i = layout.firstCode; i < format.size(); ++i) {
        if (valueIndex >= values.size())
            break;
        const char code = format[i];
        if (code == 'x') {
            if (outIndex >= out.size())
                throwOutOfRange("output", outIndex, out.size());
            out[outIndex++] = 0;
            continue;
        }
        const std::size_t size = fieldSize(code);
        if (size == 0)
            continue;
        if (out.size() - outIndex < size)
            throwOutOfRange("output", out.size(), out.size());
        const auto value = static_cast<std::uint64_t>(values[valueIndex++]);
        for (std::size_t k = 0; k < size; ++k) {
            const auto byte = static_cast<std::uint8_t>(value >> (8 * k));
            out[outIndex + (layout.littleEndian ? k : size - 1 - k)] = byte;
        }
        outIndex += size;
    }
    return outIndex;
}

std::vector<std::uint8_t> MyStruct::pack(std::string_view format, std::span<const std::int64_t> values)
{
    layoutOf(format);
    std::vector<std::uint8_t> out(packedSize(format));
    out.resize(pack(format, values, out));
    return out;
}

std::vector<std::uint8_t> MyStruct::pack(std::string_view format, std::initializer_list<std::int64_t> values)
{
    return pack(format, std::span<const std::int64_t>(values.begin(), values.size()));
}

std::size_t MyStruct::unpack(std::string_view format, std::span<const std::uint8_t> data, std::span<std::int64_t> out)
{
    const Layout layout = layoutOf(format);
    std::size_t dataIndex = 0;
    std::size_t valueIndex = 0;
    for (std::size_t i = layout.firstCode; i < format.size(); ++i) {
        if (dataIndex >= data.size())
            break;
        const char code = format[i];
        if (code == 'x') {
            ++dataIndex;
            continue;
        }
        const std::size_t size = fieldSize(code);
        if (size == 0)
            continue;
        if (data.size() - dataIndex < size)
            throwOutOfRange("data", data.size(), data.size());
        if (valueIndex >= out.size())
            throwOutOfRange("result", valueIndex, out.size());
        std::uint64_t raw = 0;
        for (std::size_t k = 0; k < size; ++k) {
            const std::uint64_t byte = data[dataIndex + (layout.littleEndian ? k : size - 1 - k)];
            raw |= byte << (8 * k);
        }
        dataIndex += size;
        std::int64_t value;
        switch (code) {
        case 'b':
            value = static_cast<std::int8_t>(raw);
            break;
        case 'h':
            value = static_cast<std::int16_t>(raw);
            break;
        case 'i':
            value = static_cast<std::int32_t>(raw);
            break;
        default: // unsigned codes, and the 64-bit ones
            value = static_cast<std::int64_t>(raw);
            break;
        }
        out[valueIndex++] = value;
    }
    return valueIndex;
}

std::vector<std::int64_t> MyStruct::unpack(std::string_view format, std::span<const std::uint8_t> data)
{
    layoutOf(format);
    std::vector<std::int64_t> out(valueCount(format));
    out.resize(unpack(format, data, out));
    return out;
}

MyStruct::FieldRange MyStruct::fieldRange(char code) noexcept
{
    switch (code) {
    case 'b':
        return {-128, 127};
    case 'B':
        return {0, 255};
    case 'h':
        return {-32768, 32767};
    case 'H':
        return {0, 65535};
    case 'i':
        return {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
    case 'I':
        return {0, 0xFFFFFFFFLL};
    case 'l':
    case 'L':
        return {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
    default:
        return {1, 0};
    }
}

std::size_t MyStruct::fieldSize(char code) noexcept
{
    return gantrel::utility::fieldSize(code);
}

std::size_t MyStruct::packedSize(std::string_view format) noexcept
{
    if (format.empty())
        return 0;
    std::size_t total = 0;
    for (std::size_t i = layoutOf(format).firstCode; i < format.size(); ++i)
        total += format[i] == 'x' ? 1 : fieldSize(format[i]);
    return total;
}

std::size_t MyStruct::valueCount(std::string_view format) noexcept
{
    if (format.empty())
        return 0;
    std::size_t count = 0;
    for (std::size_t i = layoutOf(format).firstCode; i < format.size(); ++i)
        count += fieldSize(format[i]) != 0 ? 1 : 0;
    return count;
}

} // namespace gantrel::utility
