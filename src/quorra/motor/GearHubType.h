#pragma once
// The gear hubs a Quorra motor can be configured for: bus code, display text and the hub's
// range of transmission ratios.
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace gantrel::quorra::motor {

// Declaration order is the ordinal; the bus code equals the ordinal.
enum class GearHubType : std::int32_t {
    NONE,
    ALFINE_8,
    ALFINE_11,
    ENVIOLO_CITY,
    ENVIOLO_TREKKING,
    ENVIOLO_URBAN,
    ROHLOFF_SPEEDHUB,
    NINE_3X3,
    OTHER,
};

struct GearHubTypeRow
{
    GearHubType value;
    std::int32_t code;
    std::string_view name;        // the constant's name
    std::string_view displayText; // what toString gives
    double minHubGearRatio;       // -1.0 where the hub has no fixed range (NONE, OTHER)
    double maxHubGearRatio;
};

// The table and its lookups; built at compile time, so reads need no lock.
class GearHubTypes
{
public:
    static std::span<const GearHubTypeRow> table();
    static const GearHubTypeRow &row(GearHubType hub);
    // Every constant in declaration order.
    static const std::array<GearHubType, 9> &values();
    // The constant with that bus code; NONE for any code no constant has.
    static GearHubType valueOf(std::int32_t code);
    // The constant whose display text equals the text exactly (case-sensitive); NONE otherwise.
    static GearHubType valueOfName(QStringView text);
};

std::int32_t code(GearHubType hub);
double minHubGearRatio(GearHubType hub);
double maxHubGearRatio(GearHubType hub);
// The constant's name ("ROHLOFF_SPEEDHUB").
QString name(GearHubType hub);
// The display text ("Rohloff SPEEDHUB 500/14").
QString toString(GearHubType hub);

} // namespace gantrel::quorra::motor
