// The system report's live-data snapshot: values published from several module threads at once
// during the motor waits become the record's texts (units by the user's settings, the torque
// sensor's temperature plain) and the IoT and gear-sensor firmware versions land in the extra
// values; nothing arrives once the snapshot has ended.
#include "basic/controllers/quorra/QorSystemReportCollection.h"

#include "core/settings/Settings.h"
#include "quorra/HeartBeat.h"
#include "quorra/QuorraModule.h"
#include "quorra/battery/Battery.h"
#include "quorra/battery/BatteryChargeHealth.h"
#include "quorra/battery/BatteryProperty.h"
#include "quorra/battery/BatteryTemps.h"
#include "quorra/gearsensor/GearSensor.h"
#include "quorra/gearsensor/GearSensorProperty.h"
#include "quorra/iot/IoTDevice.h"
#include "quorra/iot/IoTProperty.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorProperty.h"
#include "quorra/motor/MotorStatus1.h"
#include "quorra/motor/MotorStatus4.h"
#include "quorra/torquesensor/TSProperty.h"
#include "quorra/torquesensor/TSStatus.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "support/core/ShellFixture.h"
#include "support/quorra/CapturingConsole.h"
#include "utility/OutputConsole.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <thread>
#include <vector>

namespace gantrel::test {
namespace {

namespace gq = ::gantrel::quorra;
using basic::controllers::QorSystemReportCollection;
using core::helpers::QorLiveData;
using F = QorLiveData::Field;
using Module = QorSystemReportCollection::Module;

// The result only views the array and copies nothing. Callers pass temporaries, which live until
// the end of the full expression, so a returned span must be used up in that same expression and
// never be kept in a variable.
template <std::size_t N>
std::span<const std::uint8_t> bytes(const std::array<std::uint8_t, N>& a)
{
    return {a.data(), a.size()};
}

// Runs `during` at the first motor wait of the snapshot; the other waits return at once.
class ScriptedWaits : public QorSystemReportCollection::Waits
{
public:
    // Set this after make(), which replaces the whole object and so also starts motorWaits at 0
    // again.
    std::function<void()> during;
    int motorWaits = 0;
    void awaitModule(Module module, QorSystemReportCollection::Latch&, std::chrono::milliseconds) override
    {
        // The order of the terms matters: the count goes up for motor waits only, and for each of
        // them, whether or not a script is set. Only the call that finds the count at 0 runs the
        // script.
        if (module == Module::MOTOR && motorWaits++ == 0 && during)
            during();
    }
};

class QorSystemReportSnapshotThreadTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
    }
    void TearDown() override
    {
        // The report goes first, while the console and the base fixture it may still use are in
        // place; the rest undoes SetUp in reverse.
        m_report.reset();
        utility::OutputConsole::resetForTesting();
        ShellFixture::TearDown();
    }

    // Builds a fresh report over the fixture's modules, which stay the same for both cases of the
    // test. One flag switches distance and temperature together: 1 is imperial, 0 metric.
    void make(bool imperial)
    {
        auto settings = std::make_shared<core::settings::Settings>();
        settings->set_distance_units(imperial ? 1 : 0);
        settings->set_temp_units(imperial ? 1 : 0);
        m_waits = std::make_shared<ScriptedWaits>();
        // The report is given the addresses of these latches, so they are static and outlive every
        // report that make() builds.
        static QorSystemReportCollection::Latch display, motor, battery, ts;
        // The two null entries are the display and the range extender. The display's one is what
        // the test relies on when it expects displayStatus to have no value.
        m_report = std::make_unique<QorSystemReportCollection>(
            QorSystemReportCollection::Modules{m_motor, nullptr, m_battery, m_ts, m_iot, m_gs, nullptr},
            QorSystemReportCollection::Latches{&display, &motor, &battery, &ts}, core::auth::AuthRoles::OEM, settings,
            m_waits);
    }

    // Publishes every value of the script, each module from a thread of its own, all at once.
    void publishAll()
    {
        // The threads capture both heartbeats by reference. That holds because the joins at the
        // end of this method come before these locals go away.
        const gq::HeartBeat iotBeat(QByteArray::fromHex("0102030405000000"));
        const gq::HeartBeat gsBeat(QByteArray::fromHex("0a0b0c0d0e000000"));
        std::vector<std::thread> threads;
        // The same value is sent 50 times so that this thread overlaps with the others. As no two
        // threads publish the same property, the final texts don't depend on how the threads
        // interleave.
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                m_iot->dispatchProperty(gq::iot::IoTProperty::HEART_BEAT(), iotBeat);
        });
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                m_gs->dispatchProperty(gq::gearsensor::GearSensorProperty::HEART_BEAT(), gsBeat);
        });
        threads.emplace_back([&] {
            // RSoc 87 %, MCU 25 degrees C, board 25.0 degrees C; 25.00 km/h.
            m_motor->dispatchProperty(
                gq::motor::MotorProperty::STATUS_1(),
                gq::motor::MotorStatus1(bytes(std::array<std::uint8_t, 8>{0, 87, 0, 0, 0, 25, 0xFA, 0})));
            // The first two bytes are little-endian: 0x09C4 is 2500 hundredths, so 25.00 km/h. In
            // the status above, 0xFA is 250 tenths, so 25.0 degrees for the board, while the MCU's
            // 25 is in whole degrees.
            m_motor->dispatchProperty(
                gq::motor::MotorProperty::STATUS_4(),
                gq::motor::MotorStatus4(bytes(std::array<std::uint8_t, 8>{0xC4, 0x09, 0, 0, 0, 0, 0, 0})));
        });
        threads.emplace_back([&] {
            // BMS board 25.50 degrees C; SoC 50 %, SoH 97 % (shown smoothed), 12.345 Ah.
            m_battery->dispatchProperty(
                gq::battery::BatteryProperty::TEMPERATURES(),
                gq::battery::BatteryTemps(bytes(std::array<std::uint8_t, 8>{0, 0, 0, 0, 0, 0, 0xF6, 0x09})));
            // Low byte first here too: 0x3039 is 12345, shown as 12.345 Ah, and in the
            // temperatures above 0x09F6 is 2550 hundredths, so 25.50 degrees.
            m_battery->dispatchProperty(
                gq::battery::BatteryProperty::CHARGE_HEALTH(),
                gq::battery::BatteryChargeHealth(bytes(std::array<std::uint8_t, 8>{50, 97, 0, 0, 0, 0, 0x39, 0x30})));
            // The sensor's own temperature, 25.5 degrees C.
            const auto status = gq::torquesensor::TSStatus::decode(
                bytes(std::array<std::uint8_t, 8>{0xFF, 0, 0, 0, 0, 0, 0, 0}), gq::ModuleType::TORQUE_SENSOR);
            // 0xFF is 255 tenths, so 25.5 degrees. If the bytes didn't decode, nothing would be
            // sent and the test's temperatureTs check would fail.
            if (status)
                m_ts->dispatchProperty(gq::torquesensor::TSProperty::STATUS(), *status);
        });
        // Joining here keeps the first motor wait from returning until every value has been sent,
        // so all of them arrive while the snapshot is still running.
        for (auto& t : threads)
            t.join();
    }

    std::shared_ptr<test::quorra::CapturingConsole> m_console = std::make_shared<test::quorra::CapturingConsole>();
    std::shared_ptr<gq::motor::Motor> m_motor = gq::QuorraModule::create<gq::motor::Motor>();
    std::shared_ptr<gq::battery::Battery> m_battery = gq::QuorraModule::create<gq::battery::Battery>();
    std::shared_ptr<gq::torquesensor::TorqueSensor> m_ts = gq::QuorraModule::create<gq::torquesensor::TorqueSensor>();
    std::shared_ptr<gq::iot::IoTDevice> m_iot = gq::QuorraModule::create<gq::iot::IoTDevice>();
    std::shared_ptr<gq::gearsensor::GearSensor> m_gs = gq::QuorraModule::create<gq::gearsensor::GearSensor>();
    std::shared_ptr<ScriptedWaits> m_waits;
    std::unique_ptr<QorSystemReportCollection> m_report;
};

TEST_F(QorSystemReportSnapshotThreadTest, ValuesFromManyThreadsBecomeTheRecordsTextsInUserUnits)
{
    struct Case
    {
        bool imperial;
        const char* mcu;
        const char* board;
        const char* bms;
        const char* speed;
    };
    // The imperial row follows from the same input: 25 * 9 / 5 + 32 is 77.0, 25.5 gives 77.9, and
    // 25 km/h is 15.53 miles/h, cut to one decimal. The MCU text has no decimal in Celsius but one
    // in Fahrenheit.
    const Case cases[] = {{false, "25 °C", "25.0 °C", "25.5 °C", "25.0 km/h"},
                          {true, "77.0 °F", "77.0 °F", "77.9 °F", "15.5 miles/h"}};
    for (const Case& c : cases) {
        make(c.imperial);
        m_waits->during = [this] { publishAll(); };
        m_report->systemLiveDataSnapshot();
        // The values come in during the first wait; the other two return at once and are only
        // counted.
        EXPECT_EQ(m_waits->motorWaits, 3);

        const auto live = m_report->liveDataSnapShot();
        EXPECT_EQ(live->get(F::batteryRSOC), QStringLiteral("87 %"));
        EXPECT_EQ(live->get(F::temperatureControlBoard), QString::fromUtf8(c.mcu));
        EXPECT_EQ(live->get(F::temperaturePowerBoard), QString::fromUtf8(c.board));
        EXPECT_EQ(live->get(F::temperaturePowerBattery), QString::fromUtf8(c.bms));
        EXPECT_EQ(live->get(F::bikeSpeed), QString::fromUtf8(c.speed));
        EXPECT_EQ(live->get(F::temperatureTs), QStringLiteral("25.5")); // plain, never converted
        EXPECT_EQ(live->get(F::batterySOC), QStringLiteral("50 %"));
        EXPECT_EQ(live->get(F::batterySOH), QStringLiteral("100 %"));
        EXPECT_EQ(live->get(F::batteryRemainingCapacity), QStringLiteral("12.345 Ah"));
        EXPECT_FALSE(live->get(F::displayStatus).has_value()); // no display: its rows stay empty

        const QVariantMap extra = m_report->extraData();
        // The expected number is decoded from the same bytes by HeartBeat itself, so this checks
        // that each module's version lands under its own key, not how a version is decoded.
        EXPECT_EQ(extra.value("IOTFWVersion").toLongLong(),
                  static_cast<qint64>(gq::HeartBeat(QByteArray::fromHex("0102030405000000")).fwVersion()));
        EXPECT_EQ(extra.value("GSFWVersion").toLongLong(),
                  static_cast<qint64>(gq::HeartBeat(QByteArray::fromHex("0a0b0c0d0e000000")).fwVersion()));

        // After the snapshot nothing reaches the record any more.
        m_motor->dispatchProperty(gq::motor::MotorProperty::STATUS_1(),
                                  gq::motor::MotorStatus1(bytes(std::array<std::uint8_t, 8>{0, 12, 0, 0, 0, 0, 0, 0})));
        // The same record object is read again. Had the late status with 12 % still been taken in,
        // the text would no longer be 87 %.
        EXPECT_EQ(live->get(F::batteryRSOC), QStringLiteral("87 %"));
    }
}

} // namespace
} // namespace gantrel::test
