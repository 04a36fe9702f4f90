#include "connectivity/CANInterfaceConsumer.h"
#include "connectivity/CANManager.h"
#include "connectivity/DeviceManager.h"
#include "connectivity/SerialDevice.h"
#include "connectivity/tcp/CANBroadcastServer.h"

#include "support/connectivity/FakeUsbBus.h"
#include "support/connectivity/LoopbackCANif.h"
#include "support/connectivity/PtyPair.h"
#include "support/connectivity/RecordingListener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

using namespace gantrel::connectivity;
using namespace std::chrono_literals;
using gantrel::test::FakeUsbBus;
using gantrel::test::RecordingListener;
using gantrel::test::LoopbackCANif;
using gantrel::test::PtyPair;

namespace {

// A re-configurable interface whose re-initialisation the test decides.
class SwitchableInterface : public CANIFMultiConfig
{
public:
    SwitchableInterface(CANInterfaceType type, CanConfig config) : m_type(type), m_config(config) {}
    ~SwitchableInterface() override = default;
    bool reInitialize(CanConfig config) override
    {
        ++reInitialisations;
        if (!reInitWorks)
            return false;
        m_config = config;
        return true;
    }
    bool writeImpl(const CANMessage&) override { return true; }
    bool disconnect() override
    {
        ++disconnects;
        m_connected = false;
        return true;
    }
    bool isConnected() const override { return m_connected; }
    CANInterfaceType getCanType() const override { return m_type; }
    CanConfig getCurrentCanConfig() const override { return m_config; }
    bool supportsConfig(CanConfig config) const override { return config != CanConfig::NOT_DEFINED; }

    std::atomic<bool> reInitWorks{true};
    std::atomic<int> reInitialisations{0};
    std::atomic<int> disconnects{0};
    std::atomic<bool> m_connected{true};

private:
    CANInterfaceType m_type;
    std::atomic<CanConfig> m_config;
};

class Consumer : public CANInterfaceConsumer
{
public:
    explicit Consumer(CanConfig config = CanConfig::CLASSIC) : m_config(config) {}
    CanConfig acceptsCanConfig() const override { return m_config; }
    void handleConnected(const std::shared_ptr<CANif>& interface) override { add("+" + interface->toString()); }
    void handleDisconnected(const std::shared_ptr<CANif>& interface) override
    {
        add("-" + interface->toString());
        if (onDisconnected)
            onDisconnected(interface);
    }
    std::vector<std::string> take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_events, {});
    }
    std::function<void(const std::shared_ptr<CANif>&)> onDisconnected;

private:
    void add(std::string e)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(e));
    }
    CanConfig m_config;
    std::mutex m_mutex;
    std::vector<std::string> m_events;
};

class Thrower : public CANInterfaceConsumer
{
public:
    void handleConnected(const std::shared_ptr<CANif>&) override { throw std::runtime_error("broken"); }
    void handleDisconnected(const std::shared_ptr<CANif>&) override { throw std::runtime_error("broken"); }
};

// An interface with a readable name for the event lines.
class Named : public LoopbackCANif
{
public:
    Named(std::string name, CANInterfaceType type, CanConfig config)
        : LoopbackCANif(gantrel::test::LoopbackBus::create(), Options{config, type, 1}), m_name(std::move(name))
    {
    }
    std::string toString() const override { return m_name; }

private:
    std::string m_name;
};

class CANManagerTest : public ::testing::Test
{
protected:
    CANManagerTest()
    {
        DeviceManager::Dependencies scannerDeps;
        scannerDeps.enumerateUsb = [this] { return bus.enumerate(); };
        scannerDeps.openSerialDevice = [this](const std::string& port, const std::string& serial, USBDeviceType type) {
            if (port != "ttyACM0")
                return std::shared_ptr<SerialDevice>();
            return std::make_shared<SerialDevice>(pty.slavePath(), serial, type, SerialDevice::Timings{0ms, 0ms, 0, 2ms});
        };
        scannerDeps.platform = usb::PlatformEnum::WINDOWS;
        scannerDeps.timings = {0ms, 0ms, 0ms, 0ms};
        scanner = std::make_unique<DeviceManager>(scannerDeps, false);

        deps.deviceManager = [this]() -> DeviceManager& { return *scanner; };
        deps.existingDeviceManager = [this] { return scanner.get(); };
        deps.platform = usb::PlatformEnum::LINUX;
        deps.timings.socketCanSettle = 0ms;
        deps.initSocketCan = [this](const std::string& name, bool fd) -> CANManager::InterfacePtr {
            socketCanRequests.push_back(name + (fd ? " fd" : " classic"));
            return std::make_shared<SwitchableInterface>(CANInterfaceType::SOCKET_CAN,
                                                         fd ? CanConfig::FD : CanConfig::CLASSIC);
        };
        deps.makeTestedUart2Can = [this](const std::shared_ptr<SerialDevice>&) -> CANManager::InterfacePtr {
            if (!bridgeAnswers)
                return nullptr;
            return std::make_shared<Named>("display", CANInterfaceType::UART2CAN, CanConfig::CLASSIC);
        };
        deps.makeUart2CanFd = [](const std::shared_ptr<SerialDevice>&) -> CANManager::InterfacePtr {
            return std::make_shared<Named>("kic1", CANInterfaceType::KOVANTA_DONGLE, CanConfig::FD);
        };
        deps.detectVirtualInterfaces = [this] {
            ++virtualScans;
            return virtualPresent;
        };
        deps.initVirtualSocketCan = [](const std::string& name, CanConfig config) -> CANManager::InterfacePtr {
            return std::make_shared<Named>(name, CANInterfaceType::VIRTUAL_SOCKET_CAN, config);
        };
        deps.createTcpSimulator = [this](CanConfig config) -> std::pair<CANManager::InterfacePtr, int> {
            if (simulatorRunning)
                return {nullptr, 0};
            simulatorRunning = true;
            return {std::make_shared<Named>("TcpCANSim_7575", CANInterfaceType::TCP_SIMULATOR, config), 7575};
        };
    }

    ~CANManagerTest() override
    {
        manager.reset();
        scanner.reset();
    }

    CANManager& registry()
    {
        if (!manager)
            manager = std::make_unique<CANManager>(deps);
        return *manager;
    }

    std::shared_ptr<SerialDevice> serialDevice(USBDeviceType type)
    {
        return std::make_shared<SerialDevice>(pty.slavePath(), "SN", type, SerialDevice::Timings{0ms, 0ms, 0, 2ms});
    }

    PtyPair pty;
    FakeUsbBus bus;
    std::unique_ptr<DeviceManager> scanner;
    CANManager::Dependencies deps;
    std::unique_ptr<CANManager> manager;
    std::vector<std::string> socketCanRequests;
    std::map<std::string, CanConfig> virtualPresent;
    int virtualScans = 0;
    bool bridgeAnswers = true;
    bool simulatorRunning = false;
};

} // namespace

TEST_F(CANManagerTest, UsbCanAdaptersBecomeSocketCanInterfacesAnnouncedByConfiguration)
{
    Consumer quorra(CanConfig::CLASSIC);
    Consumer kovanta(CanConfig::FD);
    registry().addListener(&quorra);
    registry().addListener(&kovanta, {CANInterfaceType::SOCKET_CAN});

    registry().handleDiscovered(USBDeviceType::KVASER_USB_PRO, FakeUsbBus::device("/1", 0x0BFD, 0x0114, {}, {"can0"}));
    registry().handleDiscovered(USBDeviceType::PEAK_USB, FakeUsbBus::device("/2", 0x0C72, 0x000C, {}, {"can1"}));
    EXPECT_EQ(socketCanRequests, (std::vector<std::string>{"can0 fd", "can1 classic"}));
    const auto can0 = registry().getAnyCANIf(CanConfig::FD, {CANInterfaceType::SOCKET_CAN});
    const auto can1 = registry().getAnyCANIf(CanConfig::CLASSIC, {CANInterfaceType::SOCKET_CAN});
    ASSERT_TRUE(can0 && can1);
    EXPECT_EQ(kovanta.take(), (std::vector<std::string>{"+" + can0->toString()}));
    EXPECT_EQ(quorra.take(), (std::vector<std::string>{"+" + can1->toString()}));

    // Loss reaches every consumer of the type, whatever its configuration.
    registry().handleLost(USBDeviceType::KVASER_USB_PRO, FakeUsbBus::device("/1", 0x0BFD, 0x0114, {}, {"can0"}));
    EXPECT_EQ(kovanta.take(), (std::vector<std::string>{"-" + can0->toString()}));
    EXPECT_EQ(quorra.take(), (std::vector<std::string>{"-" + can0->toString()}));
    EXPECT_EQ(registry().getAllInterfaces().size(), 1u);
    registry().removeListener(&quorra);
    registry().removeListener(&kovanta);
}

TEST_F(CANManagerTest, RegistrationReplaysTheMatchingInterfacesOnce)
{
    registry().handleDiscovered(USBDeviceType::PEAK_USB, FakeUsbBus::device("/2", 0x0C72, 0x000C, {}, {"can1"}));
    Consumer quorra;
    Consumer kovanta(CanConfig::FD);
    registry().addListener(&quorra);
    registry().addListener(&kovanta);
    EXPECT_EQ(quorra.take().size(), 1u);
    EXPECT_TRUE(kovanta.take().empty());
    registry().addListener(&quorra, {CANInterfaceType::SOCKET_CAN});
    EXPECT_TRUE(quorra.take().empty());
    registry().removeListener(&quorra);
    registry().removeListener(&kovanta);
}

TEST_F(CANManagerTest, ARediscoveredNetworkInterfaceIsKeptWhileConnectedAndReplacedWhenNot)
{
    Consumer consumer;
    registry().addListener(&consumer, {CANInterfaceType::SOCKET_CAN});
    const auto adapter = FakeUsbBus::device("/2", 0x0C72, 0x000C, {}, {"can1"});
    registry().handleDiscovered(USBDeviceType::PEAK_USB, adapter);
    const auto first = registry().getInterfaces(CANInterfaceType::SOCKET_CAN).at(0);
    registry().handleDiscovered(USBDeviceType::PEAK_USB, adapter);
    EXPECT_EQ(socketCanRequests.size(), 1u);

    std::static_pointer_cast<SwitchableInterface>(first)->m_connected = false;
    consumer.take();
    registry().handleDiscovered(USBDeviceType::PEAK_USB, adapter);
    EXPECT_EQ(socketCanRequests.size(), 2u);
    const auto events = consumer.take();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "-" + first->toString());
    EXPECT_NE(registry().getInterfaces(CANInterfaceType::SOCKET_CAN).at(0), first);
    registry().removeListener(&consumer);
}

TEST_F(CANManagerTest, SerialAdaptersFollowTheirDevice)
{
    Consumer quorra;
    Consumer kovanta(CanConfig::FD);
    registry().addListener(&quorra, {CANInterfaceType::UART2CAN});
    registry().addListener(&kovanta, {CANInterfaceType::KOVANTA_DONGLE});

    bridgeAnswers = false;
    registry().handleDiscovered(serialDevice(USBDeviceType::QUORRA_HMI));
    EXPECT_TRUE(registry().getAllInterfaces().empty());
    EXPECT_TRUE(quorra.take().empty());

    const auto dongle = serialDevice(USBDeviceType::KIC1_FD);
    registry().handleDiscovered(dongle);
    registry().handleDiscovered(dongle); // handed twice by a replay: one interface
    EXPECT_EQ(kovanta.take(), (std::vector<std::string>{"+kic1"}));
    const auto interface = registry().getAnyCANIf(CanConfig::FD, {CANInterfaceType::KOVANTA_DONGLE});
    ASSERT_TRUE(interface);
    EXPECT_EQ(registry().getInterfaces(CANInterfaceType::KOVANTA_DONGLE).size(), 1u);

    // On loss the interface's listeners are gone before the consumers hear of it.
    RecordingListener listener;
    interface->addMessageListener(&listener);
    kovanta.onDisconnected = [&](const std::shared_ptr<CANif>& i) {
        auto loopback = std::static_pointer_cast<LoopbackCANif>(i);
        loopback->receiveFromBus(CANMessage(0x10, {1}));
        loopback->waitUntilDelivered();
    };
    registry().handleLost(dongle);
    EXPECT_EQ(kovanta.take(), (std::vector<std::string>{"-kic1"}));
    EXPECT_TRUE(listener.frames().empty());
    EXPECT_TRUE(registry().getAllInterfaces().empty());
    registry().removeListener(&quorra);
    registry().removeListener(&kovanta);
}

TEST_F(CANManagerTest, TheScannerDrivesTheRegistryEndToEnd)
{
    Consumer consumer;
    registry().addListener(&consumer, {CANInterfaceType::UART2CAN});
    bus.plug(FakeUsbBus::device("/1-1", 0x1915, 0x1328, {"ttyACM0"}, {}, "HMI-1"));
    scanner->runCycle();
    EXPECT_EQ(consumer.take(), (std::vector<std::string>{"+display"}));
    bus.unplug("/1-1");
    scanner->runCycle();
    EXPECT_EQ(consumer.take(), (std::vector<std::string>{"-display"}));
    registry().removeListener(&consumer);
}

TEST_F(CANManagerTest, SwitchingTheConfigurationAnnouncesLossThenArrival)
{
    Consumer quorra;
    Consumer kovanta(CanConfig::FD);
    registry().addListener(&quorra, {CANInterfaceType::SOCKET_CAN});
    registry().addListener(&kovanta, {CANInterfaceType::SOCKET_CAN});
    registry().handleDiscovered(USBDeviceType::PEAK_USB, FakeUsbBus::device("/2", 0x0C72, 0x000C, {}, {"can1"}));
    const auto can1 = registry().getInterfaces(CANInterfaceType::SOCKET_CAN).at(0);
    quorra.take();

    EXPECT_TRUE(registry().switchCanConfig(can1, CanConfig::CLASSIC)); // already there
    EXPECT_TRUE(quorra.take().empty());

    EXPECT_TRUE(registry().switchCanConfig(can1, CanConfig::FD));
    EXPECT_EQ(quorra.take(), (std::vector<std::string>{"-" + can1->toString()}));
    EXPECT_EQ(kovanta.take(), (std::vector<std::string>{"-" + can1->toString(), "+" + can1->toString()}));
    EXPECT_EQ(registry().getAnyCANIf(CanConfig::FD), can1);

    // A failed re-initialisation leaves the interface out of the registry.
    std::static_pointer_cast<SwitchableInterface>(can1)->reInitWorks = false;
    EXPECT_FALSE(registry().switchCanConfig(can1, CanConfig::CLASSIC));
    EXPECT_TRUE(registry().getAllInterfaces().empty());

    // Not registered, or not re-configurable: refused.
    std::static_pointer_cast<SwitchableInterface>(can1)->reInitWorks = true;
    EXPECT_FALSE(registry().switchCanConfig(can1, CanConfig::CLASSIC));
    auto serial = std::make_shared<Named>("usbtin", CANInterfaceType::USBTIN, CanConfig::CLASSIC);
    EXPECT_FALSE(registry().switchCanConfig(serial, CanConfig::FD));
    registry().removeListener(&quorra);
    registry().removeListener(&kovanta);
}

TEST_F(CANManagerTest, VirtualInterfaceAndSimulatorAreCreatedOnce)
{
    Consumer consumer;
    registry().addListener(&consumer);
    registry().createVirtualCanInterface(CanConfig::CLASSIC);
    registry().createVirtualCanInterface(CanConfig::CLASSIC);
    EXPECT_EQ(consumer.take(), (std::vector<std::string>{"+vcan0"}));

    registry().createVirtualTCPCanInterface(CanConfig::CLASSIC);
    registry().createVirtualTCPCanInterface(CanConfig::CLASSIC);
    EXPECT_EQ(consumer.take(), (std::vector<std::string>{"+TcpCANSim_7575"}));
    EXPECT_EQ(registry().getInterfaces(CANInterfaceType::TCP_SIMULATOR).size(), 1u);
    registry().removeListener(&consumer);
}

// The registry's end (when the application ends) stops a simulator still running, whose thread
// could not be woken once the application is gone, and makes no new one.
TEST_F(CANManagerTest, ItsEndStopsARunningSimulatorAndMakesNoMore)
{
    deps.createTcpSimulator = [](CanConfig config) -> std::pair<CANManager::InterfacePtr, int> {
        auto server = std::make_shared<tcp::CANBroadcastServer>(config, 0);
        if (!server->start())
            return {nullptr, 0};
        const int port = server->port();
        return {std::move(server), port};
    };
    ASSERT_TRUE(registry().createVirtualTCPCanInterface(CanConfig::CLASSIC));
    const auto simulators = registry().getInterfaces(CANInterfaceType::TCP_SIMULATOR);
    ASSERT_EQ(simulators.size(), 1u);
    ASSERT_TRUE(simulators[0]->isConnected());
    registry().shutDown();
    EXPECT_FALSE(simulators[0]->isConnected());
    EXPECT_TRUE(registry().getAllInterfaces().empty());
    EXPECT_FALSE(registry().createVirtualTCPCanInterface(CanConfig::FD));
}

TEST_F(CANManagerTest, NoVirtualSocketCanOffLinux)
{
    deps.platform = usb::PlatformEnum::WINDOWS;
    registry().createVirtualCanInterface(CanConfig::CLASSIC);
    EXPECT_TRUE(registry().getAllInterfaces().empty());
}

TEST_F(CANManagerTest, RunningVirtualInterfacesAreAdoptedAndDroppedByTheScan)
{
    virtualPresent = {{"vcan0", CanConfig::CLASSIC}, {"vcan3", CanConfig::FD}};
    Consumer consumer;
    registry().addListener(&consumer, {CANInterfaceType::VIRTUAL_SOCKET_CAN});
    EXPECT_EQ(consumer.take(), (std::vector<std::string>{"+vcan0"}));
    EXPECT_EQ(registry().getInterfaces(CANInterfaceType::VIRTUAL_SOCKET_CAN).size(), 2u);

    virtualPresent.erase("vcan0");
    const int scans = virtualScans;
    registry().removeListener(&consumer); // all types: rescans the virtual interfaces
    EXPECT_EQ(virtualScans, scans + 1);
    EXPECT_TRUE(consumer.take().empty());
    EXPECT_EQ(registry().getInterfaces(CANInterfaceType::VIRTUAL_SOCKET_CAN).size(), 1u);
}

TEST_F(CANManagerTest, AnyInterfaceFollowsTheOrderOfTheTypes)
{
    deps.makeUsbTin = [](const std::shared_ptr<SerialDevice>&) -> CANManager::InterfacePtr {
        return std::make_shared<Named>("usbtin", CANInterfaceType::USBTIN, CanConfig::CLASSIC);
    };
    registry().handleDiscovered(USBDeviceType::PEAK_USB, FakeUsbBus::device("/2", 0x0C72, 0x000C, {}, {"can1"}));
    registry().handleDiscovered(serialDevice(USBDeviceType::USBTIN_USB));
    const auto found = registry().getAnyCANIf(CanConfig::CLASSIC,
                                              {CANInterfaceType::USBTIN, CANInterfaceType::SOCKET_CAN});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->getCanType(), CANInterfaceType::USBTIN);
    EXPECT_EQ(registry().getAnyCANIf(CanConfig::FD), nullptr);
}

TEST_F(CANManagerTest, AThrowingConsumerDoesNotKeepOthersFromTheirNotices)
{
    Thrower thrower;
    Consumer consumer;
    registry().addListener(&thrower, {CANInterfaceType::SOCKET_CAN});
    registry().addListener(&consumer, {CANInterfaceType::SOCKET_CAN});
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(
        registry().handleDiscovered(USBDeviceType::PEAK_USB, FakeUsbBus::device("/2", 0x0C72, 0x000C, {}, {"can1"})));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(consumer.take().size(), 1u);
    registry().removeListener(&thrower);
    registry().removeListener(&consumer);
}

TEST(CANManagerInstanceTest, TheProcessWideRegistryCanBeReplacedForTests)
{
    CANManager::Dependencies deps;
    auto own = std::make_unique<CANManager>(deps);
    auto* raw = own.get();
    CANManager::setInstance(std::move(own));
    EXPECT_EQ(&CANManager::getInstance(), raw);
    CANManager::setInstance(nullptr);
}

TEST(CANManagerSystemTest, WithoutCanSocketsOrPrivilegePromptTheVirtualInterfaceFailsCleanly)
{
    auto deps = CANManager::systemDependencies();
    deps.deviceManager = nullptr; // no scanner for this check
    deps.existingDeviceManager = nullptr;
    deps.platform = usb::PlatformEnum::LINUX;
    CANManager registry(deps);
    Consumer consumer;
    registry.addListener(&consumer, {CANInterfaceType::VIRTUAL_SOCKET_CAN});
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    registry.createVirtualCanInterface(CanConfig::CLASSIC);
    ::testing::internal::GetCapturedStdout();
    const auto err = ::testing::internal::GetCapturedStderr();
    if (!registry.getAllInterfaces().empty())
        GTEST_SKIP() << "this machine can set up vcan0";
    EXPECT_THAT(err, ::testing::HasSubstr("Failed to initialize device vcan0"));
    EXPECT_TRUE(consumer.take().empty());
    registry.removeListener(&consumer);
}
