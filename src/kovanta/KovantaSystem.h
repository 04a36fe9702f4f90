#pragma once
// The Kovanta bike: one per process, holding its seven module objects and the event-log reader.
// It binds every module to one CAN interface of the Kovanta bus configuration at a time (taking
// a newly announced one only while it has none that works, the manager's next one when its own
// goes away), feeds the challenge store from the components' challenge frames while bound, and
// checks every 500 ms which modules are connected. Observable: fires "changed" when the
// connected flag flips (the integration cable alone does not count).
//
// Made plain (the family is not listed) it is never bound, registers nothing and starts no
// thread; externalSystem() registers it with the CAN manager for KOVANTA_DONGLE interfaces and
// starts the check. Destroying the system unregisters it, stops and joins the check thread and
// unbinds the modules.
//
// Threads: the CAN manager's reporting threads, the UI thread's background runners and the
// check thread call in; binding runs one at a time under a mutex, and "changed" fires outside
// it (on the check thread).
#include "connectivity/BoundCanUser.h"
#include "connectivity/CANInterfaceConsumer.h"
#include "connectivity/CANMessageListener.h"
#include "kovanta/eventlog/LogReader.h"
#include "utility/Observable.h"
#include "utility/WorkerThread.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace gantrel::connectivity {
class CANManager;
class CANif;
} // namespace gantrel::connectivity

namespace gantrel::kovanta {

class KovantaModule;
class DriveUnit;
class Battery;
class TorqueSensor;
class VCU;
class ConnectorBracket;
class Remote;
class IntegrationCable;

class KovantaSystem : public utility::Observable,
                      public connectivity::CANInterfaceConsumer,
                      public connectivity::CANMessageListener,
                      public connectivity::BoundCanUser
{
public:
    struct Options
    {
        std::chrono::milliseconds checkPeriod{500};
        connectivity::CANManager *manager = nullptr; // nullptr: the process-wide registry
        // Runs the registration with the registry, which scans for interfaces and may run
        // system commands (empty: on the calling thread). The main window passes its pool, so
        // that its UI thread never waits for it.
        std::function<void(std::function<void()>)> registerInBackground;
    };

    // The challenge frames the system listens to, in registration order.
    static constexpr std::int32_t ChallengeIds[] = {0x111, 0x101, 0x105, 0x102, 0x103, 0x106};

    // Not connected to any bus.
    KovantaSystem();
    explicit KovantaSystem(Options options);
    ~KovantaSystem() override;
    // Made, registered for KOVANTA_DONGLE interfaces and checking connectivity.
    static std::shared_ptr<KovantaSystem> externalSystem();
    static std::shared_ptr<KovantaSystem> externalSystem(Options options);

    // Registers with the CAN manager for KOVANTA_DONGLE, or with allInterfaces for SOCKET_CAN,
    // VIRTUAL_SOCKET_CAN, PEAK and KOVANTA_DONGLE (through registerInBackground when given),
    // and then sets up the integration cable's serial bootloader client (its device-manager
    // registration and heart-beat timer) on the same thread. Once only.
    void setUpConnectivity(bool allInterfaces);
    // Starts the check thread (first check at once, then every period at a fixed rate). Once only.
    void runConnectivityCheckLoop();
    // One check: every module re-evaluates itself; "changed" when the flag flips. Returns the flag.
    bool checkConnectivity();

    // --- binding ----------------------------------------------------------------------------
    connectivity::CanConfig acceptsCanConfig() const override;
    void handleConnected(const std::shared_ptr<connectivity::CANif> &interface) override;
    void handleDisconnected(const std::shared_ptr<connectivity::CANif> &interface) override;
    // Binds the system and every module (nullptr: unbinds); the interface already bound, or one
    // that cannot run KOVANTA, changes nothing.
    void forceSetCANInterface(const std::shared_ptr<connectivity::CANif> &interface) override;
    std::shared_ptr<connectivity::CANif> getCANIf() const override;
    // The challenge frames.
    void receiveCANMessage(const connectivity::CANMessage &message) override;

    // Every connected logging module's event log; empty when the reading is interrupted.
    // Each block's records go to blockConsumer as soon as they are decoded.
    eventlog::LogReader::Records readLogs(const eventlog::LogReader::Progress &progress,
                                          const eventlog::LogReader::BlockConsumer &blockConsumer = {});

    // --- accessors --------------------------------------------------------------------------
    bool isConnected() const { return m_connected.load(); }
    bool isExternal() const { return m_external; }
    bool isRegistered() const { return m_registered.load(); }
    // Waits until a background registration has ended; false on time-out.
    bool waitUntilRegistered(std::chrono::milliseconds timeout) const;
    bool isChecking() const { return m_checking.load(); }

    const std::shared_ptr<DriveUnit> &getDriveUnit() const { return m_driveUnit; }
    const std::shared_ptr<Battery> &getBattery() const { return m_battery; }
    const std::shared_ptr<TorqueSensor> &getTorqueSensor() const { return m_torqueSensor; }
    const std::shared_ptr<VCU> &getVCU() const { return m_vcu; }
    const std::shared_ptr<ConnectorBracket> &getConnectorBracket() const { return m_connectorBracket; }
    const std::shared_ptr<Remote> &getRemote() const { return m_remote; }
    const std::shared_ptr<IntegrationCable> &getIntegrationCable() const { return m_integrationCable; }
    // The seven modules as module-base objects, in binding order (drive unit, torque sensor,
    // VCU, battery, connector bracket, remote, integration cable).
    std::vector<KovantaModule *> modules() const;

private:
    connectivity::CANManager &manager() const;
    void runChecks(std::stop_token token);

    const Options m_options;
    bool m_external = false;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_registered{false};
    std::shared_future<void> m_registration; // set once by setUpConnectivity
    std::atomic<bool> m_checking{false};

    mutable std::mutex m_ifMutex; // the bound interface pointer
    std::shared_ptr<connectivity::CANif> m_canIf;
    std::mutex m_bindMutex;  // one binding change at a time
    std::mutex m_checkMutex; // one check at a time

    std::shared_ptr<DriveUnit> m_driveUnit;
    std::shared_ptr<Battery> m_battery;
    std::shared_ptr<TorqueSensor> m_torqueSensor;
    std::shared_ptr<VCU> m_vcu;
    std::shared_ptr<ConnectorBracket> m_connectorBracket;
    std::shared_ptr<Remote> m_remote;
    std::shared_ptr<IntegrationCable> m_integrationCable;
    std::unique_ptr<eventlog::LogReader> m_logReader;
    utility::WorkerThread m_checkThread; // last: stopped and joined first
};

} // namespace gantrel::kovanta
