#pragma once
// The Kovanta devices a controller reads: the system and its components. A controller that
// reads them derives from this class publicly, so that the Kovanta main-window duties find it at
// the controller's initialize and fill it; the references stay protected members of the
// controller.

#include <memory>

namespace gantrel::kovanta {
class KovantaSystem;
class VCU;
class DriveUnit;
class Battery;
class TorqueSensor;
class ConnectorBracket;
class Remote;
class IntegrationCable;
} // namespace gantrel::kovanta

namespace gantrel::core::controllers {

class KovantaMainDuties;

class KovantaDeviceRefs
{
protected:
    KovantaDeviceRefs() = default;
    ~KovantaDeviceRefs() = default;

    std::shared_ptr<kovanta::KovantaSystem> m_kv1System;
    std::shared_ptr<kovanta::VCU> m_vcu;
    std::shared_ptr<kovanta::DriveUnit> m_driveUnit;
    std::shared_ptr<kovanta::Battery> m_kv1Battery;
    std::shared_ptr<kovanta::TorqueSensor> m_kv1TorqueSensor;
    std::shared_ptr<kovanta::ConnectorBracket> m_connectorBracket;
    std::shared_ptr<kovanta::Remote> m_remote;
    std::shared_ptr<kovanta::IntegrationCable> m_integrationCable;

private:
    friend class KovantaMainDuties;
};

} // namespace gantrel::core::controllers
