#pragma once
// The process-wide registry of the CAN interfaces that exist now. It turns the device
// scanner's reports into adapters (serial CAN adapters, SocketCAN interfaces of USB CAN
// adapters, PEAK channels where SocketCAN does not serve them), keeps them by type and name,
// and tells the consumers of each type when an interface on their bus configuration comes and
// when one goes. It also finds, re-configures and creates interfaces on request.
//
// Consumers are registered by raw pointer; their owner removes them (removeListener with no
// types) before destroying them. A notice that throws is reported and never reaches the thread
// that caused it.
#include "connectivity/CANIFMultiConfig.h"
#include "connectivity/CANInterfaceType.h"
#include "connectivity/CanConfig.h"
#include "connectivity/SerialDeviceConsumer.h"
#include "connectivity/USBDeviceConsumer.h"
#include "connectivity/usb/PlatformEnum.h"
#include "utility/Observable.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace gantrel::connectivity {

class CANInterfaceConsumer;
class DeviceManager;

class CANManager : public utility::Observable, public SerialDeviceConsumer, public USBDeviceConsumer
{
public:
    using InterfacePtr = std::shared_ptr<CANif>;

    struct Timings
    {
        // Before each new SocketCAN interface, for the kernel to finish creating it.
        std::chrono::milliseconds socketCanSettle{500};
    };

    // How the registry makes adapters and reaches the scanner; tests replace any part. A
    // factory returns nullptr when it cannot make its adapter.
    struct Dependencies
    {
        std::function<DeviceManager&()> deviceManager;
        std::function<DeviceManager*()> existingDeviceManager;
        std::function<InterfacePtr(const std::shared_ptr<SerialDevice>&)> makeUsbTin;
        // Returns the bridge only when it answered its test.
        std::function<InterfacePtr(const std::shared_ptr<SerialDevice>&)> makeTestedUart2Can;
        std::function<InterfacePtr(const std::shared_ptr<SerialDevice>&)> makeUart2CanFd;
        std::function<InterfacePtr(const std::string& name, bool fd)> initSocketCan;
        // Throws CanSetUpError naming the reason, or gives nullptr, when the interface cannot be set up.
        std::function<InterfacePtr(const std::string& name, CanConfig config)> initVirtualSocketCan;
        std::function<std::map<std::string, CanConfig>()> detectVirtualInterfaces;
        // The started simulator and its TCP port.
        std::function<std::pair<InterfacePtr, int>(CanConfig config)> createTcpSimulator;
        std::function<std::map<std::uint16_t, bool>()> scanPeak;
        std::function<InterfacePtr(std::uint16_t handle, bool fd)> initPeak;
        std::function<void()> prepareKvaser;
        usb::PlatformEnum platform = usb::PlatformEnum::UNKNOWN;
        Timings timings;
    };

    // The adapters of this build and the process-wide device scanner.
    static Dependencies systemDependencies();

    static CANManager& getInstance();
    // Tests: put a registry of their own in place (nullptr removes it); hands back the one it
    // replaced, which is destroyed unless the caller keeps it.
    static std::unique_ptr<CANManager> setInstance(std::unique_ptr<CANManager> instance);

    explicit CANManager(Dependencies dependencies);
    ~CANManager() override;
    // Ends every registered interface (their threads are joined) and empties the table, telling
    // no consumer, and makes no simulator from then on: the program is ending. The process-wide registry does this when the
    // application object is destroyed, while the interfaces' threads can still be woken.
    void shutDown();
    CANManager(const CANManager&) = delete;
    CANManager& operator=(const CANManager&) = delete;

    // Registers the consumer for the types (all when none are given) and tells it at once of
    // the matching interfaces on its configuration that exist already.
    void addListener(CANInterfaceConsumer* consumer, std::span<const CANInterfaceType> types);
    void addListener(CANInterfaceConsumer* consumer, std::initializer_list<CANInterfaceType> types = {});
    // Takes the consumer out of the lists of the types (all when none are given); no notices.
    void removeListener(CANInterfaceConsumer* consumer, std::span<const CANInterfaceType> types);
    void removeListener(CANInterfaceConsumer* consumer, std::initializer_list<CANInterfaceType> types = {});

    // A connected interface on the configuration, of the given types in their order (of any
    // type when none are given); nullptr when there is none.
    InterfacePtr getAnyCANIf(CanConfig config, std::span<const CANInterfaceType> types) const;
    InterfacePtr getAnyCANIf(CanConfig config, std::initializer_list<CANInterfaceType> types = {}) const;
    std::vector<InterfacePtr> getAllInterfaces() const;
    std::vector<InterfacePtr> getInterfaces(CANInterfaceType type) const;

    // Moves a registered multi-configuration interface to the configuration: announced lost,
    // re-initialised, announced again on success. False on any refusal or failure.
    bool switchCanConfig(const InterfacePtr& interface, CanConfig config);
    // The virtual SocketCAN interface vcan0 (Linux only; nothing while one is registered).
    // Nothing when it is there afterwards, else why it could not be set up (the failing
    // command's own answer when there is one).
    std::optional<std::string> createVirtualCanInterface(CanConfig config);
    // A TCP CAN simulator, registered as "tcp_sim_" + its port; the port it listens on, or
    // nothing when it could not be started.
    std::optional<int> createVirtualTCPCanInterface(CanConfig config);

    // Device scanner notices.
    void handleDiscovered(const std::shared_ptr<SerialDevice>& device) override;
    void handleLost(const std::shared_ptr<SerialDevice>& device) override;
    void handleDiscovered(USBDeviceType type, const usb::UsbDevicePtr& device) override;
    void handleLost(USBDeviceType type, const usb::UsbDevicePtr& device) override;

private:
    using Key = std::pair<CANInterfaceType, std::string>;

    void notifyConnect(const InterfacePtr& interface);
    void notifyDisconnect(const InterfacePtr& interface);
    void scanVirtualSocketCAN();
    void discoverPeakUSB();
    void registerWithScanner(CANInterfaceType type);
    void registerAndAnnounce(CANInterfaceType type, const std::string& name, const InterfacePtr& interface);
    // Removes every interface registered under the name (any type); returns them.
    std::vector<InterfacePtr> removeAllNamed(const std::string& name);
    bool isLinux() const { return m_deps.platform == usb::PlatformEnum::LINUX; }
    std::vector<CANInterfaceConsumer*> consumersOf(CANInterfaceType type) const;
    bool isRegistered(CANInterfaceConsumer* consumer, CANInterfaceType type) const;
    template <typename Call>
    void notifyEach(CANInterfaceType type, const char* what, Call call);

    Dependencies m_deps;

    // The table's lock; recursive, since the PEAK search announces under it and a consumer
    // may look into the registry from its notice.
    mutable std::recursive_mutex m_tableMutex;
    std::map<Key, InterfacePtr> m_interfaces;
    bool m_shutDown = false; // under m_tableMutex: no simulator is made any more

    mutable std::mutex m_consumersMutex;
    std::map<CANInterfaceType, std::vector<CANInterfaceConsumer*>> m_consumers;
    std::recursive_mutex m_noticeMutex;

    std::mutex m_scannerMutex;
    bool m_registeredWithScanner = false;
};

} // namespace gantrel::connectivity
