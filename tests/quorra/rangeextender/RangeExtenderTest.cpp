// The range-extender module against a simulated range extender: its frames decoded with the
// battery's layouts and published (only its clock kept), short frames dropped, the serial
// number read on connection without publishing the set, and its restart command.
#include "../battery/BatteryFrames.h"
#include "../battery/ModuleOnBike.h"

#include "support/quorra/SimulatedRangeExtender.h"

#include "quorra/rangeextender/RangeExtender.h"

#include <chrono>
#include <thread>

namespace gantrel::test::quorra {
namespace {

using namespace std::chrono_literals;
using batterytest::buildFrames;
using batterytest::hexBytes;
using gantrel::quorra::ModuleType;
using gantrel::quorra::battery::BatteryOpMode;
using gantrel::quorra::battery::BatteryStatusFlags0;
using gantrel::quorra::parameters::Parameters;
using gantrel::quorra::rangeextender::RangeExtender;
using gantrel::quorra::rangeextender::RangeExtenderChargeHealth;
using gantrel::quorra::rangeextender::RangeExtenderOutCurrents;
using gantrel::quorra::rangeextender::RangeExtenderProperty;
using gantrel::quorra::rangeextender::RangeExtenderStatus;
using gantrel::quorra::rangeextender::RangeExtenderTemps;
using gantrel::quorra::rangeextender::RangeExtenderVoltages;

using RangeExtenderTest = ModuleOnBike<RangeExtender, SimulatedRangeExtender>;

TEST(RangeExtenderStatusTest, DecodesLikeTheBatteryStatus)
{
    const auto p = hexBytes("0603000001000080");
    const RangeExtenderStatus s(p, ModuleType::VESSA430_S);
    EXPECT_EQ(s.getOperationalMode(), BatteryOpMode::CHARGE);
    EXPECT_EQ(s.getStatusFlags0(), (std::vector<BatteryStatusFlags0>{BatteryStatusFlags0::DISCHARGE_MOSFET_ON,
                                                                     BatteryStatusFlags0::CHARGE_MOSFET_ON}));
    ASSERT_EQ(s.getErrorFlags().size(), 1u);
    EXPECT_EQ(s.getErrorFlags().at(0).first, QStringLiteral("601201"));
    auto other = p;
    other[0] = 200;
    EXPECT_EQ(RangeExtenderStatus(other, ModuleType::VESSA430_S).getOperationalMode(), BatteryOpMode::NA);
    EXPECT_FALSE(RangeExtenderStatus::decode(hexBytes("060300"), std::nullopt));
    EXPECT_FALSE(RangeExtenderChargeHealth::decode(hexBytes("55612c01102788")));
    EXPECT_FALSE(RangeExtenderVoltages::decode(hexBytes("01020304050607")));
    EXPECT_FALSE(RangeExtenderTemps::decode(hexBytes("01020304050607")));
    EXPECT_FALSE(RangeExtenderOutCurrents::decode(hexBytes("010203")));
}

TEST_F(RangeExtenderTest, FramesArePublishedAndOnlyTheClockIsKept)
{
    build({});
    EXPECT_EQ(m_module->getDateTime(), std::nullopt);
    Published<RangeExtenderStatus> status;
    Published<RangeExtenderChargeHealth> charge;
    Published<RangeExtenderTemps> temps;
    Published<RangeExtenderVoltages> voltages;
    Published<RangeExtenderOutCurrents> currents;
    Published<std::int64_t> times;
    collect(RangeExtenderProperty::STATUS(), status);
    collect(RangeExtenderProperty::CHARGE_HEALTH(), charge);
    collect(RangeExtenderProperty::TEMPERATURES(), temps);
    collect(RangeExtenderProperty::VOLTAGES(), voltages);
    collect(RangeExtenderProperty::OUT_CURRENTS(), currents);
    collect(RangeExtenderProperty::DATETIME(), times);

    const auto p = buildFrames({QStringLiteral("status 6 3 0 0 4 1 32"), QStringLiteral("charge 85 97 300 10000 5000"),
                                QStringLiteral("temps 2314 -1 0 10000"), QStringLiteral("voltages 40000 40000 65535 0"),
                                QStringLiteral("currents 65535 1"), QStringLiteral("datetime 1700000000")});
    ASSERT_TRUE(m_sim->sendFrame(CANID::RangeExtStatus, p[0]));
    ASSERT_TRUE(m_sim->sendFrame(CANID::RangeExtChargeHealth, p[1]));
    ASSERT_TRUE(m_sim->sendFrame(CANID::RangeExtTemps, p[2]));
    ASSERT_TRUE(m_sim->sendFrame(CANID::RangeExtVoltages, p[3]));
    ASSERT_TRUE(m_sim->sendFrame(CANID::RangeExtOutCurrents, p[4]));
    ASSERT_TRUE(m_sim->sendFrame(CANID::RangeExtDateTime, p[5]));
    // Keys live for the process: a value an earlier test left may be handed over on subscribing.
    const auto last = [](const auto &published) { return published.values().back(); };
    ASSERT_TRUE(eventually([&] {
        return !status.values().empty() && !charge.values().empty() && !temps.values().empty()
               && !voltages.values().empty() && !currents.values().empty() && !times.values().empty()
               && m_module->getDateTime() == 1700000000000LL && last(currents) == RangeExtenderOutCurrents(p[4]);
    }));
    // The error flags carry the range extender's own module type (VESSA_RE_240_P, code 2).
    EXPECT_EQ(last(status), RangeExtenderStatus(p[0], ModuleType::VESSA_RE_240_P));
    EXPECT_EQ(last(status).getErrorFlags().at(0).first, QStringLiteral("602201"));
    EXPECT_EQ(last(charge).getBatterySoH(), 97);
    EXPECT_EQ(last(temps).getBatteryLowestCellTemp(), -0.01);
    EXPECT_EQ(last(voltages).getBatteryLowestCellV(), 65.535);
    EXPECT_EQ(last(currents).getBatteryAvgOutCurrent(), 0.001);
    EXPECT_EQ(m_module->getDateTime(), 1700000000000LL);

    const auto statusCount = status.size();
    const auto chargeCount = charge.size();
    ASSERT_TRUE(m_sim->sendFrame(CANID::RangeExtStatus, hexBytes("060300")));
    ASSERT_TRUE(m_sim->sendFrame(CANID::RangeExtChargeHealth, hexBytes("55612c01102788")));
    ASSERT_TRUE(m_sim->sendFrame(CANID::RangeExtDateTime, hexBytes("00f1")));
    settle(); // the frames have been handled
    EXPECT_EQ(status.size(), statusCount);
    EXPECT_EQ(charge.size(), chargeCount);
    EXPECT_EQ(m_module->getDateTime(), 1700000000000LL);
}

TEST_F(RangeExtenderTest, TheSerialNumberIsKeptAndNoSetIsPublished)
{
    Published<Parameters> parameters;
    build([&](RangeExtender &r) { collect(RangeExtenderProperty::PARAMETERS(), parameters); });
    ASSERT_TRUE(eventually([&] { return m_module->getSerialNumber().has_value(); }));
    EXPECT_EQ(m_module->getSerialNumber(), QStringLiteral("23CSB00120000345"));
    EXPECT_FALSE(m_sim->requestsFor(4).empty()); // the lock flag is read with it
    m_module->readProductionData();
    settle(); // the answers have been handled
    EXPECT_EQ(parameters.size(), 0u);
}

TEST_F(RangeExtenderTest, RestartSendsOnlyTheCommand)
{
    build({});
    ASSERT_TRUE(eventually([&] { return m_module->getSerialNumber().has_value(); })); // the reads are over
    for (const bool toBootloader : {true, false}) {
        SCOPED_TRACE(toBootloader);
        const auto before = m_bike->toolEnd()->writtenFrames().size();
        m_module->restart(toBootloader);
        const auto frames = m_bike->toolEnd()->writtenFrames();
        ASSERT_EQ(frames.size(), before + 1);
        EXPECT_EQ(frames.back().getId(), 0x344);
        EXPECT_EQ(std::vector<std::uint8_t>(frames.back().getData().begin(), frames.back().getData().end()),
                  hexBytes(toBootloader ? "08000000" : "07000000"));
        for (const auto &f : frames)
            EXPECT_NE(f.getId(), 0x516);
    }
}

} // namespace
} // namespace gantrel::test::quorra
