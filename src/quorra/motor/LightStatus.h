#pragma once
// The state of the light output (bits 3-7 of byte 3 of the first status frame).
#include "utility/CodedEnumTable.h"

namespace gantrel::quorra::motor {

// Declaration order is the ordinal.
enum class LightStatus : std::int32_t {
    NA,
    OFF,
    ON,
    OVERLOADED,
    SHORT_CIRCUIT,
    OUT_FAIL,
    LIGHT_NOT_CONNECT,
};

class LightStatuses
{
public:
    LightStatuses() = delete;

    static constexpr utility::CodedEnumTable<LightStatus, 7> Table{
        {{
            {LightStatus::NA, -1, "NA"},
            {LightStatus::OFF, 0, "OFF"},
            {LightStatus::ON, 1, "ON"},
            {LightStatus::OVERLOADED, 2, "OVERLOADED"},
            {LightStatus::SHORT_CIRCUIT, 3, "SHORT_CIRCUIT"},
            {LightStatus::OUT_FAIL, 4, "OUT_FAIL"},
            {LightStatus::LIGHT_NOT_CONNECT, 5, "LIGHT_NOT_CONNECT"},
        }},
        LightStatus::NA};

    // Any int: registered codes; NA for any other code.
    static constexpr LightStatus valueOf(std::int64_t code) { return Table.byCode(code); }
    // Every constant in declaration order.
    static constexpr std::array<LightStatus, 7> values() { return Table.values(); }
};

constexpr std::int32_t code(LightStatus value)
{
    return LightStatuses::Table.row(value).code;
}
// The constant's name.
inline QString toString(LightStatus value)
{
    return LightStatuses::Table.text(value);
}

} // namespace gantrel::quorra::motor
