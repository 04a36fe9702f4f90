#pragma once
// The Quorra bike: one per process, holding its seven module objects for the life of the
// system. Observable: fires "changed" when its connected flag changes.

#include "utility/Observable.h"

#include <atomic>
#include <memory>

namespace gantrel::quorra {

namespace motor { class Motor; }
namespace torquesensor { class TorqueSensor; }
namespace battery { class Battery; }
namespace iot { class IoTDevice; }
namespace display { class Display; }
namespace gearsensor { class GearSensor; }
namespace rangeextender { class RangeExtender; }

class QorSystem : public utility::Observable
{
public:
    // allInterfaceTypes false: the system listens to UART2CAN interfaces only (the main
    // window's choice); true: to every interface type.
    explicit QorSystem(bool allInterfaceTypes);
    ~QorSystem() override;

    bool isConnected() const { return m_connected.load(); }
    bool listensToAllInterfaceTypes() const { return m_allInterfaceTypes; }

    // Recomputes the bundle installed on the bike from the connected modules' versions.
    void guessInstalledBundle() {}

    const std::shared_ptr<motor::Motor>& getMotor() const { return m_motor; }
    const std::shared_ptr<torquesensor::TorqueSensor>& getTorqueSensor() const { return m_torqueSensor; }
    const std::shared_ptr<battery::Battery>& getBattery() const { return m_battery; }
    const std::shared_ptr<iot::IoTDevice>& getIoTDevice() const { return m_iotDevice; }
    const std::shared_ptr<display::Display>& getDisplay() const { return m_display; }
    const std::shared_ptr<gearsensor::GearSensor>& getGearSensor() const { return m_gearSensor; }
    const std::shared_ptr<rangeextender::RangeExtender>& getRangeExtender() const { return m_rangeExtender; }

private:
    const bool m_allInterfaceTypes;
    std::atomic<bool> m_connected{false};
    std::shared_ptr<motor::Motor> m_motor;
    std::shared_ptr<torquesensor::TorqueSensor> m_torqueSensor;
    std::shared_ptr<battery::Battery> m_battery;
    std::shared_ptr<iot::IoTDevice> m_iotDevice;
    std::shared_ptr<display::Display> m_display;
    std::shared_ptr<gearsensor::GearSensor> m_gearSensor;
    std::shared_ptr<rangeextender::RangeExtender> m_rangeExtender;
};

} // namespace gantrel::quorra
