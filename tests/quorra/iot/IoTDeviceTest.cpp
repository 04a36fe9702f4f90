// The IoT module against a simulated IoT module: its parameter table, the serial number read
// on entering application mode, one state-of-charge read per heart-beat in application mode
// only, and what a completed, a partial or an unanswered read leaves behind.
#include "../battery/ModuleOnBike.h"
#include "../parameters/impl/KindFixtures.h"

#include "support/quorra/SimulatedIoT.h"

#include "quorra/iot/IoTDevice.h"
#include "quorra/iot/parameters/IoTParam.h"
#include "quorra/iot/parameters/IoTParameter.h"

#include <algorithm>
#include <chrono>

namespace gantrel::test::quorra {
namespace {

using namespace std::chrono_literals;
using gantrel::quorra::iot::IoTDevice;
using gantrel::quorra::iot::IoTProperty;
using gantrel::quorra::iot::parameters::IoTParam;
using gantrel::quorra::iot::parameters::IoTParameter;
using gantrel::quorra::parameters::Parameters;

constexpr std::uint32_t kSoc = 7;
constexpr std::uint32_t kSerial0 = 3;

class IoTDeviceTest : public ModuleOnBike<IoTDevice, SimulatedIoT>
{
protected:
    // Heart-beats only when the test sends them; the first one connects the module.
    void buildIoT(std::uint8_t status = 0, const std::function<void(SimulatedIoT &)> &prepare = {})
    {
        m_kick = [this] { m_sim->sendHeartBeat(); };
        build(
            [&](IoTDevice &) {
                if (prepare)
                    prepare(*m_sim);
                collect(IoTProperty::PARAMETERS(), m_parameters);
            },
            SimulatedIoT::Options{.status = status, .heartBeatPeriod = 0ms});
    }

    // Whether the console has a line that ends with the text (a read that gave up says so).
    bool logged(const QString &end) const
    {
        const QStringList lines = m_console->lines();
        return std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return line.endsWith(end); });
    }

    Published<Parameters> m_parameters;
};

TEST(IoTParametersTest, TableAndTypedParameters)
{
    using namespace kindtest;
    const auto rows = IoTParam::values();
    ASSERT_EQ(rows.size(), 8u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->getId(), i);
        EXPECT_EQ(rows[i]->canRead(), i > 0);
        EXPECT_FALSE(rows[i]->canSecureRead());
        EXPECT_FALSE(rows[i]->canWrite());
        EXPECT_FALSE(rows[i]->canExecute());
    }
    EXPECT_EQ(IoTParam::IOTSerial2.getValueMask(), "BB");
    EXPECT_EQ(IoTParam::IOTSerial2.encode(false, std::vector<std::int64_t>{0, 0}), QByteArray::fromHex("05000000"));
    const Answers all{{&IoTParam::IOTSerial0, {0x12, 0xAB}},
                      {&IoTParam::IOTSerial1, {0x00, 0x01}},
                      {&IoTParam::IOTSerial2, {0xFF, 0x10}},
                      {&IoTParam::IOTSerial3, {0x7C, 0x00}}};
    for (const ReadCase &c : std::vector<ReadCase>{
             {"serial", &IoTParameter::SERIAL_NUMBER, all, Value{QStringLiteral("12ab0001ff107c00")}},
             // A serial number with an unanswered piece is no serial number.
             {"serial, first piece only", &IoTParameter::SERIAL_NUMBER, {all[0]}, Value{}},
             {"serial, nothing answered", &IoTParameter::SERIAL_NUMBER, {}, Value{}},
             {"soc", &IoTParameter::SOC, {{&IoTParam::IOTSoc, {87}}}, Value{std::int32_t{87}}},
             {"soc unanswered", &IoTParameter::SOC, {}, Value{}},
         })
        checkRead(c);
}

TEST_F(IoTDeviceTest, EnteringApplicationModeReadsSerialNumberAndCharge)
{
    buildIoT();
    ASSERT_TRUE(eventually([&] { return m_parameters.size() == 2; }));
    EXPECT_EQ(m_module->getSerialNumber(), QStringLiteral("12ab0001ff107c00"));
    EXPECT_EQ(m_module->getSoc(), 87);
    // A request waited on long enough is asked again: every piece was asked at least once.
    EXPECT_GE(m_sim->readsOf(kSoc), 1);
    for (std::uint32_t id = kSerial0; id < kSerial0 + 4; ++id)
        EXPECT_GE(m_sim->readsOf(id), 1) << id;
    // Every request goes on the plain request id.
    for (const auto &f : m_bike->toolEnd()->writtenFrames())
        EXPECT_EQ(f.getId(), 0x348);
}

TEST_F(IoTDeviceTest, EveryHeartBeatInApplicationModeReadsTheCharge)
{
    buildIoT();
    ASSERT_TRUE(eventually([&] { return m_parameters.size() == 2; }));
    m_sim->setSoc(55);
    // One read, and one published set, per heart-beat. Each heart-beat waits for the set of the
    // one before: reads that overlap may all take the same answer, so one request can serve two.
    for (std::size_t i = 0; i < 10; ++i) {
        m_sim->sendHeartBeat();
        ASSERT_TRUE(eventually([&] { return m_parameters.size() == 3 + i; })) << i;
    }
    settle();
    EXPECT_EQ(m_parameters.size(), 12u);
    EXPECT_GE(m_sim->readsOf(kSoc), 11);
    EXPECT_EQ(m_module->getSoc(), 55);
    // A read of the charge alone leaves the serial number and publishes its own set.
    EXPECT_EQ(m_module->getSerialNumber(), QStringLiteral("12ab0001ff107c00"));
    const auto sets = m_parameters.values();
    for (std::size_t i = 2; i < sets.size(); ++i) {
        ASSERT_NE(sets[i].getReader(), nullptr) << i;
        EXPECT_EQ(sets[i].getReader()->size(), 1u) << i;
    }

    // When the module stops answering, the charge keeps its last value.
    m_sim->module().setSilent(true);
    m_sim->setSoc(20);
    m_sim->sendHeartBeat();
    // The read ends: it gives up, or takes an answer to an earlier request of the charge that was
    // asked again and still on its way (it carries the old value).
    ASSERT_TRUE(eventually(
        [&] { return logged(QStringLiteral("Error reading Iot Device param IOTSoc")) || m_parameters.size() == 13; }));
    // The heart-beat's request may reach the module only after the read took that earlier answer.
    EXPECT_TRUE(eventually([&] { return m_sim->readsOf(kSoc) >= 12; }));
    EXPECT_EQ(m_module->getSoc(), 55);
}

TEST_F(IoTDeviceTest, HeartBeatsInBootloaderModeReadNothing)
{
    buildIoT(0x80);
    ASSERT_TRUE(m_module->inBootloaderMode());
    for (int i = 0; i < 3; ++i)
        m_sim->sendHeartBeat();
    settle(); // the heart-beats have been handled
    EXPECT_EQ(m_sim->readsOf(kSoc), 0);
    EXPECT_EQ(m_sim->readsOf(kSerial0), 0);
    EXPECT_EQ(m_module->getSoc(), std::nullopt);
    EXPECT_TRUE(m_bike->toolEnd()->writtenFrames().empty());
}

TEST_F(IoTDeviceTest, APartlyAnsweredSerialNumberIsNotKept)
{
    buildIoT(0, [](SimulatedIoT &sim) { sim.module().reject(kSerial0 + 2, 1); });
    ASSERT_TRUE(eventually([&] { return m_sim->readsOf(kSerial0 + 3) >= 1 && m_module->getSoc().has_value(); }));
    // The serial-number read has given up.
    ASSERT_TRUE(eventually([&] { return logged(QStringLiteral("Error reading Iot Device param IOTSerial2")); }));
    EXPECT_EQ(m_module->getSerialNumber(), std::nullopt);
    // A page asking again once the module answers gets it.
    m_sim->module().clearRejections();
    m_module->readEssentialParameters();
    ASSERT_TRUE(eventually([&] { return m_module->getSerialNumber() == QStringLiteral("12ab0001ff107c00"); }));
}

} // namespace
} // namespace gantrel::test::quorra
