// The battery's frame records against payloads built by the independent Python builder: values
// and scalings, status flags and error flags with their global codes, text forms, and refusal
// of payloads shorter than their layout. Also the state-of-health smoothing.
#include "BatteryFrames.h"

#include "quorra/QuorraError.h"
#include "quorra/battery/Battery.h"
#include "quorra/battery/BatteryChargeHealth.h"
#include "quorra/battery/BatteryOutCurrents.h"
#include "quorra/battery/BatteryStatus.h"
#include "quorra/battery/BatteryTemps.h"
#include "quorra/battery/BatteryVoltages.h"

#include <gtest/gtest.h>

namespace {

using namespace batterytest;
using namespace gantrel::quorra;
using namespace gantrel::quorra::battery;

TEST(BatteryRecordsTest, ValueRecordsScaleTheirFields)
{
    const auto p = buildFrames({QStringLiteral("voltages 40000 40000 65535 0"), QStringLiteral("currents 65535 1"),
                                QStringLiteral("charge 85 97 300 10000 5000"), QStringLiteral("temps 2314 -1 0 10000")});
    // The builder agrees with the payloads written out by hand.
    EXPECT_EQ(p[0], hexBytes("409c409cffff0000"));
    EXPECT_EQ(p[2], hexBytes("55612c0110278813"));
    EXPECT_EQ(p[3], hexBytes("0a09ffff00001027"));

    const BatteryVoltages v(p[0]);
    EXPECT_EQ(v.getBatteryStackV(), 40.0);
    EXPECT_EQ(v.getBatteryOutputV(), 40.0);
    EXPECT_EQ(v.getBatteryLowestCellV(), 65.535);
    EXPECT_EQ(v.getBatteryHighestCellV(), 0.0);
    EXPECT_EQ(v.toString(), QStringLiteral("BattVoltages{batteryStackV=40.0, batteryOutputV=40.0, "
                                           "batteryLowestCellV=65.535, batteryHighestCellV=0.0}"));

    const BatteryOutCurrents c(p[1]);
    EXPECT_EQ(c.getBatteryOutCurrent(), 65.535);
    EXPECT_EQ(c.getBatteryAvgOutCurrent(), 0.001);
    EXPECT_EQ(c.toString(), QStringLiteral("BattAvrOutCurrent{battOutCurrent=65.535, battAvgOutCurrent=0.001}"));

    const BatteryChargeHealth h(p[2]);
    EXPECT_EQ(h.getBatterySoC(), 85);
    EXPECT_EQ(h.getBatterySoH(), 97);
    EXPECT_EQ(h.getBatteryCycleCounter(), 300);
    EXPECT_EQ(h.getBatteryFullChargeCapacity(), 10.0);
    EXPECT_EQ(h.getBatteryRemainingCapacity(), 5.0);
    EXPECT_EQ(h.toString(), QStringLiteral("BatteryChargeHealth{BatterySoC=85, BatterySoH=97, BatteryCycleCounter=300, "
                                           "BatteryFullChargeCapacity=10.0, BatteryRemainingCapacity=5.0}"));

    const BatteryTemps t(p[3]);
    EXPECT_EQ(t.getBatteryHighestCellTemp(), 23.14);
    EXPECT_EQ(t.getBatteryLowestCellTemp(), -0.01);
    EXPECT_EQ(t.getBatteryHighestMFetTemp(), 0.0);
    EXPECT_EQ(t.getBatteryBMSBoardTemp(), 100.0);
    EXPECT_EQ(t.toString(), QStringLiteral("BatteryTemps{BatteryHighestCellTemp=23.14, BatteryLowestCellTemp=-0.01, "
                                           "BatteryHighestMFetTemp=0.0, BatteryBMSBoardTemp=100.0}"));

    // Bytes behind the layout are ignored.
    auto longer = p[3];
    longer.push_back(0x7F);
    EXPECT_EQ(BatteryTemps(longer), t);
}

TEST(BatteryRecordsTest, StatusDecodesModeFlagsAndErrorWord)
{
    using S = BatteryStatusFlags0;
    struct Case
    {
        const char *command;
        std::optional<ModuleType> type;
        BatteryOpMode mode;
        std::vector<S> flags0;
        int flags1;
        int flags2;
        std::vector<QString> codes;
    };
    const std::vector<Case> cases{
        // Bit 31 of the error word carries no flag.
        {"status 6 3 0 0 4 1 32",
         ModuleType::VESSA430_S,
         BatteryOpMode::CHARGE,
         {S::DISCHARGE_MOSFET_ON, S::CHARGE_MOSFET_ON},
         0,
         0,
         {QStringLiteral("601201")}},
        {"status 11 0 7 255 4 18", std::nullopt, BatteryOpMode::NA, {}, 7, 255, {QStringLiteral("699218")}},
        {"status 255 132 0 0 4 24", ModuleType::VESSA480_C, BatteryOpMode::NA, {}, 0, 0, {QStringLiteral("607224")}},
        {"status 5 0 0 0 0", ModuleType::VESSA430_S, BatteryOpMode::DISCHARGE, {}, 0, 0, {}},
        // A frame of 4 to 7 bytes gives the flags of the bytes it carries only.
        {"status 2 8 0 0 2 1 9 17",
         ModuleType::VESSA430_S,
         BatteryOpMode::IDLE,
         {S::CHARGER_DETECTED},
         0,
         0,
         {QStringLiteral("601201"), QStringLiteral("601209")}},
    };
    QStringList commands;
    for (const Case &c : cases)
        commands << QString::fromLatin1(c.command);
    const auto payloads = buildFrames(commands);
    EXPECT_EQ(payloads[0], hexBytes("0603000001000080"));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.command);
        const BatteryStatus s(payloads[i], c.type);
        EXPECT_EQ(s.getBatteryOpMode(), c.mode);
        EXPECT_EQ(s.getBatteryStatusFlags0(), c.flags0);
        EXPECT_EQ(s.getBatteryStatusFlags1(), c.flags1);
        EXPECT_EQ(s.getBatteryStatusFlags2(), c.flags2);
        std::vector<QString> codes;
        for (const auto &[code, flag] : s.getBatteryErrorFlags())
            codes.push_back(code);
        EXPECT_EQ(codes, c.codes);
    }
    EXPECT_EQ(BatteryStatus(payloads[0], ModuleType::VESSA430_S).toString(),
              QStringLiteral("BatteryStatus{batteryOpMode=CHARGE, batteryStatusFlags0=[DISCHARGE_MOSFET_ON, "
                             "CHARGE_MOSFET_ON], batteryStatusFlags1=0, batteryStatusFlags2=0, "
                             "batteryErrorFlags={601201=LOWACCUVOLTAGE}}"));
    EXPECT_EQ(BatteryStatus().toString(),
              QStringLiteral("BatteryStatus{batteryOpMode=NA, batteryStatusFlags0=[], batteryStatusFlags1=0, "
                             "batteryStatusFlags2=0, batteryErrorFlags={}}"));
}

TEST(BatteryRecordsTest, ShortPayloadsAreRefused)
{
    const Bytes seven = hexBytes("01020304050607");
    const Bytes three = hexBytes("010203");
    EXPECT_FALSE(BatteryVoltages::decode(seven));
    EXPECT_FALSE(BatteryChargeHealth::decode(seven));
    EXPECT_FALSE(BatteryTemps::decode(seven));
    EXPECT_FALSE(BatteryOutCurrents::decode(three));
    EXPECT_FALSE(BatteryStatus::decode(three, ModuleType::VESSA430_S));
    EXPECT_TRUE(BatteryOutCurrents::decode(hexBytes("01020304")));
    EXPECT_THROW(BatteryChargeHealth{seven}, ShortDataError);
    EXPECT_THROW((BatteryStatus{three, std::nullopt}), ShortDataError);
    EXPECT_THROW(BatteryTemps{Bytes{}}, ShortDataError);
}

TEST(BatteryRecordsTest, StateOfHealthIsSmoothedBetween82And99)
{
    const std::vector<std::pair<int, int>> cases{{100, 100}, {99, 100}, {96, 100}, {95, 99}, {93, 96},
                                                 {88, 90},   {85, 86},  {82, 83},  {81, 81}, {80, 80},
                                                 {101, 101}, {0, 0},    {-5, -5}};
    for (const auto &[received, shown] : cases)
        EXPECT_EQ(Battery::getSOHSmoothValue(received), shown) << received;
    int raised = 0;
    for (int s = 0; s <= 120; ++s)
        raised += Battery::getSOHSmoothValue(s) != s ? 1 : 0;
    EXPECT_EQ(raised, 18); // 82 to 99
}

} // namespace
