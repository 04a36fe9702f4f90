#pragma once
// The Quorra devices a controller reads: the system and its modules. A controller that reads
// them derives from this class publicly, so that the Quorra main-window duties find it at the
// controller's initialize and fill it; the references stay protected members of the controller.

#include <memory>

namespace gantrel::quorra {
class QorSystem;
namespace motor {
class Motor;
}
namespace display {
class Display;
}
namespace battery {
class Battery;
}
namespace torquesensor {
class TorqueSensor;
}
namespace iot {
class IoTDevice;
}
namespace gearsensor {
class GearSensor;
}
namespace rangeextender {
class RangeExtender;
}
} // namespace gantrel::quorra

namespace gantrel::core::controllers {

class QorMainDuties;

class QuorraDeviceRefs
{
protected:
    QuorraDeviceRefs() = default;
    ~QuorraDeviceRefs() = default;

    std::shared_ptr<quorra::QorSystem> m_qorSystem;
    std::shared_ptr<quorra::motor::Motor> m_motor;
    std::shared_ptr<quorra::display::Display> m_display;
    std::shared_ptr<quorra::battery::Battery> m_battery;
    std::shared_ptr<quorra::torquesensor::TorqueSensor> m_torqueSensor;
    std::shared_ptr<quorra::iot::IoTDevice> m_iotDevice;
    std::shared_ptr<quorra::gearsensor::GearSensor> m_gearSensor;
    std::shared_ptr<quorra::rangeextender::RangeExtender> m_rangeExtender;

private:
    friend class QorMainDuties;
};

} // namespace gantrel::core::controllers
