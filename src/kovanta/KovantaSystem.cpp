#include "kovanta/KovantaSystem.h"

#include "kovanta/Battery.h"
#include "kovanta/ConnectorBracket.h"
#include "kovanta/DriveUnit.h"
#include "kovanta/IntegrationCable.h"
#include "kovanta/Remote.h"
#include "kovanta/TorqueSensor.h"
#include "kovanta/VCU.h"

namespace gantrel::kovanta {

KovantaSystem::KovantaSystem()
    : m_driveUnit(std::make_shared<DriveUnit>()),
      m_battery(std::make_shared<Battery>()),
      m_torqueSensor(std::make_shared<TorqueSensor>()),
      m_vcu(std::make_shared<VCU>()),
      m_connectorBracket(std::make_shared<ConnectorBracket>()),
      m_remote(std::make_shared<Remote>()),
      m_integrationCable(std::make_shared<IntegrationCable>())
{
}

KovantaSystem::~KovantaSystem() = default;

std::shared_ptr<KovantaSystem> KovantaSystem::externalSystem()
{
    auto system = std::make_shared<KovantaSystem>();
    system->m_external = true;
    return system;
}

} // namespace gantrel::kovanta
