#pragma once
// The Kovanta bike: one per process, holding its seven module objects. Connected to the bus
// only when made through externalSystem(); observable: fires "changed" when its connected flag
// changes.

#include "utility/Observable.h"

#include <atomic>
#include <memory>

namespace gantrel::kovanta {

class DriveUnit;
class Battery;
class TorqueSensor;
class VCU;
class ConnectorBracket;
class Remote;
class IntegrationCable;

class KovantaSystem : public utility::Observable
{
public:
    // Not connected to any bus.
    KovantaSystem();
    ~KovantaSystem() override;
    // Made and connected to the bus (consumer registration and connectivity loop).
    static std::shared_ptr<KovantaSystem> externalSystem();

    bool isConnected() const { return m_connected.load(); }
    bool isExternal() const { return m_external; }

    const std::shared_ptr<DriveUnit>& getDriveUnit() const { return m_driveUnit; }
    const std::shared_ptr<Battery>& getBattery() const { return m_battery; }
    const std::shared_ptr<TorqueSensor>& getTorqueSensor() const { return m_torqueSensor; }
    const std::shared_ptr<VCU>& getVCU() const { return m_vcu; }
    const std::shared_ptr<ConnectorBracket>& getConnectorBracket() const { return m_connectorBracket; }
    const std::shared_ptr<Remote>& getRemote() const { return m_remote; }
    const std::shared_ptr<IntegrationCable>& getIntegrationCable() const { return m_integrationCable; }

private:
    bool m_external = false;
    std::atomic<bool> m_connected{false};
    std::shared_ptr<DriveUnit> m_driveUnit;
    std::shared_ptr<Battery> m_battery;
    std::shared_ptr<TorqueSensor> m_torqueSensor;
    std::shared_ptr<VCU> m_vcu;
    std::shared_ptr<ConnectorBracket> m_connectorBracket;
    std::shared_ptr<Remote> m_remote;
    std::shared_ptr<IntegrationCable> m_integrationCable;
};

} // namespace gantrel::kovanta
