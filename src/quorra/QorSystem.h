#pragma once
// The Quorra bike: one per process, holding its seven module objects, the release history of
// firmware bundles and the key store of the authenticated frames. It binds every module to one
// CAN interface at a time (taking a newly announced CLASSIC interface only while it has
// none that works, and another one when its own goes away), keeps a listener on the motor's
// challenge frame while bound, and runs a 500 ms timer that refreshes the modules' connection
// states and sends the motor's keep-alive and the battery's deep-sleep write. When the motor
// comes into application mode it switches its support off. Observable: fires "changed" when
// the binding or the connected flag changes.
//
// Threads: the timer thread, the CAN manager's reporting threads, the UI thread and workers
// may all call in; the bound interface, the time stamps and the flag are atomic, binding runs
// one at a time.
#include "connectivity/BoundCanUser.h"
#include "connectivity/CANInterfaceConsumer.h"
#include "connectivity/CANMessageListener.h"
#include "quorra/FirmwareHistory.h"
#include "utility/Observable.h"
#include "utility/WorkerThread.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace gantrel::connectivity {
class CANManager;
}

namespace gantrel::quorra {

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

class QuorraModule;

class QorSystem : public utility::Observable, public connectivity::CANInterfaceConsumer, public connectivity::BoundCanUser
{
public:
    // Receives the name of the firmware bundle the bike seems to carry ("" with nothing connected).
    class InstalledBundleListener
    {
    public:
        virtual ~InstalledBundleListener() = default;
        virtual void installedBundleChanged(const QString &bundle) = 0;
    };

    struct Timings
    {
        std::chrono::milliseconds tick{500};
        std::int64_t keepAliveMs = 120001;           // at least this long between two keep-alive writes
        std::int64_t backdateMs = 120000;            // a module not in APP: its next write is due next tick
        std::chrono::milliseconds supportPause{400}; // before each of the three support-off writes
    };

    struct Options
    {
        // false: the system listens to UART2CAN interfaces only (the main window's choice);
        // true: to every interface type.
        bool allInterfaceTypes = false;
        connectivity::CANManager *manager = nullptr; // nullptr: the process-wide registry
        Timings timings;
        std::function<std::int64_t()> clock; // ms since the epoch; empty: the system clock
    };

    explicit QorSystem(bool allInterfaceTypes);
    explicit QorSystem(Options options);
    ~QorSystem() override;

    bool isConnected() const { return m_connected.load(); }
    bool listensToAllInterfaceTypes() const { return m_options.allInterfaceTypes; }

    // --- binding ----------------------------------------------------------------------------
    void handleConnected(const std::shared_ptr<connectivity::CANif> &interface) override;
    void handleDisconnected(const std::shared_ptr<connectivity::CANif> &interface) override;
    // Binds every module and the challenge listener to the interface (nullptr: none); refuses
    // an interface that does not support CLASSIC; the interface already bound changes
    // nothing.
    void forceSetCANInterface(const std::shared_ptr<connectivity::CANif> &interface) override;
    std::shared_ptr<connectivity::CANif> getCANIf() const override;

    // --- timer work -------------------------------------------------------------------------
    // Refreshes every module's connection state and the connected flag; returns the flag.
    bool updateConnected();
    // One run of the timer body (the timer thread calls it every tick).
    void timerTick();
    // Switches the motor's support off in the background: three writes of 0, each after a pause.
    void disableSupport();

    // --- installed bundle -------------------------------------------------------------------
    void guessInstalledBundle();
    // A listener registered twice stays once; a new one gets the current answer at once.
    void addInstalledBundleChangeListener(const std::shared_ptr<InstalledBundleListener> &listener);
    void updateOnlineBundleHistory(FirmwareHistory::BundleList &bundles);

    // --- accessors --------------------------------------------------------------------------
    FirmwareHistory &getFirmwareHistory() { return *m_firmwareHistory; }
    const std::shared_ptr<motor::Motor> &getMotor() const { return m_motor; }
    const std::shared_ptr<torquesensor::TorqueSensor> &getTorqueSensor() const { return m_torqueSensor; }
    const std::shared_ptr<battery::Battery> &getBattery() const { return m_battery; }
    const std::shared_ptr<iot::IoTDevice> &getIoTDevice() const { return m_iotDevice; }
    const std::shared_ptr<display::Display> &getDisplay() const { return m_display; }
    const std::shared_ptr<gearsensor::GearSensor> &getGearSensor() const { return m_gearSensor; }
    const std::shared_ptr<rangeextender::RangeExtender> &getRangeExtender() const { return m_rangeExtender; }

private:
    class ChallengeListener : public connectivity::CANMessageListener
    {
    public:
        // Building the message records the motor's challenge; the message itself is dropped.
        void receiveCANMessage(const connectivity::CANMessage &message) override;
    };

    // The modules as module-base objects, in binding order; a module class that is not yet a
    // module-base object is left out.
    std::vector<QuorraModule *> bindingOrder() const;
    bool writeBatteryKeepAlive();
    std::int64_t now() const;
    void runTimer(std::stop_token token);

    const Options m_options;
    connectivity::CANManager *m_manager = nullptr;
    std::atomic<bool> m_connected{false};
    std::atomic<std::int64_t> m_lastMotorSetAliveTime{0};
    std::atomic<std::int64_t> m_lastBatterySetAliveTime{0};
    ChallengeListener m_challengeListener;

    mutable std::mutex m_ifMutex; // the bound interface pointer
    std::shared_ptr<connectivity::CANif> m_canIf;
    std::mutex m_bindMutex; // one binding change at a time

    std::mutex m_bundleMutex; // the listener list pointer (copy-on-write)
    std::shared_ptr<const std::vector<std::shared_ptr<InstalledBundleListener>>> m_bundleListeners;

    std::unique_ptr<FirmwareHistory> m_firmwareHistory;
    std::shared_ptr<motor::Motor> m_motor;
    std::shared_ptr<torquesensor::TorqueSensor> m_torqueSensor;
    std::shared_ptr<display::Display> m_display;
    std::shared_ptr<battery::Battery> m_battery;
    std::shared_ptr<iot::IoTDevice> m_iotDevice;
    std::shared_ptr<gearsensor::GearSensor> m_gearSensor;
    std::shared_ptr<rangeextender::RangeExtender> m_rangeExtender;
    utility::WorkerThread m_timer; // last: stopped and joined first
};

} // namespace gantrel::quorra
