#include "quorra/QorSystem.h"

#include "quorra/battery/Battery.h"
#include "quorra/display/Display.h"
#include "quorra/gearsensor/GearSensor.h"
#include "quorra/iot/IoTDevice.h"
#include "quorra/motor/Motor.h"
#include "quorra/rangeextender/RangeExtender.h"
#include "quorra/torquesensor/TorqueSensor.h"

namespace gantrel::quorra {

QorSystem::QorSystem(bool allInterfaceTypes)
    : m_allInterfaceTypes(allInterfaceTypes),
      m_motor(std::make_shared<motor::Motor>()),
      m_torqueSensor(std::make_shared<torquesensor::TorqueSensor>()),
      m_battery(std::make_shared<battery::Battery>()),
      m_iotDevice(std::make_shared<iot::IoTDevice>()),
      m_display(std::make_shared<display::Display>()),
      m_gearSensor(std::make_shared<gearsensor::GearSensor>()),
      m_rangeExtender(std::make_shared<rangeextender::RangeExtender>())
{
}

QorSystem::~QorSystem() = default;

} // namespace gantrel::quorra
