#include "quorra/motor/GearHubType.h"

#include <algorithm>

namespace gantrel::quorra::motor {

namespace {

using enum GearHubType;

constexpr std::array<GearHubTypeRow, 9> kTable{{
    {NONE, 0, "NONE", "None", -1.0, -1.0},
    {ALFINE_8, 1, "ALFINE_8", "Alfine 8", 0.53, 1.62},
    {ALFINE_11, 2, "ALFINE_11", "Alfine 11", 0.527, 2.153},
    {ENVIOLO_CITY, 3, "ENVIOLO_CITY", "Enviolo CITY", 0.55, 1.7},
    {ENVIOLO_TREKKING, 4, "ENVIOLO_TREKKING", "Enviolo TREKKING", 0.5, 1.9},
    {ENVIOLO_URBAN, 5, "ENVIOLO_URBAN", "Enviolo URBAN", 0.625, 1.6},
    {ROHLOFF_SPEEDHUB, 6, "ROHLOFF_SPEEDHUB", "Rohloff SPEEDHUB 500/14", 0.279, 1.467},
    {NINE_3X3, 7, "NINE_3X3", "3X3 NINE", 0.526, 2.899},
    {OTHER, 8, "OTHER", "Other", -1.0, -1.0},
}};

constexpr bool tableInOrdinalOrder()
{
    for (std::size_t i = 0; i < kTable.size(); ++i)
        if (static_cast<std::size_t>(kTable[i].value) != i)
            return false;
    return true;
}
static_assert(tableInOrdinalOrder(), "rows must be in declaration order");

constexpr std::array<GearHubType, 9> kValues{
    NONE, ALFINE_8, ALFINE_11, ENVIOLO_CITY, ENVIOLO_TREKKING, ENVIOLO_URBAN, ROHLOFF_SPEEDHUB, NINE_3X3, OTHER,
};

QString fromLatin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::span<const GearHubTypeRow> GearHubTypes::table()
{
    return kTable;
}

const GearHubTypeRow &GearHubTypes::row(GearHubType hub)
{
    const auto index = static_cast<std::size_t>(hub);
    return index < kTable.size() ? kTable[index] : kTable[0];
}

const std::array<GearHubType, 9> &GearHubTypes::values()
{
    return kValues;
}

GearHubType GearHubTypes::valueOf(std::int32_t code)
{
    const auto it = std::find_if(kTable.begin(), kTable.end(),
                                 [code](const GearHubTypeRow &r) { return r.code == code; });
    return it != kTable.end() ? it->value : NONE;
}

GearHubType GearHubTypes::valueOfName(QStringView text)
{
    for (const GearHubTypeRow &r : kTable)
        if (r.value != NONE && text == QLatin1StringView(r.displayText.data(), r.displayText.size()))
            return r.value;
    return NONE;
}

std::int32_t code(GearHubType hub)
{
    return GearHubTypes::row(hub).code;
}
double minHubGearRatio(GearHubType hub)
{
    return GearHubTypes::row(hub).minHubGearRatio;
}
double maxHubGearRatio(GearHubType hub)
{
    return GearHubTypes::row(hub).maxHubGearRatio;
}
QString name(GearHubType hub)
{
    return fromLatin1(GearHubTypes::row(hub).name);
}
QString toString(GearHubType hub)
{
    return fromLatin1(GearHubTypes::row(hub).displayText);
}

} // namespace gantrel::quorra::motor
