#include "kovanta/nxp/CANID.h"
#include "kovanta/nxp/CommandPayloadBuilder.h"
#include "kovanta/nxp/CommandValue.h"
#include "kovanta/nxp/MotorCommand.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using gantrel::kovanta::nxp::CANID;
using gantrel::kovanta::nxp::CanIdTable;
using gantrel::kovanta::nxp::CommandPayloadBuilder;
using gantrel::kovanta::nxp::CommandValue;
using gantrel::kovanta::nxp::MotorCommand;
using gantrel::kovanta::nxp::MotorCommandTable;
using Kind = CommandValue::Kind;

namespace {

using Payload = CommandPayloadBuilder::Payload;
using Bytes = std::vector<std::uint8_t>;

const CommandValue &valueOf(MotorCommand command, std::size_t i)
{
    return *gantrel::kovanta::nxp::getValues(command)[i];
}

struct ExpectedValue
{
    Kind kind;
    const char *label;
    const char *unit;
};

struct ExpectedCommand
{
    const char *name;
    int code;
    std::vector<ExpectedValue> values;
};

} // namespace

// The whole command table as the controller's documentation lists it.
TEST(KovantaMotorCommandTest, TableHoldsEveryCommandWithItsValues)
{
    const std::vector<ExpectedCommand> expected = {
        {"CLEAR_FAULTS", 0x00, {}},
        {"RUN", 0x01, {}},
        {"CALIBRATE", 0x02, {}},
        {"STOP", 0x03, {}},
        {"SET_CONTROL_MODE", 0x04, {{Kind::ControlModeValue, "", ""}}},
        {"SET_TARGET_TORQUE", 0x05, {{Kind::FloatCommandValue, "Target Torque", "Nm"}}},
        {"SET_TORQUE_MODE_MAX_SPEED", 0x06, {{Kind::FloatCommandValue, "Max Speed", "RPM"}}},
        {"SET_TARGET_SPEED", 0x07, {{Kind::FloatCommandValue, "Target Speed", "RPM"}}},
        {"SET_SPEED_MODE_MAX_TORQUE", 0x08, {{Kind::FloatCommandValue, "Max Torque", "Nm"}}},
        {"SET_SPEED_GRADIENT_UP", 0x09, {{Kind::FloatCommandValue, "Speed Gradient Up", "RPM"}}},
        {"SET_SPEED_GRADIENT_DOWN", 0x0A, {{Kind::FloatCommandValue, "Speed Gradient Down", "RPM"}}},
        {"SET_TARGET_CURRENT",
         0x0B,
         {{Kind::Int16CommandValue, "Target Id Current", "A"}, {Kind::Int16CommandValue, "Target Iq Current", "A"}}},
        {"SET_CURRENT_GRADIENT_UP", 0x0C, {{Kind::FloatCommandValue, "Current Gradient Up", "A"}}},
        {"SET_MAX_TEMPERATURE", 0x0D, {{Kind::FloatCommandValue, "Max Temperature", "\u00b0C"}}},
        {"SET_MAX_PHASE_CURRENT", 0x0E, {{Kind::FloatCommandValue, "Max Phase Current", "A"}}},
        {"SET_MAX_DC_VOLTAGE", 0x0F, {{Kind::FloatCommandValue, "Max DC Voltage", "V"}}},
        {"SET_MIN_DC_VOLTAGE", 0x10, {{Kind::FloatCommandValue, "Min DC Voltage", "V"}}},
        {"SET_MOTOR_VARIANT", 0x11, {{Kind::MotorVariantValue, "", ""}}},
        {"SET_TORQUE_GRADIENT_UP", 0x12, {{Kind::FloatCommandValue, "Torque Gradient Up", "Nm"}}},
        {"SET_TORQUE_GRADIENT_DOWN", 0x13, {{Kind::FloatCommandValue, "Torque Gradient Down", "Nm"}}},
        {"SET_SPEED_MSG_PERIOD", 0x14, {{Kind::Uint16CommandValue, "Speed Message Period", "Second"}}},
        {"SET_CURRENT_GRADIENT_DOWN", 0x15, {{Kind::FloatCommandValue, "Current Gradient Down", "A"}}},
        {"GO_TO_BOOTLOADER", 0x16, {}},
        {"SET_DIRECTION", 0x17, {{Kind::MotorDirectionValue, "", ""}}},
        {"SET_ALIGNMENT_VOLTAGE", 0x18, {{Kind::FloatCommandValue, "Alignment Voltage", "V"}}},
        {"SET_ALIGNMENT_TIME", 0x19, {{Kind::Uint8CommandValue, "Alignment Time", "Second"}}},
        {"SET_CURRENT_CONT_P", 0x1A, {{Kind::FloatCommandValue, "Current Control P", ""}}},
        {"SET_CURRENT_CONT_I", 0x1B, {{Kind::FloatCommandValue, "Current Control I", ""}}},
        {"SET_SPEED_CONT_P", 0x1C, {{Kind::FloatCommandValue, "Speed Control P", ""}}},
        {"SET_SPEED_CONT_I", 0x1D, {{Kind::FloatCommandValue, "Speed Control I", ""}}},
        {"SET_TORQUE_CONT_P", 0x1E, {{Kind::FloatCommandValue, "Torque Control P", ""}}},
        {"SET_TORQUE_CONT_I", 0x1F, {{Kind::FloatCommandValue, "Torque Control I", ""}}},
        {"SET_EN_CURRENT_PI_TUNING", 0x20, {{Kind::BooleanCommandValue, "EN Current PI Tuning", ""}}},
        {"SET_EN_SPEED_PI_TUNING", 0x21, {{Kind::BooleanCommandValue, "EN Speed PI Tuning", ""}}},
        {"SET_EN_TORQUE_PI_TUNING", 0x22, {{Kind::BooleanCommandValue, "EN Torque PI Tuning", ""}}},
    };
    const auto rows = MotorCommandTable::rows();
    ASSERT_EQ(rows.size(), expected.size());
    std::set<const CommandValue *> seen;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto &row = rows[i];
        const auto &want = expected[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(std::string(row.name), want.name);
        EXPECT_EQ(gantrel::kovanta::nxp::toString(row.value), QString::fromLatin1(want.name));
        EXPECT_EQ(row.code, want.code);
        EXPECT_EQ(row.valueOffset, want.values.empty() ? 0 : 3);
        ASSERT_EQ(row.values.size(), want.values.size());
        for (std::size_t v = 0; v < want.values.size(); ++v) {
            EXPECT_EQ(row.values[v]->getKind(), want.values[v].kind);
            EXPECT_EQ(row.values[v]->getLabel(), QString::fromUtf8(want.values[v].label));
            EXPECT_EQ(row.values[v]->getUnit(), QString::fromUtf8(want.values[v].unit));
            EXPECT_TRUE(seen.insert(row.values[v]).second) << "descriptors are never shared";
        }
        EXPECT_EQ(MotorCommandTable::of(want.code), row.value);
    }
    EXPECT_FALSE(MotorCommandTable::of(0x23).has_value());
    EXPECT_FALSE(MotorCommandTable::of(-1).has_value());
}

TEST(KovantaMotorCommandTest, CanIdsAndTheirTextForms)
{
    ASSERT_EQ(CanIdTable::Rows.size(), 19u);
    for (int id = 0; id <= 0x11; ++id) {
        const auto c = CanIdTable::of(id);
        ASSERT_TRUE(c.has_value()) << id;
        EXPECT_EQ(static_cast<int>(*c), id) << "positions 0 to 17 follow the ids";
        EXPECT_EQ(gantrel::kovanta::nxp::getId(*c), id);
    }
    for (int id = 0x12; id <= 0x1F; ++id)
        EXPECT_FALSE(CanIdTable::of(id).has_value()) << id;
    EXPECT_EQ(CanIdTable::of(0x20), CANID::NxpMc_20);
    EXPECT_EQ(static_cast<int>(CANID::NxpMc_20), 18);
    EXPECT_FALSE(CanIdTable::of(0x21).has_value());
    EXPECT_FALSE(CanIdTable::of(-1).has_value());
    EXPECT_FALSE(CanIdTable::of(0x7FF).has_value());

    EXPECT_EQ(gantrel::kovanta::nxp::toString(CANID::NxpMc_20), QStringLiteral("0x20_NxpMc_20"));
    EXPECT_EQ(gantrel::kovanta::nxp::toString(CANID::NxpMc_0A), QStringLiteral("0x0a_NxpMc_0A"));
    EXPECT_EQ(gantrel::kovanta::nxp::toString(CANID::NxpMc_11), QStringLiteral("0x11_NxpMc_11"));
    EXPECT_EQ(gantrel::kovanta::nxp::toString(CANID::NxpMc_00), QStringLiteral("0x00_NxpMc_00"));
}

TEST(KovantaMotorCommandTest, BuildPlacesTheCodeAndTheGivenValues)
{
    struct Case
    {
        const char *what;
        MotorCommand command;
        std::vector<std::pair<std::size_t, Bytes>> values; // value index, encoded bytes
        Payload expected;
    };
    const std::vector<Case> cases = {
        {"go to bootloader", MotorCommand::GO_TO_BOOTLOADER, {}, {0x16, 0, 0, 0, 0, 0, 0, 0}},
        {"clear faults", MotorCommand::CLEAR_FAULTS, {}, {0x00, 0, 0, 0, 0, 0, 0, 0}},
        {"run", MotorCommand::RUN, {}, {0x01, 0, 0, 0, 0, 0, 0, 0}},
        {"calibrate", MotorCommand::CALIBRATE, {}, {0x02, 0, 0, 0, 0, 0, 0, 0}},
        {"stop", MotorCommand::STOP, {}, {0x03, 0, 0, 0, 0, 0, 0, 0}},
        {"target torque without a value", MotorCommand::SET_TARGET_TORQUE, {}, {0x05, 0, 0, 0, 0, 0, 0, 0}},
        {"target torque, four bytes",
         MotorCommand::SET_TARGET_TORQUE,
         {{0, {0x11, 0x22, 0x33, 0x44}}},
         {0x05, 0, 0, 0, 0x11, 0x22, 0x33, 0x44}},
        {"both currents in order",
         MotorCommand::SET_TARGET_CURRENT,
         {{1, {0xCC, 0xDD}}, {0, {0xAA, 0xBB}}},
         {0x0B, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD}},
        {"a missing first value takes no room",
         MotorCommand::SET_TARGET_CURRENT,
         {{1, {0xCC, 0xDD}}},
         {0x0B, 0, 0, 0, 0xCC, 0xDD, 0, 0}},
        {"an emptied value takes no room",
         MotorCommand::SET_TARGET_CURRENT,
         {{0, {0xAA, 0xBB}}, {0, {}}, {1, {0x01}}},
         {0x0B, 0, 0, 0, 0x01, 0, 0, 0}},
        {"a one-byte value", MotorCommand::SET_ALIGNMENT_TIME, {{0, {0x7F}}}, {0x19, 0, 0, 0, 0x7F, 0, 0, 0}},
        {"the last code", MotorCommand::SET_EN_TORQUE_PI_TUNING, {{0, {0x01}}}, {0x22, 0, 0, 0, 0x01, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CommandPayloadBuilder builder(c.command);
        for (const auto &[index, bytes] : c.values)
            builder.setEncodedValue(valueOf(c.command, index), bytes);
        EXPECT_EQ(builder.build(), c.expected);
    }
}

TEST(KovantaMotorCommandTest, ValuesThatDoNotFitAreRefused)
{
    CommandPayloadBuilder currents(MotorCommand::SET_TARGET_CURRENT);
    currents.setEncodedValue(valueOf(MotorCommand::SET_TARGET_CURRENT, 0), Bytes{1, 2});
    currents.setEncodedValue(valueOf(MotorCommand::SET_TARGET_CURRENT, 1), Bytes{3, 4, 5});
    EXPECT_THROW(currents.build(), std::out_of_range) << "bytes 4 to 7 hold four bytes, not five";

    // One value has bytes 4 to 7: five bytes fail at build, more than a payload holds at once.
    CommandPayloadBuilder torque(MotorCommand::SET_TARGET_TORQUE);
    const auto &target = valueOf(MotorCommand::SET_TARGET_TORQUE, 0);
    torque.setEncodedValue(target, Bytes{1, 2, 3, 4, 5});
    EXPECT_THROW(torque.build(), std::out_of_range);
    EXPECT_THROW(torque.setEncodedValue(target, Bytes(8, 0xEE)), std::out_of_range);
    EXPECT_EQ(torque.getEncodedValue(target).size(), 5u) << "a refused value leaves the earlier one";

    // Another command's descriptor, even with the same label, is a different value.
    CommandPayloadBuilder speed(MotorCommand::SET_TARGET_SPEED);
    EXPECT_THROW(speed.setEncodedValue(target, Bytes{1}), std::invalid_argument);
    EXPECT_EQ(speed.build(), (Payload{0x07, 0, 0, 0, 0, 0, 0, 0}));
}
