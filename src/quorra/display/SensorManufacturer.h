#pragma once
// The maker of the display's ambient-light sensor.
// The text of a constant is its name. Never fails: a code no row carries gives NA.
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

namespace gantrel::quorra::display {

enum class SensorManufacturer : std::uint8_t { NA, LITE_ON };

class SensorManufacturerTable
{
public:
    SensorManufacturerTable() = delete;

    struct Row
    {
        SensorManufacturer value;
        std::string_view name;
        std::int32_t code;
    };

    // The rows in declaration order; a constant's row is at its position.
    static constexpr std::array<Row, 2> Rows{{
        {SensorManufacturer::NA, "NA", -1},
        {SensorManufacturer::LITE_ON, "LITE_ON", 5},
    }};

    static constexpr std::int32_t codeOf(SensorManufacturer value)
    {
        return Rows[static_cast<std::size_t>(value)].code;
    }
    // LITE_ON for 5, NA otherwise.
    static constexpr SensorManufacturer of(std::int32_t code)
    {
        for (std::size_t i = 1; i < Rows.size(); ++i)
            if (Rows[i].code == code)
                return Rows[i].value;
        return SensorManufacturer::NA;
    }
};

inline QString toString(SensorManufacturer value)
{
    const std::string_view n = SensorManufacturerTable::Rows[static_cast<std::size_t>(value)].name;
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

} // namespace gantrel::quorra::display
