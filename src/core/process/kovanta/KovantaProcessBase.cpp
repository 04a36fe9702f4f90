#include "core/process/kovanta/KovantaProcessBase.h"

#include "core/process/kovanta/KovantaProcessContext.h"
#include "kovanta/KovantaSystem.h"

namespace gantrel::core::process {

KovantaProcessBase::KovantaProcessBase(helpers::BundlePtr bundle) : ProcessBase(std::move(bundle))
{
    if (const auto provider = KovantaProcessContext::current().kovantaSystem)
        m_kovantaSystem = provider();
    if (const auto& system = m_kovantaSystem) {
        m_kvVcu = system->getVCU();
        m_kvDriveUnit = system->getDriveUnit();
        m_kvBattery = system->getBattery();
        m_kvTorqueSensor = system->getTorqueSensor();
        m_kvConnectorBracket = system->getConnectorBracket();
        m_kvRemote = system->getRemote();
        m_kvIntegrationCable = system->getIntegrationCable();
    }
}

} // namespace gantrel::core::process
