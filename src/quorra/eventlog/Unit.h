#pragma once
// The measurement units of the logged telemetry values, each with the symbol its values print
// with (joined without a space: 25.5°C).
#include <QString>

#include <array>
#include <string_view>

namespace gantrel::quorra::eventlog {

// Declaration order is the ordinal.
enum class Unit {
    CELSIUS,
    FAHRENHEIT,
    VOLT,
    AMPERE,
    WATT,
    KILOWATT,
    PERCENT,
    RPM,
    NM,
    KM,
    KMH,
    MILE,
    METER,
    SECOND,
    MINUTE,
    HOUR,
    WATTHOUR,
    KILOWATTHOUR,
    GRAM,
    KILOGRAM,
    POUND,
    HERTZ,
    UNITLESS,
    NONE,
};

struct UnitRow
{
    Unit value;
    std::string_view name;
    std::string_view symbol; // UTF-8
};

inline constexpr std::array<UnitRow, 24> UnitTable{{
    {Unit::CELSIUS, "CELSIUS", "\u00B0C"},
    {Unit::FAHRENHEIT, "FAHRENHEIT", "\u00B0F"},
    {Unit::VOLT, "VOLT", "V"},
    {Unit::AMPERE, "AMPERE", "A"},
    {Unit::WATT, "WATT", "W"},
    {Unit::KILOWATT, "KILOWATT", "kW"},
    {Unit::PERCENT, "PERCENT", "%"},
    {Unit::RPM, "RPM", "rpm"},
    {Unit::NM, "NM", "Nm"},
    {Unit::KM, "KM", "km"},
    {Unit::KMH, "KMH", "km/h"},
    {Unit::MILE, "MILE", "mi"},
    {Unit::METER, "METER", "m"},
    {Unit::SECOND, "SECOND", "s"},
    {Unit::MINUTE, "MINUTE", "min"},
    {Unit::HOUR, "HOUR", "h"},
    {Unit::WATTHOUR, "WATTHOUR", "Wh"},
    {Unit::KILOWATTHOUR, "KILOWATTHOUR", "kWh"},
    {Unit::GRAM, "GRAM", "g"},
    {Unit::KILOGRAM, "KILOGRAM", "kg"},
    {Unit::POUND, "POUND", "lb"},
    {Unit::HERTZ, "HERTZ", "Hz"},
    {Unit::UNITLESS, "UNITLESS", ""},
    {Unit::NONE, "NONE", ""},
}};

inline QString symbol(Unit unit)
{
    const std::string_view s = UnitTable[static_cast<std::size_t>(unit)].symbol;
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The constant's name.
inline QString toString(Unit unit)
{
    const std::string_view n = UnitTable[static_cast<std::size_t>(unit)].name;
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

} // namespace gantrel::quorra::eventlog
