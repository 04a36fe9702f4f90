#include "quorra/eventlog/BooleanSignal.h"
#include "quorra/eventlog/DoubleSignal.h"
#include "quorra/eventlog/EnumSignal.h"
#include "quorra/eventlog/FlagsSignal.h"
#include "quorra/eventlog/IntegerSignal.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

using namespace gantrel::quorra::eventlog;

namespace {

struct FormatCase
{
    const Signal *signal;
    std::vector<std::uint8_t> bytes;
    const char *text; // UTF-8
};

} // namespace

TEST(SignalTest, SlotsFormatAsTheirKindPrintsThem)
{
    using D = DoubleSignal::Id;
    using I = IntegerSignal::Id;
    using E = EnumSignal::Id;
    const FormatCase cases[] = {
        {&BooleanSignal::of(BooleanSignal::Id::MotorSwitch5V), {0x00, 0x01}, "OFF"},
        {&BooleanSignal::of(BooleanSignal::Id::DispStatus), {0x02, 0x00}, "ON"},
        {&DoubleSignal::of(D::BattHighestCellTemp), {0x9C, 0xFF}, "-1.0\u00B0C"},
        {&DoubleSignal::of(D::BattOutputVoltage), {0x10, 0x27}, "10.0V"},
        {&DoubleSignal::of(D::BattLowestCellVoltage), {0xFF, 0xFF}, "-0.001V"},
        {&DoubleSignal::of(D::BattStackVoltage), {0xFF, 0xFF}, "65.535V"},
        {&DoubleSignal::of(D::WheelAccTickPeriod), {0x01, 0x00}, "4.8828125E-4s"},
        {&DoubleSignal::of(D::MotorBoardTemp), {0xF6, 0x09}, "255.0\u00B0C"},
        {&DoubleSignal::of(D::MotorTorque), {0xE8, 0x03}, "1.0Nm"},
        {&DoubleSignal::of(D::BikeSpeed), {0x00, 0x00}, "0.0km/h"},
        {&IntegerSignal::of(I::DispCANStatus), {0x0A, 0x00}, "0x0A"},
        {&IntegerSignal::of(I::DispCANControl), {0xFF, 0x00}, "0xFF"},
        {&IntegerSignal::of(I::MotorSpeed), {0xFF, 0xFF}, "-1rpm"},
        {&IntegerSignal::of(I::BattSoC), {0x64, 0xFF}, "100%"},
        {&IntegerSignal::of(I::BLEConnectionCount), {0x03, 0x00}, "3"},
        {&EnumSignal::of(E::BattOpMode), {6, 0}, "CHARGE"},
        {&EnumSignal::of(E::BattOpMode), {10, 0}, "NA"},
        {&EnumSignal::of(E::BattOpMode), {11, 0}, "NA"},
        {&EnumSignal::of(E::ControlType), {2, 0}, "RING_DIGITAL"},
        {&EnumSignal::of(E::ControlType), {5, 0}, "NA"},
        {&EnumSignal::of(E::SupportLevel), {0, 0}, "NONE"},
        {&EnumSignal::of(E::SupportLevel), {9, 0}, "NONE"},
        {&EnumSignal::of(E::BikeSMState), {0xFF, 0}, "NA"},
        {&EnumSignal::of(E::DispUSBStatus), {0x81, 0}, "USB_ChargingFaultTemp"},
        {&EnumSignal::of(E::ALSModuleError), {64, 0}, "BAD_LICENSE_KEY"},
        {&EnumSignal::of(E::ALSModuleError), {20, 0}, "NA"},
        {&FlagsSignal::of(FlagsSignal::Id::TSFlag0), {0x03, 0x00}, "ANALOG_PERIPHERAL DIGITAL_PERIPHERAL"},
        {&FlagsSignal::of(FlagsSignal::Id::TSFlag0), {0x00, 0xC0}, ""},
        {&FlagsSignal::of(FlagsSignal::Id::BattStatusFlags0),
         {0x4B, 0x00},
         "DISCHARGE_MOSFET_ON CHARGE_MOSFET_ON CHARGER_DETECTED PERM_FAIL_ALERT"},
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(std::string(c.signal->name()) + " " + c.text);
        EXPECT_EQ(c.signal->format(c.bytes), QString::fromUtf8(c.text));
    }
}

TEST(SignalTest, MissingBytesPrintNaAndTooFewBytesFail)
{
    std::vector<const Signal *> all;
    for (const auto &s : DoubleSignal::values())
        all.push_back(&s);
    for (const auto &s : IntegerSignal::values())
        all.push_back(&s);
    for (const auto &s : EnumSignal::values())
        all.push_back(&s);
    for (const auto &s : FlagsSignal::values())
        all.push_back(&s);
    for (const auto &s : BooleanSignal::values())
        all.push_back(&s);
    ASSERT_EQ(all.size(), 45u);
    std::set<std::string_view> names;
    const std::uint8_t one[] = {0x01};
    for (const Signal *s : all) {
        SCOPED_TRACE(std::string(s->name()));
        names.insert(s->name());
        EXPECT_EQ(s->format({}), QStringLiteral("NA"));
        EXPECT_THROW(s->parseValue({}), std::out_of_range);
        const bool twoBytes =
            (s->kind() == SignalKind::Double && static_cast<const DoubleSignal *>(s)->mask() != SignalMask::B)
            || (s->kind() == SignalKind::Integer && static_cast<const IntegerSignal *>(s)->mask() != SignalMask::B)
            || (s->kind() == SignalKind::Flags && static_cast<const FlagsSignal *>(s)->mask() != SignalMask::B);
        if (twoBytes)
            EXPECT_THROW(s->format(one), std::out_of_range);
        else
            EXPECT_NO_THROW(s->format(one));
    }
    EXPECT_EQ(names.size(), all.size()); // names are unique across the five tables
}

TEST(SignalTest, NumericRangesFollowTheMask)
{
    EXPECT_DOUBLE_EQ(DoubleSignal::of(DoubleSignal::Id::BattHighestCellTemp).minValue(), -327.67);
    EXPECT_DOUBLE_EQ(DoubleSignal::of(DoubleSignal::Id::BattHighestCellTemp).maxValue(), 327.67);
    EXPECT_DOUBLE_EQ(DoubleSignal::of(DoubleSignal::Id::BikeSpeed).minValue(), 0.0);
    EXPECT_DOUBLE_EQ(DoubleSignal::of(DoubleSignal::Id::BikeSpeed).maxValue(), 655.35);
    EXPECT_DOUBLE_EQ(DoubleSignal::of(DoubleSignal::Id::WheelAccTickPeriod).maxValue(), 31.99951171875);
    EXPECT_EQ(IntegerSignal::of(IntegerSignal::Id::MotorMcuTemp).minValue(), -32768);
    EXPECT_EQ(IntegerSignal::of(IntegerSignal::Id::MotorMcuTemp).maxValue(), 32767);
    EXPECT_EQ(IntegerSignal::of(IntegerSignal::Id::BattSoC).minValue(), 0);
    EXPECT_EQ(IntegerSignal::of(IntegerSignal::Id::BattSoC).maxValue(), 255);
    // Raw -32768 decodes one step below the filter's minimum, as the table defines it.
    EXPECT_DOUBLE_EQ(
        DoubleSignal::of(DoubleSignal::Id::BattHighestCellTemp).parse(std::vector<std::uint8_t>{0x00, 0x80}), -327.68);
}

TEST(SignalTest, ChoiceSignalsListTheirValuesWithoutNa)
{
    const std::pair<EnumSignal::Id, std::size_t> counts[] = {
        {EnumSignal::Id::BattOpMode, 10},        {EnumSignal::Id::BikeSMState, 10},
        {EnumSignal::Id::LightStatus, 6},        {EnumSignal::Id::DispUSBStatus, 6},
        {EnumSignal::Id::ControlType, 5},        {EnumSignal::Id::ALSModuleError, 21},
        {EnumSignal::Id::SensorManufacturer, 1}, {EnumSignal::Id::SensorPart, 1},
        {EnumSignal::Id::SupportLevel, 4},
    };
    for (const auto &[id, count] : counts) {
        const EnumSignal &s = EnumSignal::of(id);
        SCOPED_TRACE(std::string(s.name()));
        ASSERT_EQ(s.allValues().size(), count);
        for (const SignalConstant &c : s.allValues())
            if (id != EnumSignal::Id::SupportLevel) {
                EXPECT_NE(c.text(), QStringLiteral("NA"));
            }
    }
    EXPECT_EQ(EnumSignal::of(EnumSignal::Id::SupportLevel).allValues().front().text(), QStringLiteral("NONE"));
    EXPECT_EQ(EnumSignal::of(EnumSignal::Id::BikeSMState).allValues().front().text(), QStringLiteral("DEEP_SLEEP"));
    EXPECT_EQ(EnumSignal::of(EnumSignal::Id::ALSModuleError).allValues().back().text(),
              QStringLiteral("BAD_LICENSE_KEY"));
    EXPECT_EQ(EnumSignal::of(EnumSignal::Id::BattOpMode).parse(std::vector<std::uint8_t>{6, 0}),
              EnumSignal::of(EnumSignal::Id::BattOpMode).allValues()[6]);
    EXPECT_EQ(FlagsSignal::of(FlagsSignal::Id::TSFlag0).allValues().size(), 14u);
    EXPECT_EQ(FlagsSignal::of(FlagsSignal::Id::BattStatusFlags0).allValues().size(), 6u);
}

TEST(SignalTest, UnitsCarryTheirSymbols)
{
    ASSERT_EQ(UnitTable.size(), 24u);
    EXPECT_EQ(symbol(Unit::CELSIUS), QStringLiteral("\u00B0C"));
    EXPECT_EQ(symbol(Unit::KMH), QStringLiteral("km/h"));
    EXPECT_EQ(symbol(Unit::KILOWATTHOUR), QStringLiteral("kWh"));
    EXPECT_EQ(symbol(Unit::HERTZ), QStringLiteral("Hz"));
    EXPECT_TRUE(symbol(Unit::UNITLESS).isEmpty());
    EXPECT_TRUE(symbol(Unit::NONE).isEmpty());
    for (std::size_t i = 0; i < UnitTable.size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(UnitTable[i].value), i);
}
