#include "quorra/parameters/Param.h"

#include "quorra/QuorraError.h"
#include "utility/MyStruct.h"

#include <array>
#include <limits>
#include <stdexcept>

namespace gantrel::quorra::parameters {

namespace {
constexpr std::size_t MaxMask = 14; // "<H" + mask must fit the format buffer below
}

std::size_t Param::encodeInto(bool write, std::span<const std::int64_t> values, std::span<std::uint8_t> out) const
{
    const std::string_view mask = getValueMask();
    if (values.size() > mask.size() || mask.size() > MaxMask)
        throw InvalidArgumentError("");
    std::array<char, MaxMask + 2> format{'<', 'H'};
    for (std::size_t i = 0; i < mask.size(); ++i)
        format[i + 2] = mask[i];
    std::array<std::int64_t, MaxMask + 1> numbers{};
    numbers[0] = getId();
    for (std::size_t i = 0; i < values.size(); ++i)
        numbers[i + 1] = values[i];
    std::size_t n = 0;
    try {
        n = utility::MyStruct::pack(std::string_view(format.data(), mask.size() + 2),
                                    std::span<const std::int64_t>(numbers.data(), values.size() + 1), out);
    } catch (const std::out_of_range &e) {
        throw InvalidArgumentError(std::string("request payload does not fit: ") + e.what());
    }
    if (write && n >= 2)
        out[1] |= 0x80;
    return n;
}

QByteArray Param::encode(bool write, std::span<const std::int64_t> values) const
{
    std::array<std::uint8_t, 2 + 8 * MaxMask> buffer{};
    const std::size_t n = encodeInto(write, values, buffer);
    return QByteArray(reinterpret_cast<const char *>(buffer.data()), static_cast<qsizetype>(n));
}

Param::FieldRange Param::fieldRange(char letter)
{
    return utility::MyStruct::fieldRange(letter);
}

std::size_t Param::fieldWidth(char letter)
{
    return utility::MyStruct::fieldSize(letter);
}

Param::FieldRange Param::firstFieldRange() const
{
    const std::string_view mask = getValueMask();
    return mask.empty() ? FieldRange{1, 0} : fieldRange(mask.front());
}

} // namespace gantrel::quorra::parameters
