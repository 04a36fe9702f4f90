// The motor's code tables: every constant with its code and text, the defaults for unknown
// codes, the name lookup of the light command and the power-source reading around firmware 2.2.
#include "quorra/ModuleType.h"
#include "quorra/VersionUtil.h"
#include "quorra/motor/BikePowerState.h"
#include "quorra/motor/LightCommand.h"
#include "quorra/motor/LightStatus.h"
#include "quorra/motor/MotorMachineState.h"
#include "quorra/motor/MotorStatus.h"
#include "quorra/motor/RangeExtenderState.h"
#include "quorra/motor/SupportMode.h"
#include "quorra/motor/SystemPowerSource.h"
#include "quorra/motor/TSMachineState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gantrel::quorra;
using namespace gantrel::quorra::motor;

namespace {

struct Constant
{
    std::string text;
    int code;
};

// Every table's constants in declaration order, as (text, code).
template <typename Table>
std::vector<Constant> constantsOf()
{
    std::vector<Constant> out;
    for (auto value : Table::values())
        out.push_back({toString(value).toStdString(), code(value)});
    return out;
}

bool operator==(const Constant &a, const Constant &b)
{
    return a.text == b.text && a.code == b.code;
}
void PrintTo(const Constant &c, std::ostream *os)
{
    *os << c.text << "=" << c.code;
}

TEST(MotorEnumerationsTest, TablesHoldTheirConstantsInDeclarationOrder)
{
    EXPECT_EQ(constantsOf<MotorStatuses>(),
              (std::vector<Constant>{{"IDLE", 0}, {"ACTIVE", 1}, {"WARNING", 2}, {"ERROR", 3}}));
    EXPECT_EQ(constantsOf<SupportModes>(),
              (std::vector<Constant>{{"NONE", 0}, {"AUVEL", 1}, {"MERREN", 2}, {"BRAXO", 3}}));
    EXPECT_EQ(constantsOf<LightCommands>(),
              (std::vector<Constant>{{"NA", -1}, {"OFF", 0}, {"ON", 1}, {"DIMM", 2}, {"BLINK", 3}, {"FLASH", 4}}));
    EXPECT_EQ(constantsOf<LightStatuses>(), (std::vector<Constant>{{"NA", -1},
                                                                   {"OFF", 0},
                                                                   {"ON", 1},
                                                                   {"OVERLOADED", 2},
                                                                   {"SHORT_CIRCUIT", 3},
                                                                   {"OUT_FAIL", 4},
                                                                   {"LIGHT_NOT_CONNECT", 5}}));
    EXPECT_EQ(constantsOf<BikePowerStates>(),
              (std::vector<Constant>{{"NA", -1}, {"DEEP_SLEEP", 0}, {"ACTIVE", 1}, {"IDLE", 2}}));
    EXPECT_EQ(constantsOf<MotorMachineStates>(), (std::vector<Constant>{{"NA", -1},
                                                                        {"DEEP_SLEEP", 0},
                                                                        {"SILENT", 1},
                                                                        {"ACTIVE", 2},
                                                                        {"ERROR", 3},
                                                                        {"LOCKED", 4},
                                                                        {"MOTOR_COMMAND", 5},
                                                                        {"CALIBRATION", 6},
                                                                        {"WALK_ASSIST", 7},
                                                                        {"GEAR_PLAY_CHECK", 8},
                                                                        {"DIAGNOSIS", 9}}));
    EXPECT_EQ(constantsOf<TSMachineStates>(),
              (std::vector<Constant>{
                  {"NA", -1}, {"DEEP_SLEEP", 0}, {"ACTIVE", 1}, {"ERROR", 2}, {"BL", 3}, {"NOT_DETECTED", 4}}));
    EXPECT_EQ(toString(SystemPowerSource::RANGE_EXTENDER), QStringLiteral("RANGE_EXTENDER"));
    EXPECT_EQ(SystemPowerSources::values().size(), 4u);
    EXPECT_EQ(toString(RangeExtenderState::NOT_CONNECTED), QStringLiteral("NOT_CONNECTED"));
    EXPECT_EQ(RangeExtenderStates::values().size(), 4u);
}

TEST(MotorEnumerationsTest, CodeLookupsGiveTheConstantOrTheTableDefault)
{
    EXPECT_EQ(MotorStatuses::valueOf(2), MotorStatus::WARNING);
    EXPECT_EQ(MotorStatuses::valueOf(4), MotorStatus::IDLE);
    EXPECT_EQ(MotorStatuses::valueOf(7), MotorStatus::IDLE);
    EXPECT_EQ(MotorStatuses::valueOf(-1), MotorStatus::IDLE);
    EXPECT_EQ(SupportModes::of(3), SupportMode::BRAXO);
    EXPECT_EQ(SupportModes::of(4), SupportMode::NONE);
    EXPECT_EQ(LightCommands::valueOf(-1), LightCommand::NA);
    EXPECT_EQ(LightCommands::valueOf(7), LightCommand::NA);
    EXPECT_EQ(LightCommands::valueOf(4), LightCommand::FLASH);
    EXPECT_EQ(LightStatuses::valueOf(5), LightStatus::LIGHT_NOT_CONNECT);
    EXPECT_EQ(LightStatuses::valueOf(6), LightStatus::NA);
    // Found by code, not by ordinal.
    EXPECT_EQ(BikePowerStates::valueOf(2), BikePowerState::IDLE);
    EXPECT_EQ(BikePowerStates::valueOf(3), BikePowerState::NA);
    EXPECT_EQ(MotorMachineStates::valueOf(9), MotorMachineState::DIAGNOSIS);
    EXPECT_EQ(MotorMachineStates::valueOf(10), MotorMachineState::NA);
    EXPECT_EQ(MotorMachineStates::valueOf(-128), MotorMachineState::NA);
    EXPECT_EQ(TSMachineStates::valueOf(0), TSMachineState::DEEP_SLEEP);
    EXPECT_EQ(TSMachineStates::valueOf(15), TSMachineState::NA);
    EXPECT_EQ(RangeExtenderStates::ofStatusByte(2), RangeExtenderState::ERROR);
    EXPECT_EQ(RangeExtenderStates::ofStatusByte(5), RangeExtenderState::NA);
}

TEST(MotorEnumerationsTest, LightCommandByNameIgnoresCaseButNotShortenedNames)
{
    EXPECT_EQ(LightCommands::valueOfName(u"dimm"), LightCommand::DIMM);
    EXPECT_EQ(LightCommands::valueOfName(u"Blink"), LightCommand::BLINK);
    EXPECT_EQ(LightCommands::valueOfName(u"DIM"), LightCommand::NA);
    EXPECT_EQ(LightCommands::valueOfName(u""), LightCommand::NA);
}

TEST(MotorEnumerationsTest, PowerSourceCodesShiftAfterFirmwareTwoPointTwo)
{
    const auto version = [](const char *text) {
        return static_cast<std::int64_t>(VersionUtil::constructVersion(ModuleType::MOTOR_G4, QString::fromLatin1(text)));
    };
    EXPECT_EQ(SystemPowerSources::threshold(), 0x02028000);
    struct Case
    {
        int code;
        std::int64_t firmware;
        SystemPowerSource expected;
    };
    const Case cases[] = {
        {0, version("2.2"), SystemPowerSource::BATTERY},
        {1, version("2.2"), SystemPowerSource::RANGE_EXTENDER},
        {2, version("2.2"), SystemPowerSource::NONE},
        {0, version("2.1"), SystemPowerSource::BATTERY},
        {0, 0, SystemPowerSource::BATTERY},
        {1, 0, SystemPowerSource::RANGE_EXTENDER},
        {0, version("2.2-1"), SystemPowerSource::NONE},
        {1, version("2.2-1"), SystemPowerSource::BATTERY},
        {2, version("2.3"), SystemPowerSource::RANGE_EXTENDER},
        {3, version("2.3"), SystemPowerSource::NONE},
        {-1, version("2.3"), SystemPowerSource::NONE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " firmware 0x" << std::hex << c.firmware);
        EXPECT_EQ(SystemPowerSources::of(c.code, c.firmware), c.expected);
    }
}

} // namespace
