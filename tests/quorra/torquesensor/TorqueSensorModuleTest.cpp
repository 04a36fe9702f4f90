// The torque-sensor module itself: frames into records and filtered samples, the essential read
// by module type with the BTC status, a second sensor after a reconnect, and restarts.
#include "TorqueSensorFixture.h"

#include "support/quorra/TestKeyStore.h"

#include "quorra/parameters/Parameters.h"
#include "quorra/torquesensor/parameters/TSParam.h"

#include <cmath>
#include <numbers>
#include <thread>

namespace gantrel::test::quorra {
namespace {

using gantrel::quorra::QorCANMessage;
using gantrel::quorra::torquesensor::RSN;
using gantrel::quorra::torquesensor::TorqueCadence;
using gantrel::quorra::torquesensor::TSStatus;
using CANID = QorCANMessage::CANID;

// One frame's worth of torque-and-cadence payload in tenths.
QorCANMessage torqueFrame(std::int16_t torque, std::int16_t cadence)
{
    const auto t = static_cast<std::uint16_t>(torque), c = static_cast<std::uint16_t>(cadence);
    return QorCANMessage(CANID::TSTrqCadence, {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(t >> 8),
                                               static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)});
}

class TorqueSensorFramesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (m_sensor)
            m_sensor->removeAllSubscribers(this);
    }
    std::shared_ptr<FrameFedTorqueSensor> m_sensor = gantrel::quorra::QuorraModule::create<FrameFedTorqueSensor>();
};

TEST_F(TorqueSensorFramesTest, FilteredSamplesFollowAnIndependentFilterAndPrecedeTheirRecord)
{
    std::vector<std::string> order;
    std::vector<RSN> samples;
    std::mutex mutex;
    m_sensor->registerSubscriber<RSN>(this, gantrel::quorra::torquesensor::TSProperty::RSN(), [&](const RSN &s) {
        std::lock_guard lock(mutex);
        samples.push_back(s);
        order.push_back("rsn");
    });
    m_sensor->registerSubscriber<TorqueCadence>(this, gantrel::quorra::torquesensor::TSProperty::TORQUE_CADENCE(),
                                                [&](const TorqueCadence &) {
                                                    std::lock_guard lock(mutex);
                                                    order.push_back("record");
                                                });
    // The reference: the taps from their definition, convolved here over the inputs so far.
    std::array<double, 49> h{};
    double sum = 0.0;
    for (int n = 0; n < 49; ++n) {
        const int k = n - 24;
        const double fc = 10.0 / 90.9;
        const double s = k == 0 ? 2 * fc : std::sin(2 * std::numbers::pi * fc * k) / (std::numbers::pi * k);
        h[n] = (0.42 - 0.5 * std::cos(2 * std::numbers::pi * n / 48) + 0.08 * std::cos(4 * std::numbers::pi * n / 48))
               * s;
        sum += h[n];
    }
    std::vector<double> inputs;
    int compared = 0;
    for (int i = 0; i < 120; ++i) {
        const auto raw = static_cast<std::int16_t>((i * 7919) % 4001 - 800); // -80.0 .. 320.0
        m_sensor->handleQorCANMessage(torqueFrame(raw, 55));
        inputs.push_back(raw / 10.0);
        double y = 0.0;
        for (int t = 0; t < 49 && t < static_cast<int>(inputs.size()); ++t)
            y += h[t] / sum * inputs[inputs.size() - 1 - t];
        const RSN &s = samples.back();
        EXPECT_EQ(s.getTorque(), raw / 10.0);
        EXPECT_EQ(s.getCadence(), 5.5);
        const double scaled = y * 10.0;
        if (std::abs(scaled - std::round(scaled)) > 1e-9) { // away from a cutting edge
            EXPECT_EQ(s.getFilteredTorque(), std::trunc(scaled) / 10.0) << i;
            ++compared;
        }
    }
    EXPECT_GT(compared, 100);
    EXPECT_EQ(samples.front().getFilteredTorque(), 0.0);

    // 3000.0 and more: the record alone, and the filter's history is untouched.
    order.clear();
    const RSN last = samples.back();
    m_sensor->handleQorCANMessage(torqueFrame(30000, 0));
    m_sensor->handleQorCANMessage(torqueFrame(32767, 0));
    EXPECT_EQ(order, (std::vector<std::string>{"record", "record"}));
    m_sensor->handleQorCANMessage(torqueFrame(29999, 0));
    EXPECT_EQ(order, (std::vector<std::string>{"record", "record", "rsn", "record"}));
    inputs.push_back(2999.9);
    double y = 0.0;
    for (int t = 0; t < 49; ++t)
        y += h[t] / sum * inputs[inputs.size() - 1 - t];
    EXPECT_NEAR(samples.back().getFilteredTorque(), y, 0.1);
    EXPECT_NE(samples.back(), last);
}

TEST_F(TorqueSensorFramesTest, ShortFramesPublishNothingAndStatusNamesTheType)
{
    int published = 0;
    m_sensor->registerSubscriber<TorqueCadence>(this, gantrel::quorra::torquesensor::TSProperty::TORQUE_CADENCE(),
                                                [&](const TorqueCadence &) { ++published; });
    m_sensor->registerSubscriber<TSStatus>(this, gantrel::quorra::torquesensor::TSProperty::STATUS(),
                                           [&](const TSStatus &s) {
                                               ++published;
                                               EXPECT_EQ(s.getStatusFlags().begin()->first, "699201");
                                           });
    m_sensor->handleQorCANMessage(QorCANMessage(CANID::TSTrqCadence, {0x01, 0x02, 0x03}));
    m_sensor->handleQorCANMessage(QorCANMessage(CANID::TSStatus, {0x01}));
    m_sensor->handleQorCANMessage(QorCANMessage(CANID::TSCmdResp, std::initializer_list<std::uint8_t>{}));
    EXPECT_EQ(published, 0);
    m_sensor->handleQorCANMessage(QorCANMessage(CANID::TSStatus, {0x00, 0x00, 0x01}));
    EXPECT_EQ(published, 1);
}

class TorqueSensorModuleTest : public TorqueSensorFixture
{
};

TEST_F(TorqueSensorModuleTest, EssentialReadOfATorqueSensorDerivesTheBtcStatus)
{
    m_bike = std::make_unique<SimulatedQuorraBike>();
    m_sim = &m_bike->add<SimulatedTorqueSensor>(sensorOptions());
    fillItems(*m_sim);
    const float first = 0.0f, second = 6.55f;
    const auto bits = [](float f) {
        const auto u = std::bit_cast<std::uint32_t>(f);
        return Bytes{std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16), std::uint8_t(u >> 24)};
    };
    m_sim->setItem(Item::DTC_LUT_VALUE_0.id(), bits(first));
    m_sim->setItem(Item::DTC_LUT_VALUE_21.id(), bits(second));
    m_sim->setItem(Item::SERIAL_NUMBER.id(), {0x87, 0xD6, 0x12, 0x00});
    m_sensor = gantrel::quorra::QuorraModule::create<TorqueSensor>();
    m_sensor->setTimings(kFast);
    m_sensor->setCommandTimings(kCommandTimings);
    // What a subscriber of the read set (the product information page) finds when the set comes.
    std::mutex mutex;
    std::vector<TorqueSensor::BTCStatus> withTheSet;
    m_sensor->registerSubscriber<TSParametersMS>(this, TSProperty::PARAMETERS_MS(), [&](const TSParametersMS &) {
        const auto status = m_sensor->getBtcStatus();
        std::lock_guard lock(mutex);
        withTheSet.push_back(status);
    });
    m_sensor->setCANIf(m_bike->toolEnd());
    ASSERT_TRUE(eventually([&] { return m_sensor->getBtcStatus() == TorqueSensor::BTCStatus::ON; }));
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return !withTheSet.empty();
    }));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(withTheSet.front(), TorqueSensor::BTCStatus::ON) << "the status is stored before the set goes out";
    }
    EXPECT_EQ(m_sensor->getHardwareID(), QStringLiteral("21A12345"));
    EXPECT_EQ(m_sensor->getSerialNumber(), QStringLiteral("1234567"));
    // Seven items, the hardware id as two.
    EXPECT_EQ(m_sim->requestCount(0x31), 8);
}

TEST_F(TorqueSensorModuleTest, ASecondSensorNeverShowsTheFirstOnesIdentity)
{
    build();
    ASSERT_EQ(m_sensor->getHardwareID(), QStringLiteral("21A12345"));
    ASSERT_NE(m_sensor->getBtcStatus(), TorqueSensor::BTCStatus::NA);

    // The first sensor leaves; a second one, whose reads fail, takes its place.
    m_bike->remove(m_sim);
    ASSERT_TRUE(eventually([&] {
        m_sensor->updateConnected(); // the Quorra system's timer does this in the program
        return !m_sensor->isAppConnected();
    }));
    m_sensor->waitUntilQuiet();
    EXPECT_FALSE(m_sensor->getHardwareID());
    EXPECT_EQ(m_sensor->getBtcStatus(), TorqueSensor::BTCStatus::NA);
    m_sim = &m_bike->add<SimulatedTorqueSensor>(sensorOptions());
    ASSERT_TRUE(eventually([&] { return m_sensor->isAppConnected(); }));
    ASSERT_TRUE(eventually([&] { return m_sim->requestCount(0x31) >= 3; }));
    // The connection's essential read runs as a background task the state change starts: once
    // the change has run and no task runs, what the read took over is there.
    ASSERT_TRUE(m_sensor->waitUntilQuiet());
    ASSERT_TRUE(eventually([&] { return m_sensor->backgroundTasksRunning() == 0; }));
    EXPECT_FALSE(m_sensor->getHardwareID());
    EXPECT_EQ(m_sensor->getBtcStatus(), TorqueSensor::BTCStatus::NA);
}

TEST_F(TorqueSensorModuleTest, OtherSensorTypesUseOrdinaryParameters)
{
    m_bike = std::make_unique<SimulatedQuorraBike>();
    m_sim = &m_bike->add<SimulatedTorqueSensor>(sensorOptions(13)); // TORQUE_SENSOR_2
    using gantrel::quorra::torquesensor::parameters::TSParam;
    m_sim->module().setValue(TSParam::SerNumLSB.getId(), "H", {0x5678});
    m_sim->module().setValue(TSParam::SerNumMSB.getId(), "H", {0x1234});
    m_sim->module().setValue(TSParam::PrdDateLSB.getId(), "H", {0x0000});
    m_sim->module().setValue(TSParam::PrdDateMSB.getId(), "H", {0x6000});
    Published<gantrel::quorra::parameters::Parameters> batches;
    m_sensor = gantrel::quorra::QuorraModule::create<TorqueSensor>();
    m_sensor->setTimings(kFast);
    m_sensor->setCommandTimings(kCommandTimings);
    m_sensor->registerSubscriber<gantrel::quorra::parameters::Parameters>(
        this, TSProperty::PARAMETERS(), [&](const gantrel::quorra::parameters::Parameters &p) { batches.add(p); });
    m_sensor->setCANIf(m_bike->toolEnd());
    ASSERT_TRUE(eventually([&] { return batches.size() == 1; }));
    // The serial number is taken over as its batch is handled, which may end after it is published.
    EXPECT_TRUE(eventually([&] { return m_sensor->getSerialNumber() == QStringLiteral("305419896"); }));
    EXPECT_FALSE(m_sensor->getHardwareID());
    EXPECT_EQ(m_sensor->getBtcStatus(), TorqueSensor::BTCStatus::NA);
    EXPECT_EQ(m_sim->requestCount(0x31), 0);

    // Its restart executes Rst (or Go2BL) on the authenticated request id; nothing on the
    // command channel.
    ASSERT_TRUE(TestKeyStore::install());
    ASSERT_TRUE(m_sim->sendTorqueCadence(0, 0)); // puts a challenge in force
    m_sensor->restart(false);
    m_sensor->restart(true);
    ASSERT_TRUE(eventually([&] { return m_sim->module().requestCount() >= 6; }));
    EXPECT_TRUE(m_sim->requests().empty());
}

TEST_F(TorqueSensorModuleTest, RestartOfATorqueSensorGoesThroughTheCommandChannel)
{
    build();
    m_sensor->restart(true);
    ASSERT_TRUE(eventually([&] { return m_sim->requestCount(0x70) == 1; }));
    m_sensor->restart(false);
    ASSERT_TRUE(eventually([&] { return m_sim->requestCount(0x7C) == 1; }));
    EXPECT_EQ(m_sim->requestCount(0x7F), 1); // the reset needs the lock opened first
    m_bike->toolEnd()->setConnected(false);
    m_sim->clearRequests();
    m_sensor->restart(false);
    // A command would go out from a background task: once none runs and the bus has delivered
    // what was written, the simulated sensor has every request.
    ASSERT_TRUE(eventually([&] { return m_sensor->backgroundTasksRunning() == 0; }));
    ASSERT_TRUE(m_bike->bus()->waitUntilDelivered());
    EXPECT_TRUE(m_sim->requests().empty());
    m_bike->toolEnd()->setConnected(true);
}

} // namespace
} // namespace gantrel::test::quorra
