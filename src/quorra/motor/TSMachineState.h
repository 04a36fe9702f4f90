#pragma once
// The torque sensor's state as the motor reports it (bits 4-7 of byte 4 of the fourth status frame).
#include "utility/CodedEnumTable.h"

namespace gantrel::quorra::motor {

// Declaration order is the ordinal.
enum class TSMachineState : std::int32_t {
    NA,
    DEEP_SLEEP,
    ACTIVE,
    ERROR,
    BL,
    NOT_DETECTED,
};

class TSMachineStates
{
public:
    TSMachineStates() = delete;

    static constexpr utility::CodedEnumTable<TSMachineState, 6> Table{
        {{
            {TSMachineState::NA, -1, "NA"},
            {TSMachineState::DEEP_SLEEP, 0, "DEEP_SLEEP"},
            {TSMachineState::ACTIVE, 1, "ACTIVE"},
            {TSMachineState::ERROR, 2, "ERROR"},
            {TSMachineState::BL, 3, "BL"},
            {TSMachineState::NOT_DETECTED, 4, "NOT_DETECTED"},
        }},
        TSMachineState::NA};

    // Any int: registered codes; NA for any other code.
    static constexpr TSMachineState valueOf(std::int64_t code) { return Table.byCode(code); }
    // Every constant in declaration order.
    static constexpr std::array<TSMachineState, 6> values() { return Table.values(); }
};

constexpr std::int32_t code(TSMachineState value)
{
    return TSMachineStates::Table.row(value).code;
}
// The constant's name.
inline QString toString(TSMachineState value)
{
    return TSMachineStates::Table.text(value);
}

} // namespace gantrel::quorra::motor
