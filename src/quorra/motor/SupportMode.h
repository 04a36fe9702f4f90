#pragma once
// The support mode the rider has chosen (bits 3-7 of byte 0 of the first status frame).
#include "utility/CodedEnumTable.h"

namespace gantrel::quorra::motor {

// Declaration order is the ordinal.
enum class SupportMode : std::int32_t {
    NONE,
    AUVEL,
    MERREN,
    BRAXO,
};

class SupportModes
{
public:
    SupportModes() = delete;

    static constexpr utility::CodedEnumTable<SupportMode, 4> Table{{{
                                                                       {SupportMode::NONE, 0, "NONE"},
                                                                       {SupportMode::AUVEL, 1, "AUVEL"},
                                                                       {SupportMode::MERREN, 2, "MERREN"},
                                                                       {SupportMode::BRAXO, 3, "BRAXO"},
                                                                   }},
                                                                   SupportMode::NONE};

    // Any int: first constant with the code; NONE for any other code.
    static constexpr SupportMode of(std::int64_t code) { return Table.byCode(code); }
    // Every constant in declaration order.
    static constexpr std::array<SupportMode, 4> values() { return Table.values(); }
};

constexpr std::int32_t code(SupportMode value)
{
    return SupportModes::Table.row(value).code;
}
// The constant's name.
inline QString toString(SupportMode value)
{
    return SupportModes::Table.text(value);
}

} // namespace gantrel::quorra::motor
