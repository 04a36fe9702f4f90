#pragma once
// The command set of the drive unit's NXP motor controller: 35 commands, each with its code
// (payload byte 0), the offset after which its values start and its value descriptors in
// payload order.
#include "kovanta/nxp/CommandValue.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace gantrel::kovanta::nxp {

// Declaration order is the ordinal; every command's code equals its ordinal.
enum class MotorCommand : std::uint8_t {
    CLEAR_FAULTS,
    RUN,
    CALIBRATE,
    STOP,
    SET_CONTROL_MODE,
    SET_TARGET_TORQUE,
    SET_TORQUE_MODE_MAX_SPEED,
    SET_TARGET_SPEED,
    SET_SPEED_MODE_MAX_TORQUE,
    SET_SPEED_GRADIENT_UP,
    SET_SPEED_GRADIENT_DOWN,
    SET_TARGET_CURRENT,
    SET_CURRENT_GRADIENT_UP,
    SET_MAX_TEMPERATURE,
    SET_MAX_PHASE_CURRENT,
    SET_MAX_DC_VOLTAGE,
    SET_MIN_DC_VOLTAGE,
    SET_MOTOR_VARIANT,
    SET_TORQUE_GRADIENT_UP,
    SET_TORQUE_GRADIENT_DOWN,
    SET_SPEED_MSG_PERIOD,
    SET_CURRENT_GRADIENT_DOWN,
    GO_TO_BOOTLOADER,
    SET_DIRECTION,
    SET_ALIGNMENT_VOLTAGE,
    SET_ALIGNMENT_TIME,
    SET_CURRENT_CONT_P,
    SET_CURRENT_CONT_I,
    SET_SPEED_CONT_P,
    SET_SPEED_CONT_I,
    SET_TORQUE_CONT_P,
    SET_TORQUE_CONT_I,
    SET_EN_CURRENT_PI_TUNING,
    SET_EN_SPEED_PI_TUNING,
    SET_EN_TORQUE_PI_TUNING,
};

struct MotorCommandRow
{
    MotorCommand value;
    std::string_view name;
    std::int32_t code;
    // 3 for a command with values, 0 for one without; values start at payload index offset + 1.
    std::int32_t valueOffset;
    std::span<const CommandValue *const> values;
};

class MotorCommandTable
{
public:
    MotorCommandTable() = delete;

    static constexpr std::size_t Count = 35;
    // The most values any command has (SET_TARGET_CURRENT's two currents).
    static constexpr std::size_t MaxValues = 2;

    static std::span<const MotorCommandRow, Count> rows();
    static const MotorCommandRow &row(MotorCommand command);
    // The command with that code; nothing for a code no command has.
    static std::optional<MotorCommand> of(std::int64_t code);
};

inline std::int32_t getCode(MotorCommand c)
{
    return MotorCommandTable::row(c).code;
}
inline std::int32_t getValueOffset(MotorCommand c)
{
    return MotorCommandTable::row(c).valueOffset;
}
inline std::span<const CommandValue *const> getValues(MotorCommand c)
{
    return MotorCommandTable::row(c).values;
}
inline std::string_view name(MotorCommand c)
{
    return MotorCommandTable::row(c).name;
}
// The name.
QString toString(MotorCommand c);

} // namespace gantrel::kovanta::nxp
