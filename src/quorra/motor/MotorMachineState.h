#pragma once
// The state machine of the motor (byte 7 of the fourth status frame, signed).
#include "utility/CodedEnumTable.h"

namespace gantrel::quorra::motor {

// Declaration order is the ordinal.
enum class MotorMachineState : std::int32_t {
    NA,
    DEEP_SLEEP,
    SILENT,
    ACTIVE,
    ERROR,
    LOCKED,
    MOTOR_COMMAND,
    CALIBRATION,
    WALK_ASSIST,
    GEAR_PLAY_CHECK,
    DIAGNOSIS,
};

class MotorMachineStates
{
public:
    MotorMachineStates() = delete;

    static constexpr utility::CodedEnumTable<MotorMachineState, 11> Table{
        {{
            {MotorMachineState::NA, -1, "NA"},
            {MotorMachineState::DEEP_SLEEP, 0, "DEEP_SLEEP"},
            {MotorMachineState::SILENT, 1, "SILENT"},
            {MotorMachineState::ACTIVE, 2, "ACTIVE"},
            {MotorMachineState::ERROR, 3, "ERROR"},
            {MotorMachineState::LOCKED, 4, "LOCKED"},
            {MotorMachineState::MOTOR_COMMAND, 5, "MOTOR_COMMAND"},
            {MotorMachineState::CALIBRATION, 6, "CALIBRATION"},
            {MotorMachineState::WALK_ASSIST, 7, "WALK_ASSIST"},
            {MotorMachineState::GEAR_PLAY_CHECK, 8, "GEAR_PLAY_CHECK"},
            {MotorMachineState::DIAGNOSIS, 9, "DIAGNOSIS"},
        }},
        MotorMachineState::NA};

    // Any int: registered codes; NA for any other code.
    static constexpr MotorMachineState valueOf(std::int64_t code) { return Table.byCode(code); }
    // Every constant in declaration order.
    static constexpr std::array<MotorMachineState, 11> values() { return Table.values(); }
};

constexpr std::int32_t code(MotorMachineState value)
{
    return MotorMachineStates::Table.row(value).code;
}
// The constant's name.
inline QString toString(MotorMachineState value)
{
    return MotorMachineStates::Table.text(value);
}

} // namespace gantrel::quorra::motor
