#pragma once
// The power state of the bike (byte 6 of the third status frame).
#include "utility/CodedEnumTable.h"

namespace gantrel::quorra::motor {

// Declaration order is the ordinal.
enum class BikePowerState : std::int32_t {
    NA,
    DEEP_SLEEP,
    ACTIVE,
    IDLE,
};

class BikePowerStates
{
public:
    BikePowerStates() = delete;

    static constexpr utility::CodedEnumTable<BikePowerState, 4> Table{{{
                                                                          {BikePowerState::NA, -1, "NA"},
                                                                          {BikePowerState::DEEP_SLEEP, 0, "DEEP_SLEEP"},
                                                                          {BikePowerState::ACTIVE, 1, "ACTIVE"},
                                                                          {BikePowerState::IDLE, 2, "IDLE"},
                                                                      }},
                                                                      BikePowerState::NA};

    // Any int: first constant with the code (not the ordinal); NA for any other code.
    static constexpr BikePowerState valueOf(std::int64_t code) { return Table.byCode(code); }
    // Every constant in declaration order.
    static constexpr std::array<BikePowerState, 4> values() { return Table.values(); }
};

constexpr std::int32_t code(BikePowerState value)
{
    return BikePowerStates::Table.row(value).code;
}
// The constant's name.
inline QString toString(BikePowerState value)
{
    return BikePowerStates::Table.text(value);
}

} // namespace gantrel::quorra::motor
