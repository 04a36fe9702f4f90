// The live-data page under racing bus threads: records published by modules on several threads
// while the UI thread runs Start, Stop and the queued deliveries; once Stop has returned and the
// queue is drained, no handler changes a label any more.
// Not a ThreadSanitizer suite: the deliveries cross to the UI thread through Qt's event queue,
// whose locking Debian's Qt hides from the sanitizer.
#include "basic/controllers/quorra/QorLiveDataController.h"

#include "connectivity/CANManager.h"
#include "core/ServiceGantrelApp.h"
#include "quorra/QorSystem.h"
#include "quorra/battery/Battery.h"
#include "quorra/battery/BatteryChargeHealth.h"
#include "quorra/battery/BatteryProperty.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorProperty.h"
#include "support/core/ShellFixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace gantrel::test {
namespace {

namespace gq = ::gantrel::quorra;

class RacingPage : public basic::controllers::QorLiveDataController
{
public:
    void attach(const std::shared_ptr<gq::QorSystem>& system)
    {
        m_qorSystem = system;
        m_motor = system->getMotor();
        m_battery = system->getBattery();
        m_display = system->getDisplay();
        m_torqueSensor = system->getTorqueSensor();
        m_role = core::auth::AuthRoles::VELKO_SERVICE;
    }
};

class QorLiveDataPageStopTest : public ShellFixture
{
};

TEST_F(QorLiveDataPageStopTest, StopWhileBusThreadsPublishLeavesNoLateUpdates)
{
    connectivity::CANManager manager{connectivity::CANManager::Dependencies{}};
    auto system = std::make_shared<gq::QorSystem>(gq::QorSystem::Options{false, &manager, {}, {}});
    std::unique_ptr<QWidget> view(basic::controllers::QorLiveDataController::buildView());
    auto page = std::make_shared<RacingPage>();
    page->attach(system);
    page->bindView(view.get());
    page->onLayOut();

    const std::uint8_t speed[] = {0, 0, 1, 0, 16, 0, 0, 0};
    const std::uint8_t health[] = {19, 95, 0, 0, 0, 0, 0x34, 0x30};
    const gq::motor::MotorSpeedSensor speedRecord(speed);
    const gq::battery::BatteryChargeHealth healthRecord(health);
    std::atomic<int> running{3};
    std::vector<std::thread> bus;
    for (int i = 0; i < 3; ++i)
        bus.emplace_back([&, i] {
            for (int n = 0; n < 300; ++n) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                if (i % 2)
                    system->getMotor()->dispatchProperty(gq::motor::MotorProperty::SPEED_SENSOR(), speedRecord);
                else
                    system->getBattery()->dispatchProperty(gq::battery::BatteryProperty::CHARGE_HEALTH(), healthRecord);
            }
            --running;
        });
    while (running.load() > 0) {
        page->btnStartClick();
        QCoreApplication::processEvents();
        page->btnStopClick();
        QCoreApplication::processEvents();
    }
    for (auto& t : bus)
        t.join();
    QCoreApplication::processEvents();
    page->resetView();
    system->getMotor()->dispatchProperty(gq::motor::MotorProperty::SPEED_SENSOR(), speedRecord);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->valueLabel(QStringLiteral("lblTicksProperty"))->text(), QString());
}

} // namespace
} // namespace gantrel::test
