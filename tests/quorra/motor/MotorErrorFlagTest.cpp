// The motor's error-flag table, the global codes of its flags and the decoding of both error
// frames from payloads built by the independent struct-based builder.
#include "MotorFrames.h"

#include "quorra/motor/MotorErrorFlag.h"
#include "quorra/motor/MotorErrors1.h"
#include "quorra/motor/MotorErrors2.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace gantrel::quorra;
using namespace gantrel::quorra::motor;
using motortest::Bytes;

namespace {

std::map<std::string, std::string> named(const MotorErrorMap &errors)
{
    std::map<std::string, std::string> out;
    for (const auto &[code, flag] : errors)
        out.emplace(code.toStdString(), toString(flag).toStdString());
    return out;
}

TEST(MotorErrorFlagTest, TableHolds64FlagsInBitOrder)
{
    const auto table = MotorErrorFlags::table();
    ASSERT_EQ(table.size(), 64u);
    std::map<EventSeverity, int> severities;
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(static_cast<std::size_t>(table[i].value()), i);
        EXPECT_EQ(table[i].getBit(), static_cast<int>(i) + 1);
        ++severities[table[i].getSeverity()];
        if (i >= 33)
            EXPECT_EQ(std::string(table[i].name()), "NotUsed" + std::to_string(i + 1));
        else
            EXPECT_TRUE(table[i].name().starts_with(i < 20 ? "MotorErrFlag" : "MotorErrorFlag"));
    }
    EXPECT_EQ(severities[EventSeverity::INFO], 2);
    EXPECT_EQ(severities[EventSeverity::WARNING], 10);
    EXPECT_EQ(severities[EventSeverity::ERROR], 21);
    EXPECT_EQ(severities[EventSeverity::NA], 31);
    EXPECT_EQ(severities[EventSeverity::CRITICAL], 0);

    const EventFlag &ts = MotorErrorFlags::row(MotorErrorFlag::MotorErrFlagTSNotDetected);
    EXPECT_EQ(ts.name(), "MotorErrFlagTSNotDetected");
    EXPECT_EQ(ts.getBit(), 5);
    EXPECT_EQ(ts.getSeverity(), EventSeverity::ERROR);
    EXPECT_EQ(MotorErrorFlags::row(MotorErrorFlag::MotorErrorFlagOnTheFlyCalibOK).getSeverity(), EventSeverity::INFO);
    EXPECT_EQ(MotorErrorFlags::row(MotorErrorFlag::MotorErrorFlagSpeedSensorIssue).getBit(), 33);
    EXPECT_EQ(MotorErrorFlags::row(MotorErrorFlag::MotorErrorFlagDisconnectedCable).getSeverity(),
              EventSeverity::WARNING);
}

TEST(MotorErrorFlagTest, GlobalCodesCarryModuleTypeTableAndBit)
{
    struct Case
    {
        MotorErrorFlag flag;
        std::optional<ModuleType> type;
        const char *code;
    };
    const Case cases[] = {
        {MotorErrorFlag::MotorErrFlagTSNotDetected, ModuleType::MOTOR_G4, "600005"},
        {MotorErrorFlag::MotorErrFlagTSNotDetected, ModuleType::MOTOR_F4, "611005"},
        {MotorErrorFlag::MotorErrorFlagSpeedSensorIssue, std::nullopt, "699033"},
        {MotorErrorFlag::MotorErrFlagSpeedSensor, ModuleType::NA, "699001"},
        {MotorErrorFlag::NotUsed34, ModuleType::MOTOR_F4, "611034"},
        {MotorErrorFlag::NotUsed64, ModuleType::VESSA480_P, "614064"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(MotorErrorFlags::getGlobalCode(c.flag, c.type).toStdString(), c.code);
    }
}

TEST(MotorErrorFlagTest, FramesDecodeIntoTheSetFlagsByCode)
{
    using Names = std::map<std::string, std::string>;
    const std::vector<Bytes> p = motortest::buildFrames({
        "errors 8",    // all zero
        "errors 0",    // empty payload
        "errors 8 1",  // byte 0 = 0x01
        "errors 8 33", // byte 4 = 0x01
        "errors 8 64", // byte 7 = 0x80
        "errors 8 5 24 30",
        "errors 12 2 65 96", // bits past the first 64 are not flags
        "errors 3 9",        // a short payload is read as far as it goes
        "pack <qq -1 -1",    // every bit of 16 bytes set
    });
    struct Case
    {
        const char *name;
        const Bytes &payload;
        std::optional<ModuleType> type;
        Names first;
    };
    Names allFlags;
    for (const MotorErrorFlagRow &r : MotorErrorFlags::table())
        allFlags.emplace(MotorErrorFlags::getGlobalCode(r.value(), ModuleType::MOTOR_G4).toStdString(),
                         std::string(r.name()));
    const Case cases[] = {
        {"all zero", p[0], ModuleType::MOTOR_G4, {}},
        {"empty", p[1], ModuleType::MOTOR_G4, {}},
        {"first bit", p[2], ModuleType::MOTOR_G4, {{"600001", "MotorErrFlagSpeedSensor"}}},
        {"first bit, not connected", p[2], std::nullopt, {{"699001", "MotorErrFlagSpeedSensor"}}},
        {"byte 4", p[3], ModuleType::MOTOR_G4, {{"600033", "MotorErrorFlagSpeedSensorIssue"}}},
        {"filler", p[4], ModuleType::MOTOR_G4, {{"600064", "NotUsed64"}}},
        {"three flags on an F4",
         p[5],
         ModuleType::MOTOR_F4,
         {{"611005", "MotorErrFlagTSNotDetected"},
          {"611024", "MotorErrorFlagOnTheFlyCalibOK"},
          {"611030", "MotorErrorFlagNitroNotAvailable"}}},
        {"long payload", p[6], ModuleType::MOTOR_G4, {{"600002", "MotorErrFlagSpeedSensorManip"}}},
        {"short payload", p[7], ModuleType::MOTOR_G4, {{"600009", "MotorErrFlagShaftCalMissing"}}},
        {"every bit", p[8], ModuleType::MOTOR_G4, allFlags},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(named(MotorErrors1(c.payload, c.type).errors()), c.first);
        // The second frame's bits stand for positions from 64 on: never a flag of this table.
        EXPECT_TRUE(MotorErrors2(c.payload, c.type).errors().empty());
    }
    EXPECT_EQ(allFlags.size(), 64u);
}

TEST(MotorErrorFlagTest, ParseHonoursTheOffset)
{
    const Bytes bits = motortest::buildFrame("errors 8 1 2");
    EXPECT_EQ(named(MotorErrorFlags::parse(bits, 32, ModuleType::MOTOR_G4)),
              (std::map<std::string, std::string>{{"600033", "MotorErrorFlagSpeedSensorIssue"}, {"600034", "NotUsed34"}}));
    EXPECT_EQ(named(MotorErrorFlags::parse(bits, 63, ModuleType::MOTOR_G4)),
              (std::map<std::string, std::string>{{"600064", "NotUsed64"}}));
    EXPECT_TRUE(MotorErrorFlags::parse(bits, 64, ModuleType::MOTOR_G4).empty());
    EXPECT_TRUE(MotorErrorFlags::parse(bits, -1, ModuleType::MOTOR_G4).empty());
}

} // namespace
