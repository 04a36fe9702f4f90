// The battery module against a simulated battery: frames into records and keys (the date-time
// frame always listened to, the others only while subscribed), short frames dropped, the
// production data read on connection, the restart frames and the deep-sleep write.
#include "BatteryFrames.h"
#include "ModuleOnBike.h"

#include "support/quorra/SimulatedBattery.h"

#include "quorra/battery/Battery.h"
#include "quorra/battery/parameters/BatteryParameter.h"

#include <chrono>
#include <thread>

namespace gantrel::test::quorra {
namespace {

using namespace std::chrono_literals;
using batterytest::buildFrames;
using batterytest::hexBytes;
using gantrel::quorra::ModuleType;
using gantrel::quorra::QorCANMessage;
using gantrel::quorra::battery::Battery;
using gantrel::quorra::battery::BatteryChargeHealth;
using gantrel::quorra::battery::BatteryOpMode;
using gantrel::quorra::battery::BatteryOutCurrents;
using gantrel::quorra::battery::BatteryProperty;
using gantrel::quorra::battery::BatteryStatus;
using gantrel::quorra::battery::BatteryTemps;
using gantrel::quorra::battery::BatteryVoltages;
using gantrel::quorra::battery::parameters::BatteryParameter;
using gantrel::quorra::parameters::Parameters;
using gantrel::quorra::parameters::Value;

class BatteryTest : public ModuleOnBike<Battery, SimulatedBattery>
{
protected:
    // The battery with its production data read (or its read over).
    void buildBattery(SimulatedBattery::Options options = {})
    {
        build(
            [this](Battery &b) {
                b.registerSubscriber<Parameters>(this, BatteryProperty::PARAMETERS(),
                                                 [this](const Parameters &p) { m_parameters.add(p); });
            },
            options);
    }
    std::vector<connectivity::CANMessage> toolFrames() const { return m_bike->toolEnd()->writtenFrames(); }

    Published<Parameters> m_parameters;
};

TEST_F(BatteryTest, FramesAreKeptBeforeTheyArePublished)
{
    const std::int64_t before = QDateTime::currentMSecsSinceEpoch();
    buildBattery();
    // Before any frame: the computer's time and an empty status.
    EXPECT_LE(before, m_module->getBatteryDateTime());
    EXPECT_EQ(m_module->getBatteryStatus().getBatteryOpMode(), BatteryOpMode::NA);

    Published<BatteryVoltages> voltages;
    Published<BatteryOutCurrents> currents;
    Published<BatteryChargeHealth> charge;
    Published<BatteryStatus> status;
    Published<BatteryTemps> temps;
    Published<std::int64_t> times;
    // A subscriber reading the accessor during its call already sees the new record.
    std::atomic<bool> sawNew{false};
    m_module->registerSubscriber<BatteryTemps>(this, BatteryProperty::TEMPERATURES(), [&](const BatteryTemps &t) {
        temps.add(t);
        sawNew = m_module->getBatteryTemps() == t;
    });
    collect(BatteryProperty::VOLTAGES(), voltages);
    collect(BatteryProperty::OUT_CURRENTS(), currents);
    collect(BatteryProperty::CHARGE_HEALTH(), charge);
    collect(BatteryProperty::STATUS(), status);
    collect(BatteryProperty::DATETIME(), times);

    const auto p = buildFrames({QStringLiteral("voltages 40000 40000 65535 0"), QStringLiteral("currents 65535 1"),
                                QStringLiteral("charge 85 97 300 10000 5000"), QStringLiteral("status 6 3 0 0 4 1 32"),
                                QStringLiteral("temps 2314 -1 0 10000"), QStringLiteral("datetime 4294967295")});
    ASSERT_TRUE(m_sim->sendFrame(CANID::BattVoltages, p[0]));
    ASSERT_TRUE(m_sim->sendFrame(CANID::BattOutCurrents, p[1]));
    ASSERT_TRUE(m_sim->sendFrame(CANID::BattChargeHealth, p[2]));
    ASSERT_TRUE(m_sim->sendFrame(CANID::BattStatus, p[3]));
    ASSERT_TRUE(m_sim->sendFrame(CANID::BattTemps, p[4]));
    ASSERT_TRUE(m_sim->sendFrame(CANID::BattDateTime, p[5]));
    // Keys live for the process: a value an earlier test left may be handed over on subscribing.
    ASSERT_TRUE(eventually([&] {
        return !voltages.values().empty() && voltages.values().back() == BatteryVoltages(p[0])
               && !currents.values().empty() && !charge.values().empty() && !status.values().empty()
               && !temps.values().empty() && temps.values().back() == BatteryTemps(p[4]) && !times.values().empty()
               && times.values().back() == 4294967295LL * 1000 && m_module->getBatteryDateTime() == 4294967295LL * 1000;
    }));
    EXPECT_EQ(m_module->getBatteryVoltages(), BatteryVoltages(p[0]));
    EXPECT_EQ(m_module->getBatteryOutCurrents(), BatteryOutCurrents(p[1]));
    EXPECT_EQ(m_module->getBatteryChargeHealth(), BatteryChargeHealth(p[2]));
    // The status names the battery's module type from its heart-beat.
    const BatteryStatus expected(p[3], ModuleType::VESSA430_S);
    EXPECT_EQ(status.values().back(), expected);
    EXPECT_EQ(m_module->getBatteryStatus(), expected);
    EXPECT_TRUE(m_module->getBatteryStatus().getBatteryErrorFlags().contains(QStringLiteral("601201")));
    EXPECT_TRUE(sawNew.load());
    // FF FF FF FF is 2106-02-07 06:28:15 UTC, not a date before 1970.
    EXPECT_EQ(m_module->getBatteryDateTime(), 4294967295LL * 1000);
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(m_module->getBatteryDateTime(), Qt::UTC),
              QDateTime(QDate(2106, 2, 7), QTime(6, 28, 15), Qt::UTC));

    // Short frames are dropped: nothing is published and the records stay.
    const auto statusCount = status.size();
    const auto chargeCount = charge.size();
    const auto timesCount = times.size();
    ASSERT_TRUE(m_sim->sendFrame(CANID::BattStatus, hexBytes("060300")));
    ASSERT_TRUE(m_sim->sendFrame(CANID::BattChargeHealth, hexBytes("55612c01102788")));
    ASSERT_TRUE(m_sim->sendFrame(CANID::BattDateTime, hexBytes("00f153")));
    settle(); // the frames have been handled
    EXPECT_EQ(status.size(), statusCount);
    EXPECT_EQ(charge.size(), chargeCount);
    EXPECT_EQ(times.size(), timesCount);
    EXPECT_EQ(m_module->getBatteryStatus(), expected);
    EXPECT_EQ(m_module->getBatteryChargeHealth(), BatteryChargeHealth(p[2]));
}

TEST_F(BatteryTest, OnlyTheDateTimeFrameIsHeardWithoutSubscribers)
{
    buildBattery();
    const auto p = buildFrames({QStringLiteral("status 6 3 0 0 4 1"), QStringLiteral("datetime 1700000000")});
    ASSERT_TRUE(m_sim->sendFrame(CANID::BattStatus, p[0]));
    ASSERT_TRUE(m_sim->sendFrame(CANID::BattDateTime, p[1]));
    ASSERT_TRUE(eventually([&] { return m_module->getBatteryDateTime() == 1700000000000LL; }));
    settle(); // the status frame has been handled as well
    EXPECT_EQ(m_module->getBatteryStatus(), BatteryStatus());
}

TEST_F(BatteryTest, ProductionDataKeepsTheSerialNumberAndPublishesTheSet)
{
    buildBattery();
    ASSERT_TRUE(eventually([&] { return m_parameters.size() == 1; }));
    EXPECT_EQ(m_module->getSerialNumber(), QStringLiteral("23CSB00120000345"));
    const Parameters set = m_parameters.values()[0];
    EXPECT_TRUE(Parameters::getReadValue(set, &BatteryParameter::LOCK) == Value{false});
    // The five serial-number pieces and the lock flag, each read on the plain request id.
    for (std::uint32_t id : {14u, 15u, 13u, 6u, 5u, 4u}) {
        const auto requests = m_sim->requestsFor(id);
        ASSERT_FALSE(requests.empty()) << id;
        EXPECT_FALSE(requests[0].authenticated);
        EXPECT_EQ(requests[0].data, (std::vector<std::uint8_t>{0, 0}));
    }
}

TEST_F(BatteryTest, ASerialNumberWithAPieceThatGaveNoValueIsNone)
{
    // SNCellOrigin is answered INVALID_PARAM: the piece counts as answered, its value does not.
    build(
        [this](Battery &b) {
            m_sim->module().reject(6, 1);
            b.registerSubscriber<Parameters>(this, BatteryProperty::PARAMETERS(),
                                             [this](const Parameters &p) { m_parameters.add(p); });
        },
        SimulatedBattery::Options{});
    ASSERT_TRUE(eventually([&] { return m_parameters.size() == 1; }));
    EXPECT_FALSE(gantrel::quorra::parameters::hasValue(
        Parameters::getReadValue(m_parameters.values()[0], &BatteryParameter::SERIAL_NUMBER)));
    EXPECT_EQ(m_module->getSerialNumber(), std::nullopt);
    // Once every piece answers, the serial number is there again.
    m_sim->module().clearRejections();
    m_module->readProductionData();
    EXPECT_EQ(m_module->getSerialNumber(), QStringLiteral("23CSB00120000345"));
}

TEST_F(BatteryTest, RestartSendsTheLeadInFrameThenTheCommand)
{
    buildBattery();
    ASSERT_TRUE(eventually([&] { return m_parameters.size() == 1; }));
    for (const bool toBootloader : {true, false}) {
        SCOPED_TRACE(toBootloader);
        const auto already = toolFrames().size();
        m_module->restart(toBootloader);
        const auto frames = toolFrames();
        ASSERT_EQ(frames.size(), already + 2);
        const auto &leadIn = frames[already];
        EXPECT_EQ(leadIn.getId(), 0x516);
        EXPECT_FALSE(leadIn.isExtended());
        EXPECT_EQ(std::vector<std::uint8_t>(leadIn.getData().begin(), leadIn.getData().end()),
                  std::vector<std::uint8_t>{0x55});
        const auto &command = frames[already + 1];
        EXPECT_EQ(command.getId(), 0x343);
        EXPECT_EQ(std::vector<std::uint8_t>(command.getData().begin(), command.getData().end()),
                  hexBytes(toBootloader ? "08000000" : "07000000"));
    }
}

TEST_F(BatteryTest, InBootloaderModeOnlyTheBootloaderIsRestarted)
{
    build({}, SimulatedBattery::Options{.status = 0x80});
    ASSERT_TRUE(m_module->isBootloaderMode());
    m_module->restart(true);
    for (const auto &f : toolFrames()) {
        EXPECT_NE(f.getId(), 0x516);
        EXPECT_NE(f.getId(), 0x343);
    }
    // Nor is the deep-sleep timeout written outside application mode.
    EXPECT_FALSE(m_module->resetSleepTimeout());
    for (const auto &f : toolFrames())
        EXPECT_NE(f.getId(), 0x443);
}

TEST_F(BatteryTest, TheSleepTimeoutIsAnAuthenticatedWriteOfFive)
{
    buildBattery();
    const auto &set = m_module->getDeepSleepParameters();
    ASSERT_NE(set.getWriter(), nullptr);
    EXPECT_EQ(set.getWriter()->size(), 1u);
    EXPECT_TRUE(m_module->resetSleepTimeout());
    ASSERT_TRUE(eventually([&] { return !m_sim->requestsFor(3).empty(); }));
    const auto write = m_sim->requestsFor(3).back();
    EXPECT_TRUE(write.authenticated);
    EXPECT_EQ(write.canId, QorCANMessage::idOf(CANID::BattParCmdReq_auth));
    EXPECT_TRUE(write.write);
    EXPECT_EQ(write.data, (std::vector<std::uint8_t>{0x05, 0x00}));
}

TEST_F(BatteryTest, CellTypeAndProductionDateAreKeptAsSet)
{
    buildBattery();
    EXPECT_EQ(m_module->getBatteryCellType(), std::nullopt);
    EXPECT_EQ(m_module->getBatteryProductionDate(), std::nullopt);
    m_module->setBatteryCellType(gantrel::quorra::battery::BatteryCellType::SAMSUNG);
    m_module->setBatteryProductionDate({2023, 3});
    EXPECT_EQ(m_module->getBatteryCellType(), gantrel::quorra::battery::BatteryCellType::SAMSUNG);
    EXPECT_EQ(m_module->getBatteryProductionDate(), (Battery::BatteryProductionDate{2023, 3}));
}

} // namespace
} // namespace gantrel::test::quorra
