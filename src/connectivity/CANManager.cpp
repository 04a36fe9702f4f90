#include "connectivity/CANManager.h"

#include "connectivity/CanSetUpError.h"
#include "connectivity/ConsoleLine.h"

#include "connectivity/CANInterfaceConsumer.h"
#include "connectivity/DeviceManager.h"
#include "connectivity/SerialDevice.h"
#include "connectivity/kvaser/Canlib.h"
#include "connectivity/peakcan/Peak.h"
#include "connectivity/socketcan/LinuxSocketCan.h"
#include "connectivity/tcp/CANBroadcastServer.h"
#include "connectivity/uart2can/UART2CAN.h"
#include "connectivity/uart2canfd/UART2CANFD.h"
#include "connectivity/usbtin/USBTin.h"
#include "connectivity/usb/SystemInfo.h"
#include "utility/ThisThread.h"

#include <QCoreApplication>

#include <algorithm>
#include <iostream>
#include <typeinfo>

namespace gantrel::connectivity {

namespace {

struct Holder
{
    std::mutex mutex;
    std::unique_ptr<CANManager> instance;
};

Holder& holder()
{
    static Holder h;
    return h;
}

void report(const std::string& text)
{
    CANif::debugError(QString::fromStdString("CANManager: " + text));
}

bool isFdType(USBDeviceType type)
{
    return type == USBDeviceType::PEAK_USB_FD || type == USBDeviceType::PEAK_USB_PRO_FD
           || type == USBDeviceType::KVASER_USB_PRO || type == USBDeviceType::KVASER_USB_LEAF_V3;
}

// The process-wide registry's interfaces end with the application, not among the program's
// static objects: their threads' Qt objects (the simulator's sockets, a serial port) take the
// wake-up that stops them as an event, and no event is delivered once the application is gone,
// so a stop after it would wait for ever.
void endInterfacesWithTheApplication()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qAddPostRoutine([] {
            CANManager* registry = nullptr;
            {
                std::lock_guard lock(holder().mutex);
                registry = holder().instance.get();
            }
            if (registry)
                registry->shutDown();
        });
    });
}

} // namespace

CANManager::Dependencies CANManager::systemDependencies()
{
    Dependencies d;
    d.deviceManager = []() -> DeviceManager& { return DeviceManager::getInstance(); };
    d.existingDeviceManager = [] { return DeviceManager::instanceIfExists(); };
    d.makeUsbTin = [](const std::shared_ptr<SerialDevice>& device) -> InterfacePtr {
        return std::make_shared<usbtin::USBTin>(device);
    };
    d.makeTestedUart2Can = [](const std::shared_ptr<SerialDevice>& device) -> InterfacePtr {
        auto bridge = std::make_shared<uart2can::UART2CAN>(device);
        if (!bridge->test())
            return nullptr;
        return bridge;
    };
    d.makeUart2CanFd = [](const std::shared_ptr<SerialDevice>& device) -> InterfacePtr {
        return std::make_shared<uart2canfd::UART2CANFD>(device);
    };
    d.initSocketCan = [](const std::string& name, bool fd) -> InterfacePtr {
        return socketcan::LinuxSocketCan::init(name, fd);
    };
    d.initVirtualSocketCan = [](const std::string& name, CanConfig config) -> InterfacePtr {
        return socketcan::LinuxSocketCan::openVirtual(name, config);
    };
    d.detectVirtualInterfaces = [] { return socketcan::LinuxSocketCan::detectVirtualInterfaces(); };
    d.createTcpSimulator = [](CanConfig config) -> std::pair<InterfacePtr, int> {
        auto server = tcp::CANBroadcastServer::create(config);
        if (!server)
            return {nullptr, 0};
        const int port = server->port();
        return {std::move(server), port};
    };
    d.scanPeak = [] { return peakcan::Peak::scanForDevices(); };
    d.initPeak = [](std::uint16_t handle, bool fd) -> InterfacePtr { return peakcan::Peak::init(handle, fd); };
    d.prepareKvaser = [] { kvaser::Canlib::loadNativeLibrary(); };
    d.platform = usb::SystemInfo::platform();
    return d;
}

CANManager& CANManager::getInstance()
{
    auto& h = holder();
    std::lock_guard lock(h.mutex);
    if (!h.instance)
        h.instance = std::make_unique<CANManager>(systemDependencies());
    endInterfacesWithTheApplication();
    return *h.instance;
}

std::unique_ptr<CANManager> CANManager::setInstance(std::unique_ptr<CANManager> instance)
{
    auto& h = holder();
    std::lock_guard lock(h.mutex);
    std::unique_ptr<CANManager> previous = std::move(h.instance);
    h.instance = std::move(instance);
    if (h.instance)
        endInterfacesWithTheApplication();
    return previous;
}

CANManager::CANManager(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

CANManager::~CANManager()
{
    if (!m_registeredWithScanner || !m_deps.existingDeviceManager)
        return;
    if (DeviceManager* scanner = m_deps.existingDeviceManager()) {
        scanner->removeConsumer(static_cast<SerialDeviceConsumer*>(this));
        scanner->removeConsumer(static_cast<USBDeviceConsumer*>(this));
    }
}

void CANManager::shutDown()
{
    std::vector<InterfacePtr> all;
    {
        std::lock_guard lock(m_tableMutex);
        m_shutDown = true;
        for (auto& [key, interface] : m_interfaces)
            all.push_back(std::move(interface));
        m_interfaces.clear();
    }
    for (const auto& interface : all) {
        try {
            interface->disconnect();
        } catch (const std::exception& e) {
            report("ending " + interface->toString() + " failed: " + e.what());
        }
    }
}

// --- consumers ---------------------------------------------------------------------------

std::vector<CANInterfaceConsumer*> CANManager::consumersOf(CANInterfaceType type) const
{
    std::lock_guard lock(m_consumersMutex);
    const auto it = m_consumers.find(type);
    return it == m_consumers.end() ? std::vector<CANInterfaceConsumer*>{} : it->second;
}

bool CANManager::isRegistered(CANInterfaceConsumer* consumer, CANInterfaceType type) const
{
    std::lock_guard lock(m_consumersMutex);
    const auto it = m_consumers.find(type);
    return it != m_consumers.end() && std::find(it->second.begin(), it->second.end(), consumer) != it->second.end();
}

template <typename Call>
void CANManager::notifyEach(CANInterfaceType type, const char* what, Call call)
{
    for (CANInterfaceConsumer* consumer : consumersOf(type)) {
        std::lock_guard notice(m_noticeMutex);
        if (!isRegistered(consumer, type))
            continue; // removed since the snapshot
        try {
            call(consumer);
        } catch (const std::exception& e) {
            report(std::string(what) + " of " + typeid(*consumer).name() + " failed: " + e.what());
        } catch (...) {
            report(std::string(what) + " of " + typeid(*consumer).name() + " failed");
        }
    }
}

void CANManager::notifyConnect(const InterfacePtr& interface)
{
    const CanConfig config = interface->getCurrentCanConfig();
    notifyEach(interface->getCanType(), "handleConnected", [&](CANInterfaceConsumer* consumer) {
        if (consumer->acceptsCanConfig() == config)
            consumer->handleConnected(interface);
    });
}

void CANManager::notifyDisconnect(const InterfacePtr& interface)
{
    notifyEach(interface->getCanType(), "handleDisconnected",
               [&](CANInterfaceConsumer* consumer) { consumer->handleDisconnected(interface); });
}

void CANManager::registerWithScanner(CANInterfaceType type)
{
    if (!m_deps.deviceManager)
        return;
    using T = USBDeviceType;
    std::vector<USBDeviceType> serial;
    std::vector<USBDeviceType> usbTypes;
    switch (type) {
    case CANInterfaceType::USBTIN:
        serial = {T::USBTIN_USB};
        break;
    case CANInterfaceType::UART2CAN:
        serial = {T::QUORRA_HMI};
        break;
    case CANInterfaceType::KOVANTA_DONGLE:
        serial = {T::KIC1_FD};
        break;
    case CANInterfaceType::PEAK:
        usbTypes = {T::PEAK_USB, T::PEAK_USB_FD, T::PEAK_USB_PRO_FD};
        break;
    case CANInterfaceType::KVASER:
        usbTypes = {T::KVASER_USB, T::KVASER_USB_PRO, T::KVASER_USB_LEAF_V3};
        break;
    case CANInterfaceType::SOCKET_CAN:
        usbTypes = {T::PEAK_USB,   T::PEAK_USB_FD,    T::USBTIN_USB,
                    T::KVASER_USB, T::KVASER_USB_PRO, T::KVASER_USB_LEAF_V3};
        break;
    default:
        return;
    }
    {
        std::lock_guard lock(m_scannerMutex);
        m_registeredWithScanner = true;
    }
    DeviceManager& scanner = m_deps.deviceManager();
    if (!serial.empty())
        scanner.addSerialDeviceConsumer(this, serial);
    if (!usbTypes.empty())
        scanner.addUSBDeviceConsumer(this, usbTypes);
}

void CANManager::addListener(CANInterfaceConsumer* consumer, std::span<const CANInterfaceType> types)
{
    using T = USBDeviceType;
    std::vector<CANInterfaceType> work;
    if (!types.empty()) {
        for (const auto type : types) {
            work.push_back(type);
            registerWithScanner(type);
        }
    } else {
        work.push_back(CANInterfaceType::TCP_SIMULATOR);
        if (m_deps.deviceManager) {
            {
                std::lock_guard lock(m_scannerMutex);
                m_registeredWithScanner = true;
            }
            DeviceManager& scanner = m_deps.deviceManager();
            if (isLinux()) {
                scanner.addUSBDeviceConsumer(this, {T::PEAK_USB, T::PEAK_USB_FD, T::PEAK_USB_PRO_FD, T::USBTIN_USB,
                                                    T::KVASER_USB, T::KVASER_USB_PRO, T::KVASER_USB_LEAF_V3});
            } else {
                scanner.addUSBDeviceConsumer(this, {T::PEAK_USB, T::PEAK_USB_FD, T::USBTIN_USB, T::KVASER_USB,
                                                    T::KVASER_USB_PRO, T::KVASER_USB_LEAF_V3});
            }
            scanner.addSerialDeviceConsumer(this, {T::QUORRA_HMI, T::USBTIN_USB, T::KIC1_FD});
        }
        if (isLinux()) {
            work.push_back(CANInterfaceType::SOCKET_CAN);
            work.push_back(CANInterfaceType::VIRTUAL_SOCKET_CAN);
        } else {
            work.push_back(CANInterfaceType::PEAK);
            work.push_back(CANInterfaceType::KVASER);
        }
        work.push_back(CANInterfaceType::USBTIN);
        work.push_back(CANInterfaceType::UART2CAN);
        work.push_back(CANInterfaceType::KOVANTA_DONGLE);
    }

    for (const auto type : work) {
        if (!isLinux() && (type == CANInterfaceType::SOCKET_CAN || type == CANInterfaceType::VIRTUAL_SOCKET_CAN))
            continue;
        if (isRegistered(consumer, type))
            continue;
        // Scanned before the consumer joins, so that it hears of a new virtual interface
        // once, through the replay below.
        if (isLinux() && type == CANInterfaceType::VIRTUAL_SOCKET_CAN)
            scanVirtualSocketCAN();
        {
            std::lock_guard lock(m_consumersMutex);
            auto& list = m_consumers[type];
            if (std::find(list.begin(), list.end(), consumer) != list.end())
                continue;
            list.push_back(consumer);
        }
        const CanConfig wanted = consumer->acceptsCanConfig();
        for (const auto& interface : getInterfaces(type)) {
            if (interface->getCurrentCanConfig() != wanted)
                continue;
            std::lock_guard notice(m_noticeMutex);
            try {
                consumer->handleConnected(interface);
            } catch (const std::exception& e) {
                report(std::string("handleConnected failed: ") + e.what());
            }
        }
    }
}

void CANManager::addListener(CANInterfaceConsumer* consumer, std::initializer_list<CANInterfaceType> types)
{
    addListener(consumer, std::span<const CANInterfaceType>(types.begin(), types.size()));
}

void CANManager::removeListener(CANInterfaceConsumer* consumer, std::span<const CANInterfaceType> types)
{
    const std::span<const CANInterfaceType> all(kCANInterfaceTypes.data(), kCANInterfaceTypes.size());
    bool rescan = false;
    {
        std::lock_guard notice(m_noticeMutex);
        std::lock_guard lock(m_consumersMutex);
        for (const auto type : types.empty() ? all : types) {
            auto& list = m_consumers[type];
            list.erase(std::remove(list.begin(), list.end(), consumer), list.end());
            rescan = rescan || type == CANInterfaceType::VIRTUAL_SOCKET_CAN;
        }
    }
    if (rescan && isLinux())
        scanVirtualSocketCAN();
}

void CANManager::removeListener(CANInterfaceConsumer* consumer, std::initializer_list<CANInterfaceType> types)
{
    removeListener(consumer, std::span<const CANInterfaceType>(types.begin(), types.size()));
}

// --- the table ---------------------------------------------------------------------------

std::vector<CANManager::InterfacePtr> CANManager::getAllInterfaces() const
{
    std::lock_guard lock(m_tableMutex);
    std::vector<InterfacePtr> all;
    for (const auto& [key, interface] : m_interfaces)
        all.push_back(interface);
    return all;
}

std::vector<CANManager::InterfacePtr> CANManager::getInterfaces(CANInterfaceType type) const
{
    std::lock_guard lock(m_tableMutex);
    std::vector<InterfacePtr> ofType;
    for (const auto& [key, interface] : m_interfaces)
        if (key.first == type)
            ofType.push_back(interface);
    return ofType;
}

CANManager::InterfacePtr CANManager::getAnyCANIf(CanConfig config, std::span<const CANInterfaceType> types) const
{
    const auto matches = [config](const InterfacePtr& i) {
        return i->isConnected() && i->getCurrentCanConfig() == config;
    };
    if (types.empty()) {
        for (const auto& interface : getAllInterfaces())
            if (matches(interface))
                return interface;
        return nullptr;
    }
    for (const auto type : types)
        for (const auto& interface : getInterfaces(type))
            if (matches(interface))
                return interface;
    return nullptr;
}

CANManager::InterfacePtr CANManager::getAnyCANIf(CanConfig config, std::initializer_list<CANInterfaceType> types) const
{
    return getAnyCANIf(config, std::span<const CANInterfaceType>(types.begin(), types.size()));
}

void CANManager::registerAndAnnounce(CANInterfaceType type, const std::string& name, const InterfacePtr& interface)
{
    {
        std::lock_guard lock(m_tableMutex);
        m_interfaces[{type, name}] = interface;
    }
    notifyConnect(interface);
}

std::vector<CANManager::InterfacePtr> CANManager::removeAllNamed(const std::string& name)
{
    std::vector<InterfacePtr> removed;
    std::lock_guard lock(m_tableMutex);
    for (auto it = m_interfaces.begin(); it != m_interfaces.end();) {
        if (it->first.second == name) {
            removed.push_back(it->second);
            it = m_interfaces.erase(it);
        } else {
            ++it;
        }
    }
    return removed;
}

bool CANManager::switchCanConfig(const InterfacePtr& interface, CanConfig config)
{
    if (!interface)
        return false;
    if (interface->getCurrentCanConfig() == config)
        return true;
    auto multi = std::dynamic_pointer_cast<CANIFMultiConfig>(interface);
    if (!multi || !interface->supportsConfig(config))
        return false;
    std::optional<Key> key;
    {
        std::lock_guard lock(m_tableMutex);
        for (const auto& [k, registered] : m_interfaces) {
            if (registered == interface) {
                key = k;
                break;
            }
        }
        if (!key)
            return false;
        m_interfaces.erase(*key);
    }
    notifyDisconnect(interface);
    const bool switched = multi->reInitialize(config);
    if (switched)
        registerAndAnnounce(key->first, key->second, interface);
    return switched;
}

namespace {

// The virtual interface, or nullptr after its set-up failure was printed (with the reason).
CANManager::InterfacePtr setUpVirtual(const CANManager::Dependencies& deps, const std::string& name, CanConfig config,
                                      std::string* reason)
{
    try {
        auto interface = deps.initVirtualSocketCan(name, config);
        if (interface && interface->isConnected())
            return interface;
        if (reason)
            *reason = name + " could not be set up";
    } catch (const CanSetUpError& e) {
        ConsoleLine::error() << e.summary();
        if (!e.detail().empty())
            ConsoleLine::error() << "  " << e.detail();
        if (reason)
            *reason = e.what();
    } catch (const std::exception& e) {
        ConsoleLine::error() << "Failed to initialize device " << name << ": " << e.what();
        if (reason)
            *reason = std::string("Failed to initialize device ") + name + ": " + e.what();
    }
    return nullptr;
}

} // namespace

std::optional<std::string> CANManager::createVirtualCanInterface(CanConfig config)
{
    if (!isLinux())
        return std::string("Virtual CAN interfaces exist on Linux only");
    if (!m_deps.initVirtualSocketCan)
        return std::string("Virtual CAN interfaces cannot be set up here");
    if (!getInterfaces(CANInterfaceType::VIRTUAL_SOCKET_CAN).empty())
        return std::nullopt;
    std::string reason;
    const auto interface = setUpVirtual(m_deps, "vcan0", config, &reason);
    if (!interface)
        return reason;
    registerAndAnnounce(CANInterfaceType::VIRTUAL_SOCKET_CAN, "vcan0", interface);
    return std::nullopt;
}

std::optional<int> CANManager::createVirtualTCPCanInterface(CanConfig config)
{
    if (!m_deps.createTcpSimulator)
        return std::nullopt;
    {
        std::lock_guard lock(m_tableMutex);
        if (m_shutDown)
            return std::nullopt; // the program is ending: no new simulator thread
    }
    const auto [interface, port] = m_deps.createTcpSimulator(config);
    if (!interface || !interface->isConnected())
        return std::nullopt;
    registerAndAnnounce(CANInterfaceType::TCP_SIMULATOR, "tcp_sim_" + std::to_string(port), interface);
    return port;
}

void CANManager::scanVirtualSocketCAN()
{
    if (!m_deps.detectVirtualInterfaces || !m_deps.initVirtualSocketCan)
        return;
    const auto present = m_deps.detectVirtualInterfaces();
    std::vector<InterfacePtr> gone;
    std::vector<std::string> registeredNames;
    {
        std::lock_guard lock(m_tableMutex);
        for (auto it = m_interfaces.begin(); it != m_interfaces.end();) {
            if (it->first.first != CANInterfaceType::VIRTUAL_SOCKET_CAN) {
                ++it;
                continue;
            }
            if (!present.count(it->first.second)) {
                gone.push_back(it->second);
                it = m_interfaces.erase(it);
            } else {
                registeredNames.push_back(it->first.second);
                ++it;
            }
        }
    }
    for (const auto& interface : gone) {
        interface->disconnect();
        notifyDisconnect(interface);
    }
    for (const auto& [name, config] : present) {
        if (std::find(registeredNames.begin(), registeredNames.end(), name) != registeredNames.end())
            continue;
        if (const auto interface = setUpVirtual(m_deps, name, config, nullptr))
            registerAndAnnounce(CANInterfaceType::VIRTUAL_SOCKET_CAN, name, interface);
    }
}

void CANManager::discoverPeakUSB()
{
    if (!m_deps.scanPeak || !m_deps.initPeak)
        return;
    const auto present = m_deps.scanPeak();
    std::vector<InterfacePtr> lost;
    std::vector<InterfacePtr> found;
    {
        std::lock_guard lock(m_tableMutex);
        for (auto it = m_interfaces.begin(); it != m_interfaces.end();) {
            if (it->first.first != CANInterfaceType::PEAK) {
                ++it;
                continue;
            }
            const auto handle = static_cast<std::uint16_t>(std::stoul(it->first.second));
            if (!present.count(handle)) {
                it->second->disconnect();
                lost.push_back(it->second);
                it = m_interfaces.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& [handle, fd] : present) {
            const Key key{CANInterfaceType::PEAK, std::to_string(handle)};
            if (m_interfaces.count(key))
                continue;
            const auto interface = m_deps.initPeak(handle, fd);
            if (!interface)
                continue;
            if (interface->isConnected()) {
                m_interfaces[key] = interface;
                found.push_back(interface);
            } else {
                interface->disconnect();
            }
        }
    }
    // Announced after the lock, so that a consumer looking into the registry cannot deadlock.
    for (const auto& interface : lost)
        notifyDisconnect(interface);
    for (const auto& interface : found)
        notifyConnect(interface);
}

// --- device scanner notices ----------------------------------------------------------------

void CANManager::handleDiscovered(const std::shared_ptr<SerialDevice>& device)
{
    const std::string name = device->getSystemPortName().toStdString();
    const USBDeviceType type = device->getDeviceType();
    CANInterfaceType kind;
    std::function<InterfacePtr(const std::shared_ptr<SerialDevice>&)> make;
    switch (type) {
    case USBDeviceType::USBTIN_USB:
        kind = CANInterfaceType::USBTIN;
        make = m_deps.makeUsbTin;
        break;
    case USBDeviceType::QUORRA_HMI:
        kind = CANInterfaceType::UART2CAN;
        make = m_deps.makeTestedUart2Can;
        break;
    case USBDeviceType::KIC1_FD:
        kind = CANInterfaceType::KOVANTA_DONGLE;
        make = m_deps.makeUart2CanFd;
        break;
    default:
        return;
    }
    {
        // The scanner may hand one device twice (a replay during a pass): keep the first.
        std::lock_guard lock(m_tableMutex);
        const auto it = m_interfaces.find({kind, name});
        if (it != m_interfaces.end() && it->second->isConnected())
            return;
    }
    if (!make)
        return;
    const auto interface = make(device);
    if (interface && interface->isConnected())
        registerAndAnnounce(kind, name, interface);
}

void CANManager::handleLost(const std::shared_ptr<SerialDevice>& device)
{
    for (const auto& interface : removeAllNamed(device->getSystemPortName().toStdString())) {
        interface->removeAllListeners();
        notifyDisconnect(interface);
    }
}

void CANManager::handleDiscovered(USBDeviceType type, const usb::UsbDevicePtr& device)
{
    if (isLinux()) {
        for (const auto& network : device->getNetworkOverUsbDevices()) {
            const std::string& name = network.getName();
            InterfacePtr stale;
            {
                std::lock_guard lock(m_tableMutex);
                const auto it = m_interfaces.find({CANInterfaceType::SOCKET_CAN, name});
                if (it != m_interfaces.end()) {
                    if (it->second->isConnected())
                        continue;
                    stale = it->second;
                    m_interfaces.erase(it);
                }
            }
            if (stale)
                notifyDisconnect(stale);
            if (!utility::ThisThread::sleepFor(m_deps.timings.socketCanSettle)) {
                ConsoleLine::error() << "Interrupted while waiting for " << name;
                continue;
            }
            if (!m_deps.initSocketCan)
                continue;
            const auto interface = m_deps.initSocketCan(name, isFdType(type));
            if (interface)
                registerAndAnnounce(CANInterfaceType::SOCKET_CAN, name, interface);
        }
        return;
    }
    const auto vendor = type.getVendor();
    if (vendor == USBDeviceType::USBDeviceVendor::PEAK)
        discoverPeakUSB();
    else if (vendor == USBDeviceType::USBDeviceVendor::KVASER && m_deps.platform == usb::PlatformEnum::WINDOWS
             && m_deps.prepareKvaser)
        m_deps.prepareKvaser();
}

void CANManager::handleLost(USBDeviceType type, const usb::UsbDevicePtr& device)
{
    if (isLinux()) {
        for (const auto& network : device->getNetworkOverUsbDevices()) {
            for (const auto& interface : removeAllNamed(network.getName())) {
                interface->removeAllListeners();
                notifyDisconnect(interface);
            }
        }
        return;
    }
    handleDiscovered(type, device);
}

} // namespace gantrel::connectivity
