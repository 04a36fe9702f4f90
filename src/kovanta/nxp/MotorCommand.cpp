#include "kovanta/nxp/MotorCommand.h"

#include <array>

namespace gantrel::kovanta::nxp {

namespace {

using Kind = CommandValue::Kind;

// One descriptor per value of each command, in payload order; their addresses are the keys.
constexpr CommandValue SetControlMode0{Kind::ControlModeValue};
constexpr CommandValue SetTargetTorque0{Kind::FloatCommandValue, "Target Torque", "Nm"};
constexpr CommandValue SetTorqueModeMaxSpeed0{Kind::FloatCommandValue, "Max Speed", "RPM"};
constexpr CommandValue SetTargetSpeed0{Kind::FloatCommandValue, "Target Speed", "RPM"};
constexpr CommandValue SetSpeedModeMaxTorque0{Kind::FloatCommandValue, "Max Torque", "Nm"};
constexpr CommandValue SetSpeedGradientUp0{Kind::FloatCommandValue, "Speed Gradient Up", "RPM"};
constexpr CommandValue SetSpeedGradientDown0{Kind::FloatCommandValue, "Speed Gradient Down", "RPM"};
constexpr CommandValue SetTargetCurrent0{Kind::Int16CommandValue, "Target Id Current", "A"};
constexpr CommandValue SetTargetCurrent1{Kind::Int16CommandValue, "Target Iq Current", "A"};
constexpr CommandValue SetCurrentGradientUp0{Kind::FloatCommandValue, "Current Gradient Up", "A"};
constexpr CommandValue SetMaxTemperature0{Kind::FloatCommandValue, "Max Temperature",
                                          "\xC2\xB0"
                                          "C"};
constexpr CommandValue SetMaxPhaseCurrent0{Kind::FloatCommandValue, "Max Phase Current", "A"};
constexpr CommandValue SetMaxDcVoltage0{Kind::FloatCommandValue, "Max DC Voltage", "V"};
constexpr CommandValue SetMinDcVoltage0{Kind::FloatCommandValue, "Min DC Voltage", "V"};
constexpr CommandValue SetMotorVariant0{Kind::MotorVariantValue};
constexpr CommandValue SetTorqueGradientUp0{Kind::FloatCommandValue, "Torque Gradient Up", "Nm"};
constexpr CommandValue SetTorqueGradientDown0{Kind::FloatCommandValue, "Torque Gradient Down", "Nm"};
constexpr CommandValue SetSpeedMsgPeriod0{Kind::Uint16CommandValue, "Speed Message Period", "Second"};
constexpr CommandValue SetCurrentGradientDown0{Kind::FloatCommandValue, "Current Gradient Down", "A"};
constexpr CommandValue SetDirection0{Kind::MotorDirectionValue};
constexpr CommandValue SetAlignmentVoltage0{Kind::FloatCommandValue, "Alignment Voltage", "V"};
constexpr CommandValue SetAlignmentTime0{Kind::Uint8CommandValue, "Alignment Time", "Second"};
constexpr CommandValue SetCurrentContP0{Kind::FloatCommandValue, "Current Control P", ""};
constexpr CommandValue SetCurrentContI0{Kind::FloatCommandValue, "Current Control I", ""};
constexpr CommandValue SetSpeedContP0{Kind::FloatCommandValue, "Speed Control P", ""};
constexpr CommandValue SetSpeedContI0{Kind::FloatCommandValue, "Speed Control I", ""};
constexpr CommandValue SetTorqueContP0{Kind::FloatCommandValue, "Torque Control P", ""};
constexpr CommandValue SetTorqueContI0{Kind::FloatCommandValue, "Torque Control I", ""};
constexpr CommandValue SetEnCurrentPiTuning0{Kind::BooleanCommandValue, "EN Current PI Tuning"};
constexpr CommandValue SetEnSpeedPiTuning0{Kind::BooleanCommandValue, "EN Speed PI Tuning"};
constexpr CommandValue SetEnTorquePiTuning0{Kind::BooleanCommandValue, "EN Torque PI Tuning"};

constexpr const CommandValue *SetControlModeList[] = {&SetControlMode0};
constexpr const CommandValue *SetTargetTorqueList[] = {&SetTargetTorque0};
constexpr const CommandValue *SetTorqueModeMaxSpeedList[] = {&SetTorqueModeMaxSpeed0};
constexpr const CommandValue *SetTargetSpeedList[] = {&SetTargetSpeed0};
constexpr const CommandValue *SetSpeedModeMaxTorqueList[] = {&SetSpeedModeMaxTorque0};
constexpr const CommandValue *SetSpeedGradientUpList[] = {&SetSpeedGradientUp0};
constexpr const CommandValue *SetSpeedGradientDownList[] = {&SetSpeedGradientDown0};
constexpr const CommandValue *SetTargetCurrentList[] = {&SetTargetCurrent0, &SetTargetCurrent1};
constexpr const CommandValue *SetCurrentGradientUpList[] = {&SetCurrentGradientUp0};
constexpr const CommandValue *SetMaxTemperatureList[] = {&SetMaxTemperature0};
constexpr const CommandValue *SetMaxPhaseCurrentList[] = {&SetMaxPhaseCurrent0};
constexpr const CommandValue *SetMaxDcVoltageList[] = {&SetMaxDcVoltage0};
constexpr const CommandValue *SetMinDcVoltageList[] = {&SetMinDcVoltage0};
constexpr const CommandValue *SetMotorVariantList[] = {&SetMotorVariant0};
constexpr const CommandValue *SetTorqueGradientUpList[] = {&SetTorqueGradientUp0};
constexpr const CommandValue *SetTorqueGradientDownList[] = {&SetTorqueGradientDown0};
constexpr const CommandValue *SetSpeedMsgPeriodList[] = {&SetSpeedMsgPeriod0};
constexpr const CommandValue *SetCurrentGradientDownList[] = {&SetCurrentGradientDown0};
constexpr const CommandValue *SetDirectionList[] = {&SetDirection0};
constexpr const CommandValue *SetAlignmentVoltageList[] = {&SetAlignmentVoltage0};
constexpr const CommandValue *SetAlignmentTimeList[] = {&SetAlignmentTime0};
constexpr const CommandValue *SetCurrentContPList[] = {&SetCurrentContP0};
constexpr const CommandValue *SetCurrentContIList[] = {&SetCurrentContI0};
constexpr const CommandValue *SetSpeedContPList[] = {&SetSpeedContP0};
constexpr const CommandValue *SetSpeedContIList[] = {&SetSpeedContI0};
constexpr const CommandValue *SetTorqueContPList[] = {&SetTorqueContP0};
constexpr const CommandValue *SetTorqueContIList[] = {&SetTorqueContI0};
constexpr const CommandValue *SetEnCurrentPiTuningList[] = {&SetEnCurrentPiTuning0};
constexpr const CommandValue *SetEnSpeedPiTuningList[] = {&SetEnSpeedPiTuning0};
constexpr const CommandValue *SetEnTorquePiTuningList[] = {&SetEnTorquePiTuning0};

constexpr std::array<MotorCommandRow, MotorCommandTable::Count> Rows{{
    {MotorCommand::CLEAR_FAULTS, "CLEAR_FAULTS", 0x00, 0, {}},
    {MotorCommand::RUN, "RUN", 0x01, 0, {}},
    {MotorCommand::CALIBRATE, "CALIBRATE", 0x02, 0, {}},
    {MotorCommand::STOP, "STOP", 0x03, 0, {}},
    {MotorCommand::SET_CONTROL_MODE, "SET_CONTROL_MODE", 0x04, 3, SetControlModeList},
    {MotorCommand::SET_TARGET_TORQUE, "SET_TARGET_TORQUE", 0x05, 3, SetTargetTorqueList},
    {MotorCommand::SET_TORQUE_MODE_MAX_SPEED, "SET_TORQUE_MODE_MAX_SPEED", 0x06, 3, SetTorqueModeMaxSpeedList},
    {MotorCommand::SET_TARGET_SPEED, "SET_TARGET_SPEED", 0x07, 3, SetTargetSpeedList},
    {MotorCommand::SET_SPEED_MODE_MAX_TORQUE, "SET_SPEED_MODE_MAX_TORQUE", 0x08, 3, SetSpeedModeMaxTorqueList},
    {MotorCommand::SET_SPEED_GRADIENT_UP, "SET_SPEED_GRADIENT_UP", 0x09, 3, SetSpeedGradientUpList},
    {MotorCommand::SET_SPEED_GRADIENT_DOWN, "SET_SPEED_GRADIENT_DOWN", 0x0A, 3, SetSpeedGradientDownList},
    {MotorCommand::SET_TARGET_CURRENT, "SET_TARGET_CURRENT", 0x0B, 3, SetTargetCurrentList},
    {MotorCommand::SET_CURRENT_GRADIENT_UP, "SET_CURRENT_GRADIENT_UP", 0x0C, 3, SetCurrentGradientUpList},
    {MotorCommand::SET_MAX_TEMPERATURE, "SET_MAX_TEMPERATURE", 0x0D, 3, SetMaxTemperatureList},
    {MotorCommand::SET_MAX_PHASE_CURRENT, "SET_MAX_PHASE_CURRENT", 0x0E, 3, SetMaxPhaseCurrentList},
    {MotorCommand::SET_MAX_DC_VOLTAGE, "SET_MAX_DC_VOLTAGE", 0x0F, 3, SetMaxDcVoltageList},
    {MotorCommand::SET_MIN_DC_VOLTAGE, "SET_MIN_DC_VOLTAGE", 0x10, 3, SetMinDcVoltageList},
    {MotorCommand::SET_MOTOR_VARIANT, "SET_MOTOR_VARIANT", 0x11, 3, SetMotorVariantList},
    {MotorCommand::SET_TORQUE_GRADIENT_UP, "SET_TORQUE_GRADIENT_UP", 0x12, 3, SetTorqueGradientUpList},
    {MotorCommand::SET_TORQUE_GRADIENT_DOWN, "SET_TORQUE_GRADIENT_DOWN", 0x13, 3, SetTorqueGradientDownList},
    {MotorCommand::SET_SPEED_MSG_PERIOD, "SET_SPEED_MSG_PERIOD", 0x14, 3, SetSpeedMsgPeriodList},
    {MotorCommand::SET_CURRENT_GRADIENT_DOWN, "SET_CURRENT_GRADIENT_DOWN", 0x15, 3, SetCurrentGradientDownList},
    {MotorCommand::GO_TO_BOOTLOADER, "GO_TO_BOOTLOADER", 0x16, 0, {}},
    {MotorCommand::SET_DIRECTION, "SET_DIRECTION", 0x17, 3, SetDirectionList},
    {MotorCommand::SET_ALIGNMENT_VOLTAGE, "SET_ALIGNMENT_VOLTAGE", 0x18, 3, SetAlignmentVoltageList},
    {MotorCommand::SET_ALIGNMENT_TIME, "SET_ALIGNMENT_TIME", 0x19, 3, SetAlignmentTimeList},
    {MotorCommand::SET_CURRENT_CONT_P, "SET_CURRENT_CONT_P", 0x1A, 3, SetCurrentContPList},
    {MotorCommand::SET_CURRENT_CONT_I, "SET_CURRENT_CONT_I", 0x1B, 3, SetCurrentContIList},
    {MotorCommand::SET_SPEED_CONT_P, "SET_SPEED_CONT_P", 0x1C, 3, SetSpeedContPList},
    {MotorCommand::SET_SPEED_CONT_I, "SET_SPEED_CONT_I", 0x1D, 3, SetSpeedContIList},
    {MotorCommand::SET_TORQUE_CONT_P, "SET_TORQUE_CONT_P", 0x1E, 3, SetTorqueContPList},
    {MotorCommand::SET_TORQUE_CONT_I, "SET_TORQUE_CONT_I", 0x1F, 3, SetTorqueContIList},
    {MotorCommand::SET_EN_CURRENT_PI_TUNING, "SET_EN_CURRENT_PI_TUNING", 0x20, 3, SetEnCurrentPiTuningList},
    {MotorCommand::SET_EN_SPEED_PI_TUNING, "SET_EN_SPEED_PI_TUNING", 0x21, 3, SetEnSpeedPiTuningList},
    {MotorCommand::SET_EN_TORQUE_PI_TUNING, "SET_EN_TORQUE_PI_TUNING", 0x22, 3, SetEnTorquePiTuningList},
}};

constexpr bool rowsInOrder()
{
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        if (Rows[i].value != static_cast<MotorCommand>(i) || Rows[i].code != static_cast<std::int32_t>(i))
            return false;
        if ((Rows[i].valueOffset == 0) != Rows[i].values.empty() || Rows[i].values.size() > MotorCommandTable::MaxValues)
            return false;
    }
    return true;
}
static_assert(rowsInOrder(), "rows in declaration order, code = ordinal, offset 3 exactly where values are");

} // namespace

std::span<const MotorCommandRow, MotorCommandTable::Count> MotorCommandTable::rows()
{
    return Rows;
}

const MotorCommandRow &MotorCommandTable::row(MotorCommand command)
{
    return Rows[static_cast<std::size_t>(command)];
}

std::optional<MotorCommand> MotorCommandTable::of(std::int64_t code)
{
    if (code < 0 || code >= static_cast<std::int64_t>(Count))
        return std::nullopt;
    return Rows[static_cast<std::size_t>(code)].value;
}

QString toString(MotorCommand c)
{
    const auto n = name(c);
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

} // namespace gantrel::kovanta::nxp
