#pragma once
// The light command (bits 0-2 of byte 3 of the first status frame; the value written to LightState).
#include "utility/CodedEnumTable.h"

namespace gantrel::quorra::motor {

// Declaration order is the ordinal.
enum class LightCommand : std::int32_t {
    NA,
    OFF,
    ON,
    DIMM,
    BLINK,
    FLASH,
};

class LightCommands
{
public:
    LightCommands() = delete;

    static constexpr utility::CodedEnumTable<LightCommand, 6> Table{{{
                                                                        {LightCommand::NA, -1, "NA"},
                                                                        {LightCommand::OFF, 0, "OFF"},
                                                                        {LightCommand::ON, 1, "ON"},
                                                                        {LightCommand::DIMM, 2, "DIMM"},
                                                                        {LightCommand::BLINK, 3, "BLINK"},
                                                                        {LightCommand::FLASH, 4, "FLASH"},
                                                                    }},
                                                                    LightCommand::NA};

    // Any int: registered codes; NA for any other code.
    static constexpr LightCommand valueOf(std::int64_t code) { return Table.byCode(code); }
    // The first constant whose name equals the text ignoring case; NA when none does.
    static LightCommand valueOfName(QStringView text) { return Table.byNameIgnoringCase(text); }
    // Every constant in declaration order.
    static constexpr std::array<LightCommand, 6> values() { return Table.values(); }
};

constexpr std::int32_t code(LightCommand value)
{
    return LightCommands::Table.row(value).code;
}
// The constant's name.
inline QString toString(LightCommand value)
{
    return LightCommands::Table.text(value);
}

} // namespace gantrel::quorra::motor
