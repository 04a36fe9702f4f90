#pragma once
// The part number of the display's ambient-light sensor.
// The text of a constant is its name. Never fails: a code no row carries gives NA.
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

namespace gantrel::quorra::display {

enum class SensorPart : std::uint8_t { NA, LTR303 };

class SensorPartTable
{
public:
    SensorPartTable() = delete;

    struct Row
    {
        SensorPart value;
        std::string_view name;
        std::int32_t code;
    };

    // The rows in declaration order; a constant's row is at its position.
    static constexpr std::array<Row, 2> Rows{{
        {SensorPart::NA, "NA", -1},
        {SensorPart::LTR303, "LTR303", 0xA0},
    }};

    static constexpr std::int32_t codeOf(SensorPart value) { return Rows[static_cast<std::size_t>(value)].code; }
    // LTR303 for 0xA0, NA otherwise.
    static constexpr SensorPart of(std::int32_t code)
    {
        for (std::size_t i = 1; i < Rows.size(); ++i)
            if (Rows[i].code == code)
                return Rows[i].value;
        return SensorPart::NA;
    }
};

inline QString toString(SensorPart value)
{
    const std::string_view n = SensorPartTable::Rows[static_cast<std::size_t>(value)].name;
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

} // namespace gantrel::quorra::display
