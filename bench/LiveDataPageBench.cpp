// The live-data page fed at the simulated bike's frame rate: UI-thread time spent on one
// second's worth of live records (about 200 records a second over the page's 17 live keys),
// and the delay from a record dispatched on the bus thread to the label showing it.
// bench-links: gantrel_basic gantrel_test_support_core
#include "basic/controllers/QorLiveDataController.h"
#include "connectivity/CANManager.h"
#include "quorra/QorSystem.h"
#include "quorra/battery/Battery.h"
#include "quorra/battery/BatteryChargeHealth.h"
#include "quorra/battery/BatteryProperty.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorProperty.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <benchmark/benchmark.h>

#include <chrono>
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
        const std::uint8_t payload[] = {0, 0, 1, 0, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                        static_cast<std::uint8_t>(n >> 16), 0};
        const quorra::motor::MotorSpeedSensor record(payload);
        const QString expected = QString::number(n & 0xffffff);
        std::thread bus([&] { rig.system->getMotor()->dispatchProperty(quorra::motor::MotorProperty::SPEED_SENSOR(), record); });
        while (ticks->text() != expected)
            QCoreApplication::processEvents();
        bus.join();
    }
}
BENCHMARK(BM_FrameToLabelDelay)->Unit(benchmark::kMicrosecond);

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
