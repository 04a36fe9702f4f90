#pragma once
// Base of the Kovanta processes: the step process base with the Kovanta system and its modules
// as they were when the process was made (none without a system).
#include "core/process/ProcessBase.h"

#include <memory>

namespace gantrel::kovanta {
class KovantaSystem;
class DriveUnit;
class Battery;
class TorqueSensor;
class VCU;
class ConnectorBracket;
class Remote;
class IntegrationCable;
} // namespace gantrel::kovanta

namespace gantrel::core::process {

class KovantaProcessBase : public ProcessBase
{
public:
    const std::shared_ptr<kovanta::KovantaSystem>& getKovantaSystem() const { return m_kovantaSystem; }

protected:
    explicit KovantaProcessBase(helpers::BundlePtr bundle);

    std::shared_ptr<kovanta::VCU> m_kvVcu;
    std::shared_ptr<kovanta::DriveUnit> m_kvDriveUnit;
    std::shared_ptr<kovanta::Battery> m_kvBattery;
    std::shared_ptr<kovanta::TorqueSensor> m_kvTorqueSensor;
    std::shared_ptr<kovanta::ConnectorBracket> m_kvConnectorBracket;
    std::shared_ptr<kovanta::Remote> m_kvRemote;
    std::shared_ptr<kovanta::IntegrationCable> m_kvIntegrationCable;

private:
    std::shared_ptr<kovanta::KovantaSystem> m_kovantaSystem;
};

} // namespace gantrel::core::process
