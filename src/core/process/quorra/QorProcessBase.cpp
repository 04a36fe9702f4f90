#include "core/process/quorra/QorProcessBase.h"

#include "core/process/quorra/QuorraProcessContext.h"
#include "quorra/QorSystem.h"

namespace gantrel::core::process {

QorProcessBase::QorProcessBase(helpers::BundlePtr bundle) : ProcessBase(std::move(bundle))
{
    if (const auto provider = QuorraProcessContext::current().qorSystem)
        m_qorSystem = provider();
    if (const auto& system = m_qorSystem) {
        m_display = system->getDisplay();
        m_motor = system->getMotor();
        m_battery = system->getBattery();
        m_torqueSensor = system->getTorqueSensor();
        m_rangeExtender = system->getRangeExtender();
        m_iotDevice = system->getIoTDevice();
        m_gearSensor = system->getGearSensor();
    }
}

} // namespace gantrel::core::process
