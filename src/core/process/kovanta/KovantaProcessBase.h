#pragma once
// Base of the Kovanta processes: the step process base with the Kovanta system's modules as
// they were when the process was made (none without a system).
#include "core/process/ProcessBase.h"

#include <memory>

namespace gantrel::core::process {

class KovantaProcessBase : public ProcessBase
{
protected:
    explicit KovantaProcessBase(helpers::BundlePtr bundle);

    std::shared_ptr<kovanta::VCU> m_kvVcu;
    std::shared_ptr<kovanta::DriveUnit> m_kvDriveUnit;
    std::shared_ptr<kovanta::Battery> m_kvBattery;
    std::shared_ptr<kovanta::TorqueSensor> m_kvTorqueSensor;
    std::shared_ptr<kovanta::ConnectorBracket> m_kvConnectorBracket;
    std::shared_ptr<kovanta::Remote> m_kvRemote;
    std::shared_ptr<kovanta::IntegrationCable> m_kvIntegrationCable;
};

} // namespace gantrel::core::process
