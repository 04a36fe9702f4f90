#include "quorra/Event.h"
#include "quorra/eventlog/LogVersion.h"

#include <gtest/gtest.h>

#include <vector>

using gantrel::quorra::Event;
using gantrel::quorra::eventlog::LogVersion;
using gantrel::quorra::eventlog::LogVersions;
using gantrel::quorra::eventlog::Signal;

namespace {

std::vector<std::string_view> namesOf(LogVersion v, std::uint32_t code)
{
    std::vector<std::string_view> out;
    for (const Signal *s : LogVersions::getSignalsForEvent(v, Event(code)))
        out.push_back(s->name());
    return out;
}

// An event of the role with the number: 0x60 <type 00> <role> <number as decimal digits>.
std::uint32_t code(int role, int number)
{
    return 0x600000u | static_cast<std::uint32_t>(role) << 8
           | static_cast<std::uint32_t>((number / 10) << 4 | number % 10);
}

constexpr int Motor = 1, Ts = 2, Battery = 3, RangeExtender = 4, Display = 5, Iot = 8;

} // namespace

TEST(LogVersionTest, VersionIsTheLastWhoseStartIsReached)
{
    const std::pair<std::int64_t, LogVersion> cases[] = {
        {0, LogVersion::V1},          {0x02040100, LogVersion::V1}, {0x020600FF, LogVersion::V1},
        {0x02060100, LogVersion::V2}, {0xFFFFFFFF, LogVersion::V2}, {-1, LogVersion::V1},
    };
    for (const auto &[value, version] : cases)
        EXPECT_EQ(LogVersions::getLogVersion(value), version) << std::hex << value;
}

TEST(LogVersionTest, SecondLayoutKeepsEveryFirstLayoutRowAndAddsTwelve)
{
    int v1Rows = 0, v2Rows = 0;
    for (int role : {Motor, Ts, Battery, Display, Iot})
        for (int n = 0; n <= 64; ++n) {
            const auto v1 = namesOf(LogVersion::V1, code(role, n % 100));
            const auto v2 = namesOf(LogVersion::V2, code(role, n % 100));
            if (n == 0 && role != Motor)
                continue; // ComponentOnline counted once
            v1Rows += !v1.empty();
            v2Rows += !v2.empty();
            if (!v1.empty()) {
                EXPECT_EQ(v1, v2) << role << "/" << n;
            }
            EXPECT_LE(v2.size(), 6u);
        }
    EXPECT_EQ(v1Rows, 49);
    EXPECT_EQ(v2Rows, 61);
}

TEST(LogVersionTest, ListsOfTheTablesEdges)
{
    using L = std::vector<std::string_view>;
    EXPECT_EQ(namesOf(LogVersion::V1, code(Motor, 11)), L{});
    EXPECT_EQ(namesOf(LogVersion::V2, code(Motor, 11)),
              (L{"MotorVoltageL", "MotorVoltageH", "BattOutputVoltage", "DispUSBStatus", "LightStatus"}));
    EXPECT_EQ(namesOf(LogVersion::V1, code(Motor, 12)), namesOf(LogVersion::V2, code(Motor, 11)));
    EXPECT_EQ(namesOf(LogVersion::V1, code(Display, 53)), L{});
    EXPECT_EQ(namesOf(LogVersion::V2, code(Display, 53)), (L{"MotorVoltageL", "ADCVBus", "USBConn"}));
    for (int role : {Motor, Ts, Battery, Display, Iot, 0})
        for (LogVersion v : {LogVersion::V1, LogVersion::V2})
            EXPECT_EQ(namesOf(v, code(role, 0)),
                      (L{"DispMCUTemp", "BattOutputVoltage", "BattOpMode", "BattSoC", "DispUSBStatus"}));
    for (int n : {2, 8, 9, 10, 13, 15, 16, 17, 34, 64})
        EXPECT_EQ(namesOf(LogVersion::V2, code(Motor, n)), L{}) << n;
    for (int n : {2, 4, 5, 7, 10, 32, 36, 48, 49, 50, 54, 64})
        EXPECT_EQ(namesOf(LogVersion::V2, code(Display, n)), L{}) << n;
    for (int n = 1; n <= 14; ++n)
        EXPECT_EQ(namesOf(LogVersion::V2, code(Ts, n)), L{}) << n;
    EXPECT_EQ(namesOf(LogVersion::V2, code(Iot, 3)), L{});
    EXPECT_EQ(namesOf(LogVersion::V1, code(RangeExtender, 9)), namesOf(LogVersion::V1, code(Battery, 9)));
    EXPECT_EQ(namesOf(LogVersion::V1, code(Battery, 24)), L{"BattOpMode"});
    EXPECT_EQ(namesOf(LogVersion::V1, code(Motor, 3)), L{"MotorVoltageL"});
}
