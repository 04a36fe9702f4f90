#pragma once
// Base of the Quorra processes: the step process base with the Quorra system and its modules
// as they were when the process was made (none without a system).
#include "core/process/ProcessBase.h"

#include <memory>

namespace gantrel::quorra {
class QorSystem;
namespace motor {
class Motor;
}
namespace torquesensor {
class TorqueSensor;
}
namespace battery {
class Battery;
}
namespace iot {
class IoTDevice;
}
namespace display {
class Display;
}
namespace gearsensor {
class GearSensor;
}
namespace rangeextender {
class RangeExtender;
}
} // namespace gantrel::quorra

namespace gantrel::core::process {

class QorProcessBase : public ProcessBase
{
public:
    const std::shared_ptr<quorra::QorSystem>& getQorSystem() const { return m_qorSystem; }

protected:
    explicit QorProcessBase(helpers::BundlePtr bundle);

    std::shared_ptr<quorra::display::Display> m_display;
    std::shared_ptr<quorra::motor::Motor> m_motor;
    std::shared_ptr<quorra::battery::Battery> m_battery;
    std::shared_ptr<quorra::torquesensor::TorqueSensor> m_torqueSensor;
    std::shared_ptr<quorra::rangeextender::RangeExtender> m_rangeExtender;
    std::shared_ptr<quorra::iot::IoTDevice> m_iotDevice;
    std::shared_ptr<quorra::gearsensor::GearSensor> m_gearSensor;

private:
    std::shared_ptr<quorra::QorSystem> m_qorSystem;
};

} // namespace gantrel::core::process
