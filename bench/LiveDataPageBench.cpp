// The live-data page fed at the simulated bike's frame rate: UI-thread time spent on one
// second's worth of live records (about 200 records a second over the page's 17 live keys),
// and the delay from a record dispatched on the bus thread to the label showing it. Beside it,
// in the same run, the Brenna live-data page fed at the simulated unit's full live-data rate
// (one frame every 50 ms, 47 values each), with the same two measures; and the Kovanta live-data
// page with every box subscribed, fed at the torque sensor's 5 ms status rate plus the other
// status frames at their cycles (252 frames a second), with the same two measures.
// bench-links: gantrel_basic gantrel_test_support_core
#include "arvion/torvel/Torvel.h"
#include "basic/controllers/brenna/LiveDataController.h"
#include "basic/controllers/kovanta/KovantaLiveDataBox.h"
#include "basic/controllers/kovanta/KovantaLiveDataController.h"
#include "basic/controllers/quorra/QorLiveDataController.h"
#include "connectivity/CANManager.h"
#include "quorra/QorSystem.h"
#include "quorra/battery/Battery.h"
#include "quorra/battery/BatteryChargeHealth.h"
#include "quorra/battery/BatteryProperty.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorProperty.h"

#include "core/ServiceGantrelApp.h"
#include "kovanta/Battery.h"
#include "kovanta/BatteryProperty.h"
#include "kovanta/ConnectorBracket.h"
#include "kovanta/ConnectorBracketProperty.h"
#include "kovanta/DriveUnit.h"
#include "kovanta/DriveUnitProperty.h"
#include "kovanta/IntegrationCable.h"
#include "kovanta/IntegrationCableProperty.h"
#include "kovanta/KovantaSystem.h"
#include "kovanta/Remote.h"
#include "kovanta/RemoteProperty.h"
#include "kovanta/TSProperty.h"
#include "kovanta/TorqueSensor.h"
#include "kovanta/VCU.h"
#include "kovanta/VCUProperty.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <span>
#include <vector>
#include <thread>

namespace {

using namespace gantrel;

class BenchPage : public basic::controllers::QorLiveDataController
{
public:
    void attach(const std::shared_ptr<quorra::QorSystem>& system)
    {
        m_qorSystem = system;
        m_motor = system->getMotor();
        m_battery = system->getBattery();
        m_display = system->getDisplay();
        m_torqueSensor = system->getTorqueSensor();
    }
};

struct Rig
{
    Rig()
    {
        page.attach(system);
        page.bindView(view.get());
        page.onLayOut();
        page.btnStartClick();
    }
    ~Rig() { page.btnStopClick(); }
    connectivity::CANManager manager{connectivity::CANManager::Dependencies{}};
    std::shared_ptr<quorra::QorSystem> system =
        std::make_shared<quorra::QorSystem>(quorra::QorSystem::Options{false, &manager, {}, {}});
    std::unique_ptr<QWidget> view{basic::controllers::QorLiveDataController::buildView()};
    BenchPage page;
};

// One second of bus traffic posted from a worker, then the UI thread drains it.
void BM_UiTimePerSecondOfFrames(benchmark::State& state)
{
    Rig rig;
    const std::uint8_t speed[] = {0x10, 0x09, 1, 0, 16, 0, 0, 0};
    const std::uint8_t health[] = {80, 95, 0, 0, 0, 0, 0x34, 0x30};
    const quorra::motor::MotorSpeedSensor speedRecord(speed);
    const quorra::battery::BatteryChargeHealth healthRecord(health);
    const int framesPerSecond = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::thread bus([&] {
            for (int i = 0; i < framesPerSecond; ++i) {
                if (i % 2)
                    rig.system->getMotor()->dispatchProperty(quorra::motor::MotorProperty::SPEED_SENSOR(), speedRecord);
                else
                    rig.system->getBattery()->dispatchProperty(quorra::battery::BatteryProperty::CHARGE_HEALTH(),
                                                               healthRecord);
            }
        });
        bus.join();
        state.ResumeTiming();
        QCoreApplication::processEvents();
    }
    state.counters["frames/s"] = framesPerSecond;
    // Time per shown value: a speed-sensor record shows two values, a charge-health record four.
    state.counters["values"] =
        benchmark::Counter(static_cast<double>(framesPerSecond) * 3,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UiTimePerSecondOfFrames)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// From dispatch on the bus thread to the label's new text on the UI thread.
void BM_FrameToLabelDelay(benchmark::State& state)
{
    Rig rig;
    QLabel* ticks = rig.page.valueLabel(QStringLiteral("lblTicksProperty"));
    std::uint32_t n = 0;
    for (auto _ : state) {
        ++n;
        const std::uint8_t payload[] = {0,
                                        0,
                                        1,
                                        0,
                                        static_cast<std::uint8_t>(n),
                                        static_cast<std::uint8_t>(n >> 8),
                                        static_cast<std::uint8_t>(n >> 16),
                                        0};
        const quorra::motor::MotorSpeedSensor record(payload);
        const QString expected = QString::number(n & 0xffffff);
        std::thread bus(
            [&] { rig.system->getMotor()->dispatchProperty(quorra::motor::MotorProperty::SPEED_SENSOR(), record); });
        while (ticks->text() != expected)
            QCoreApplication::processEvents();
        bus.join();
    }
}
BENCHMARK(BM_FrameToLabelDelay)->Unit(benchmark::kMicrosecond);

// --- the Brenna live-data page ------------------------------------------------------------------

class BrennaBenchPage : public basic::controllers::LiveDataController
{
public:
    void attach(const std::shared_ptr<arvion::torvel::Torvel>& torvel)
    {
        m_torvel = torvel;
        m_bundle = core::ServiceGantrelApp::getCoreBundle();
    }
};

struct BrennaRig
{
    BrennaRig()
    {
        page.attach(torvel);
        page.bindView(view.get());
        page.onLoad();
        page.onLayOut();
    }
    std::shared_ptr<arvion::torvel::Torvel> torvel = std::make_shared<arvion::torvel::Torvel>();
    std::unique_ptr<QWidget> view{basic::controllers::LiveDataController::buildView()};
    BrennaBenchPage page;
};

// A full frame of the unit: every value set, the number in the motor's rpm.
arvion::torvel::properties::LiveDataValues brennaFrame(int n)
{
    arvion::torvel::properties::LiveDataValues v;
    for (auto* field : {&v.temperatureControlBoard,
                        &v.temperatureGearbox,
                        &v.temperaturePowerBoard,
                        &v.temperatureBattery,
                        &v.voltageLogic,
                        &v.voltagePower,
                        &v.batterySoc,
                        &v.batteryRemainingCapacity,
                        &v.batteryCurrentDelivery,
                        &v.supportLevel,
                        &v.systemActive,
                        &v.lightBrightness,
                        &v.torqueUser,
                        &v.cadenceUser,
                        &v.ticks,
                        &v.tickLastPeriod,
                        &v.speedSensorDetected,
                        &v.bikeSpeed,
                        &v.maxRpmMotorSet,
                        &v.torqueMotorSet,
                        &v.powerFactorMotor,
                        &v.supportLevelSet,
                        &v.motorOnSet,
                        &v.currentMotor,
                        &v.torqueMotor,
                        &v.systemHour,
                        &v.systemMinute,
                        &v.systemSecond,
                        &v.systemDay,
                        &v.systemMonth,
                        &v.systemYear,
                        &v.motorOutputPower,
                        &v.batteryDischargeSetState,
                        &v.softFaultDetected,
                        &v.hardFaultDetected,
                        &v.rainModeActivated,
                        &v.v12ConnectorBoxLampCurrent})
        *field = 12;
    for (auto* flag : {&v.batteryDischargeState, &v.batteryChargeState, &v.remoteDetected, &v.batteryDetected,
                       &v.v12ConnectorBoxDetected, &v.bottomBracketDetected, &v.v12ConnectorBoxMosfetStatus,
                       &v.v12ConnectorBoxLightCommand, &v.v12ConnectorBoxLightDisconnected, &v.v12ConnectorBoxOverCurrent,
                       &v.v12ConnectorBoxPoor12V, &v.v12ConnectorBoxPowerStageFail, &v.remoteLightCommand})
        *flag = true;
    v.torvelInternalState = arvion::ArvionModule::InternalState::OPERATIONAL;
    v.rpmsMotor = n;
    return v;
}

constexpr int kBrennaValuesPerFrame = 47;

// One second of the unit's frames refilled on a decoder thread, then the UI thread shows them.
void BM_BrennaUiTimePerSecondOfFrames(benchmark::State& state)
{
    BrennaRig rig;
    const int framesPerSecond = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::thread decoder([&] {
            for (int i = 0; i < framesPerSecond; ++i)
                rig.torvel->getLiveData().store(brennaFrame(i));
        });
        decoder.join();
        state.ResumeTiming();
        QCoreApplication::processEvents();
    }
    state.counters["frames/s"] = framesPerSecond;
    state.counters["values"] =
        benchmark::Counter(static_cast<double>(framesPerSecond) * kBrennaValuesPerFrame,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// 20 frames a second is the simulated unit's full rate (50 ms between frames).
BENCHMARK(BM_BrennaUiTimePerSecondOfFrames)->Arg(20)->Arg(200)->Unit(benchmark::kMicrosecond);

// From the record refilled on the decoder thread to the label's new text on the UI thread.
void BM_BrennaFrameToLabelDelay(benchmark::State& state)
{
    BrennaRig rig;
    QLabel* rpm = rig.page.valueLabel(QStringLiteral("lblRpmsMotorProperty"));
    int n = 0;
    for (auto _ : state) {
        ++n;
        const QString expected = QString::number(n) + QStringLiteral(" RPM");
        std::thread decoder([&] { rig.torvel->getLiveData().store(brennaFrame(n)); });
        while (rpm->text() != expected)
            QCoreApplication::processEvents();
        decoder.join();
    }
}
BENCHMARK(BM_BrennaFrameToLabelDelay)->Unit(benchmark::kMicrosecond);

// --- the Kovanta live-data page -----------------------------------------------------------------

class KovantaBenchPage : public basic::controllers::KovantaLiveDataController
{
public:
    void attach(const std::shared_ptr<kovanta::KovantaSystem>& system)
    {
        m_kv1System = system;
        m_driveUnit = system->getDriveUnit();
        m_vcu = system->getVCU();
        m_kv1Battery = system->getBattery();
        m_kv1TorqueSensor = system->getTorqueSensor();
        m_remote = system->getRemote();
        m_connectorBracket = system->getConnectorBracket();
        m_integrationCable = system->getIntegrationCable();
    }
};

struct KovantaRig
{
    KovantaRig()
    {
        page.attach(system);
        page.bindView(view.get());
        page.onLoad();
        page.onLayOut();
        page.btnStartClick();
    }
    ~KovantaRig() { page.btnStopClick(); }
    std::shared_ptr<kovanta::KovantaSystem> system = std::make_shared<kovanta::KovantaSystem>();
    std::unique_ptr<QWidget> view{basic::controllers::KovantaLiveDataController::buildView()};
    KovantaBenchPage page;
};

template <typename Record>
Record kovantaRecord(std::uint8_t fill)
{
    std::array<std::uint8_t, 64> bytes{};
    bytes.fill(fill);
    return Record(std::span(bytes.data(), Record::PayloadSize));
}

// A torque-sensor frame whose torque is n tenths (the box's first row).
kovanta::autogenerated::TorqueSensor_Status_auth tsFrame(std::uint16_t n)
{
    std::array<std::uint8_t, 32> bytes{};
    bytes[2] = 0x05;
    bytes[12] = static_cast<std::uint8_t>(n);
    bytes[13] = static_cast<std::uint8_t>(n >> 8);
    return kovanta::autogenerated::TorqueSensor_Status_auth(std::span(bytes.data(), bytes.size()));
}

// One second of the bike's status frames posted from a bus thread, then the UI thread drains it.
void BM_KovantaUiTimePerSecondOfFrames(benchmark::State& state)
{
    namespace ka = kovanta::autogenerated;
    KovantaRig rig;
    const auto du = kovantaRecord<ka::DriveUnit_Status>(3);
    const auto battery = kovantaRecord<ka::Battery_Status>(3);
    const auto vcu = kovantaRecord<ka::VCU_Status>(3);
    const auto gnss = kovantaRecord<ka::VCU_GNSS>(3);
    const auto remote = kovantaRecord<ka::Remote_Status>(3);
    const auto bracket = kovantaRecord<ka::ConnectorBracket_Status>(3);
    const auto cable = kovantaRecord<ka::IntegrationCable_Status>(3);
    std::vector<ka::TorqueSensor_Status_auth> ts;
    for (std::uint16_t i = 0; i < 200; ++i)
        ts.push_back(tsFrame(i));
    auto& s = *rig.system;
    for (auto _ : state) {
        state.PauseTiming();
        std::thread bus([&] {
            for (int i = 0; i < 200; ++i) {
                s.getTorqueSensor()->dispatchProperty(kovanta::TSProperty::STATUS_AUTH(), ts[i], 0);
                if (i % 20 == 0) { // the 100 ms frames
                    s.getDriveUnit()->dispatchProperty(kovanta::DriveUnitProperty::STATUS(), du, 0);
                    s.getBattery()->dispatchProperty(kovanta::BatteryProperty::STATUS(), battery, 0);
                    s.getVCU()->dispatchProperty(kovanta::VCUProperty::STATUS(), vcu, 0);
                    s.getConnectorBracket()->dispatchProperty(kovanta::ConnectorBracketProperty::STATUS(), bracket, 0);
                    s.getIntegrationCable()->dispatchProperty(kovanta::IntegrationCableProperty::STATUS(), cable, 0);
                }
                if (i == 0) { // the 1 s frames
                    s.getVCU()->dispatchProperty(kovanta::VCUProperty::GNSS(), gnss, 0);
                    s.getRemote()->dispatchProperty(kovanta::RemoteProperty::STATUS(), remote, 0);
                }
            }
        });
        bus.join();
        state.ResumeTiming();
        QCoreApplication::processEvents();
    }
    state.counters["frames/s"] = 252;
}
BENCHMARK(BM_KovantaUiTimePerSecondOfFrames)->Unit(benchmark::kMicrosecond);

// From a torque-sensor frame dispatched on the bus thread to its box's torque row.
void BM_KovantaFrameToLabelDelay(benchmark::State& state)
{
    KovantaRig rig;
    const basic::controllers::KovantaLiveDataBox* box = rig.page.box(QStringLiteral("TorqueSensor_Status_auth"));
    std::uint16_t n = 0;
    for (auto _ : state) {
        n = static_cast<std::uint16_t>((n + 1) % 30000);
        const auto frame = tsFrame(n);
        const QString expected = QString::number(n / 10) + QLatin1Char('.') + QString::number(n % 10);
        std::thread bus(
            [&] { rig.system->getTorqueSensor()->dispatchProperty(kovanta::TSProperty::STATUS_AUTH(), frame, 0); });
        while (box->valueText(QStringLiteral("Torque")) != expected)
            QCoreApplication::processEvents();
        bus.join();
    }
}
BENCHMARK(BM_KovantaFrameToLabelDelay)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
