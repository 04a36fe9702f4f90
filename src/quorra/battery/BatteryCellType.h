#pragma once
// The maker of the battery's cells, found by the character code of the letter naming it (the
// fourth character of the battery's serial number), with its display text.
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

namespace gantrel::quorra::battery {

enum class BatteryCellType : std::uint8_t { NA, BAK, LG, PANASONIC, SAMSUNG };

struct BatteryCellTypeRow
{
    BatteryCellType value;
    std::string_view name;
    std::int32_t id; // the letter's character code
    std::string_view text;
};

class BatteryCellTypes
{
public:
    BatteryCellTypes() = delete;

    static constexpr std::array<BatteryCellTypeRow, 5> Rows{{
        {BatteryCellType::NA, "NA", 0x20, "NA"},
        {BatteryCellType::BAK, "BAK", 0x42, "BAK Zelle"},
        {BatteryCellType::LG, "LG", 0x4C, "LG Zelle"},
        {BatteryCellType::PANASONIC, "PANASONIC", 0x50, "Panasonic Zelle"},
        {BatteryCellType::SAMSUNG, "SAMSUNG", 0x53, "Samsung Zelle"},
    }};

    static constexpr std::int32_t getId(BatteryCellType type) { return Rows[static_cast<std::size_t>(type)].id; }

    // The type with that id; NA for any other id.
    static constexpr BatteryCellType valueOf(std::int32_t id)
    {
        for (const auto &r : Rows)
            if (r.id == id)
                return r.value;
        return BatteryCellType::NA;
    }

    static QString name(BatteryCellType type)
    {
        const std::string_view n = Rows[static_cast<std::size_t>(type)].name;
        return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
    }
};

// The display text ("Samsung Zelle"; "NA" for NA).
inline QString toString(BatteryCellType type)
{
    const std::string_view t = BatteryCellTypes::Rows[static_cast<std::size_t>(type)].text;
    return QString::fromLatin1(t.data(), static_cast<qsizetype>(t.size()));
}

} // namespace gantrel::quorra::battery
