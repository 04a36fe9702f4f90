#include "connectivity/DeviceManager.h"
#include "connectivity/HidDeviceConsumer.h"
#include "connectivity/SerialDevice.h"
#include "connectivity/SerialDeviceConsumer.h"
#include "connectivity/USBDeviceConsumer.h"
#include "connectivity/usb/SystemInfo.h"

#include "support/connectivity/FakeUsbBus.h"
#include "support/connectivity/PtyPair.h"
#include "support/connectivity/UmockdevTestbed.h"
#include "support/utility/Eventually.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <stdexcept>
#include <set>
#include <thread>

using namespace gantrel::connectivity;
using gantrel::test::FakeHidDevice;
using gantrel::test::FakeUsbBus;
using gantrel::test::PtyPair;
using gantrel::test::UmockdevTestbed;
using Vendor = USBDeviceType::USBDeviceVendor;

namespace {

// Records every notice as a line ("found ttyACM0", "usb-lost PEAK_USB /1-2", ...).
class Recorder : public SerialDeviceConsumer, public USBDeviceConsumer, public HidDeviceConsumer
{
public:
    void handleDiscovered(const std::shared_ptr<SerialDevice>& device) override
    {
        add("found " + device->getSerialNumber(), device);
    }
    void handleLost(const std::shared_ptr<SerialDevice>& device) override
    {
        add("lost " + device->getSerialNumber(), device);
    }
    void handleDiscovered(USBDeviceType type, const usb::UsbDevicePtr& device) override
    {
        add("usb-found " + std::string(type.name()) + " " + device->getUniqueDeviceId());
    }
    void handleLost(USBDeviceType type, const usb::UsbDevicePtr& device) override
    {
        add("usb-lost " + std::string(type.name()) + " " + device->getUniqueDeviceId());
    }
    void handleDiscovered(const std::shared_ptr<HidDevice>& device) override
    {
        add("hid-found " + device->getPath(), nullptr, device);
    }
    void handleLost(const std::shared_ptr<HidDevice>& device) override
    {
        add("hid-lost " + device->getPath() + (device->isOpen() ? " open" : " closed"), nullptr, device);
    }

    std::vector<std::string> take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_events, {});
    }
    std::vector<std::shared_ptr<SerialDevice>> serialDevices()
    {
        std::lock_guard lock(m_mutex);
        return m_serial;
    }
    std::vector<std::shared_ptr<HidDevice>> hidDevices()
    {
        std::lock_guard lock(m_mutex);
        return m_hid;
    }

private:
    void add(std::string event, std::shared_ptr<SerialDevice> serial = nullptr, std::shared_ptr<HidDevice> hid = nullptr)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
        if (serial)
            m_serial.push_back(std::move(serial));
        if (hid)
            m_hid.push_back(std::move(hid));
    }

    std::mutex m_mutex;
    std::vector<std::string> m_events;
    std::vector<std::shared_ptr<SerialDevice>> m_serial;
    std::vector<std::shared_ptr<HidDevice>> m_hid;
};

class Thrower : public SerialDeviceConsumer, public USBDeviceConsumer
{
public:
    void handleDiscovered(const std::shared_ptr<SerialDevice>&) override { throw std::runtime_error("broken"); }
    void handleLost(const std::shared_ptr<SerialDevice>&) override { throw std::runtime_error("broken"); }
    void handleDiscovered(USBDeviceType, const usb::UsbDevicePtr&) override { throw 42; }
    void handleLost(USBDeviceType, const usb::UsbDevicePtr&) override { throw std::runtime_error("broken"); }
};

class DeviceManagerTest : public ::testing::Test
{
protected:
    DeviceManagerTest()
    {
        auto deps = DeviceManager::Dependencies{};
        deps.enumerateUsb = [this] { return bus.enumerate(); };
        deps.startHid = [] { return true; };
        deps.enumerateHid = [this] { return bus.enumerateHid(); };
        deps.makeHidDevice = [](const HidDevice::Info& info) { return std::make_shared<FakeHidDevice>(info); };
        deps.openSerialDevice = [this](const std::string& port, const std::string& serial, USBDeviceType type) {
            std::lock_guard lock(portsMutex);
            ++openAttempts[port];
            const auto it = ports.find(port);
            if (it == ports.end())
                return std::shared_ptr<SerialDevice>();
            return std::make_shared<SerialDevice>(it->second->slavePath(), serial, type,
                                                  SerialDevice::Timings{std::chrono::milliseconds(0),
                                                                        std::chrono::milliseconds(0), 0,
                                                                        std::chrono::milliseconds(2)});
        };
        deps.isKernelModuleLoaded = [this](Vendor v) {
            ++moduleQueries;
            return loadedModules.count(v) > 0;
        };
        deps.loadKernelModule = [this](Vendor v) {
            ++moduleLoads;
            if (loadWorks)
                loadedModules.insert(v);
            return loadWorks;
        };
        deps.platform = usb::PlatformEnum::WINDOWS;
        deps.timings = {std::chrono::milliseconds(0), std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                        std::chrono::milliseconds(0)};
        dependencies = deps;
    }

    DeviceManager& scanner()
    {
        if (!manager)
            manager = std::make_unique<DeviceManager>(dependencies, false);
        return *manager;
    }

    PtyPair& port(const std::string& name)
    {
        std::lock_guard lock(portsMutex);
        auto& slot = ports[name];
        if (!slot)
            slot = std::make_unique<PtyPair>();
        return *slot;
    }

    FakeUsbBus bus;
    std::mutex portsMutex;
    std::map<std::string, std::unique_ptr<PtyPair>> ports;
    std::map<std::string, int> openAttempts;
    std::set<Vendor> loadedModules;
    bool loadWorks = true;
    int moduleQueries = 0;
    int moduleLoads = 0;
    DeviceManager::Dependencies dependencies;
    std::unique_ptr<DeviceManager> manager;
    Recorder recorder;
};

} // namespace

TEST_F(DeviceManagerTest, ASerialPortIsOpenedAnnouncedAndLostWithItsDevice)
{
    port("ttyACM0");
    scanner().addSerialDeviceConsumer(&recorder, {USBDeviceType::QUORRA_HMI});
    bus.plug(FakeUsbBus::device("/1-1", 0x1915, 0x1328, {"ttyACM0"}, {}, "HMI-7"));

    scanner().runCycle();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"found HMI-7"}));
    const auto device = recorder.serialDevices().at(0);
    EXPECT_TRUE(device->isConnected());
    EXPECT_EQ(device->getDeviceType(), USBDeviceType::QUORRA_HMI);
    EXPECT_EQ(scanner().getAnySerialDevice(USBDeviceType::QUORRA_HMI), device);

    scanner().runCycle(); // nothing new
    EXPECT_TRUE(recorder.take().empty());

    bus.unplug("/1-1");
    scanner().runCycle();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"lost HMI-7"}));
    EXPECT_EQ(recorder.serialDevices().at(1), device); // the same object
    EXPECT_FALSE(device->isConnected());               // disconnected before the notice
    EXPECT_EQ(scanner().getAnySerialDevice(USBDeviceType::QUORRA_HMI), nullptr);
}

TEST_F(DeviceManagerTest, DevicesNobodyWantsAreNeitherKeptNorOpened)
{
    port("ttyACM0");
    bus.plug(FakeUsbBus::device("/1-1", 0x1915, 0x1328, {"ttyACM0"}));
    bus.plug(FakeUsbBus::device("/1-2", 0x1234, 0x5678, {"ttyUSB0"})); // no row in the table
    scanner().runCycle();
    EXPECT_TRUE(openAttempts.empty());

    // A consumer registering later gets no replay; the next cycle announces the device.
    scanner().addSerialDeviceConsumer(&recorder, {USBDeviceType::QUORRA_HMI});
    EXPECT_TRUE(recorder.take().empty());
    scanner().runCycle();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"found SN"}));
    EXPECT_EQ(openAttempts.count("ttyUSB0"), 0u);
}

TEST_F(DeviceManagerTest, ANewConsumerIsHandedTheKnownDevicesOnce)
{
    port("ttyACM0");
    scanner().addSerialDeviceConsumer(&recorder, {USBDeviceType::QUORRA_HMI});
    bus.plug(FakeUsbBus::device("/1-1", 0x1915, 0x1328, {"ttyACM0"}));
    scanner().runCycle();
    recorder.take();

    Recorder second;
    scanner().addSerialDeviceConsumer(&second, {USBDeviceType::QUORRA_HMI});
    EXPECT_EQ(second.take(), (std::vector<std::string>{"found SN"}));
    scanner().addSerialDeviceConsumer(&second, {USBDeviceType::QUORRA_HMI});
    EXPECT_TRUE(second.take().empty());

    // A removed consumer hears nothing more, not even of its devices' loss.
    scanner().removeSerialDeviceConsumer(&second, {USBDeviceType::QUORRA_HMI});
    bus.unplug("/1-1");
    scanner().runCycle();
    EXPECT_TRUE(second.take().empty());
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"lost SN"}));
}

TEST_F(DeviceManagerTest, APortThatDoesNotOpenIsTriedAgainEachCycle)
{
    port("ttyACM0");
    scanner().addSerialDeviceConsumer(&recorder, {USBDeviceType::USBTIN_USB});
    bus.plug(FakeUsbBus::device("/1-3", 0x04D8, 0x000A, {"ttyACM0", "ttyACM1"}));
    scanner().runCycle();
    scanner().runCycle();
    scanner().runCycle();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"found SN"}));
    EXPECT_EQ(openAttempts["ttyACM0"], 1);
    EXPECT_EQ(openAttempts["ttyACM1"], 3);
}

TEST_F(DeviceManagerTest, APortThatFailsIsLostAndReopenedWhileItsDeviceStays)
{
    port("ttyACM0");
    scanner().addSerialDeviceConsumer(&recorder, {USBDeviceType::QUORRA_HMI});
    bus.plug(FakeUsbBus::device("/1-1", 0x1915, 0x1328, {"ttyACM0"}));
    scanner().runCycle();
    const auto first = recorder.serialDevices().at(0);
    first->setDisconnected(); // as the updater does when the port fails
    scanner().runCycle();
    auto events = recorder.take();
    // The same pass opens the port again when it can; a port still being released is tried
    // in the next cycles.
    EXPECT_TRUE(gantrel::test::eventually([&] {
        if (events.size() >= 3)
            return true;
        scanner().runCycle();
        for (auto& e : recorder.take())
            events.push_back(e);
        return events.size() >= 3;
    }));
    EXPECT_EQ(events, (std::vector<std::string>{"found SN", "lost SN", "found SN"}));
    EXPECT_NE(recorder.serialDevices().back(), first);
}

TEST_F(DeviceManagerTest, UsbAdaptersWaitForTheirKernelModuleOnLinux)
{
    dependencies.platform = usb::PlatformEnum::LINUX;
    scanner().addUSBDeviceConsumer(&recorder, {USBDeviceType::PEAK_USB, USBDeviceType::KVASER_USB});
    bus.plug(FakeUsbBus::device("/1-4", 0x0C72, 0x000C, {}, {"can0"}));

    scanner().runCycle(); // module missing: one load attempt, no announcement
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(moduleLoads, 1);
    scanner().runCycle();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"usb-found PEAK_USB /1-4"}));

    // A failed load is not repeated and the make is never announced.
    loadWorks = false;
    bus.plug(FakeUsbBus::device("/1-5", 0x0BFD, 0x0106, {}, {"can1"}));
    for (int i = 0; i < 3; ++i)
        scanner().runCycle();
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(moduleLoads, 2);
}

TEST_F(DeviceManagerTest, OtherSystemsAnnounceUsbAdaptersWithoutTheModuleCheck)
{
    scanner().addUSBDeviceConsumer(&recorder, {USBDeviceType::KVASER_USB_PRO});
    bus.plug(FakeUsbBus::device("/1-5", 0x0BFD, 0x0114, {}, {"can1"}));
    scanner().runCycle();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"usb-found KVASER_USB_PRO /1-5"}));
    EXPECT_EQ(moduleQueries, 0);
    bus.unplug("/1-5");
    scanner().runCycle();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"usb-lost KVASER_USB_PRO /1-5"}));
}

TEST_F(DeviceManagerTest, AThrowingConsumerOrEnumerationNeverStopsTheScanning)
{
    port("ttyACM0");
    Thrower thrower;
    scanner().addSerialDeviceConsumer(&thrower, {USBDeviceType::QUORRA_HMI});
    scanner().addUSBDeviceConsumer(&thrower, {USBDeviceType::QUORRA_HMI});
    scanner().addSerialDeviceConsumer(&recorder, {USBDeviceType::QUORRA_HMI});
    scanner().addUSBDeviceConsumer(&recorder, {USBDeviceType::QUORRA_HMI});
    bus.plug(FakeUsbBus::device("/1-1", 0x1915, 0x1328, {"ttyACM0"}));

    ::testing::internal::CaptureStderr();
    bus.failNextEnumeration();
    EXPECT_NO_THROW(scanner().runCycle());
    EXPECT_NO_THROW(scanner().runCycle());
    bus.unplug("/1-1");
    EXPECT_NO_THROW(scanner().runCycle());
    const auto err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, ::testing::HasSubstr("USB pass failed: device database unavailable"));
    EXPECT_THAT(err, ::testing::HasSubstr("failed: broken"));
    // The consumer after the thrower heard everything, in order: USB before serial on arrival,
    // serial before USB on loss.
    EXPECT_EQ(recorder.take(),
              (std::vector<std::string>{"usb-found QUORRA_HMI /1-1", "found SN", "lost SN", "usb-lost QUORRA_HMI /1-1"}));
}

TEST_F(DeviceManagerTest, HidDevicesAreTrackedByPathAndClosedBeforeTheirLoss)
{
    scanner().addHidDeviceConsumer(&recorder, {USBDeviceType::BRENNA_TORVEL});
    bus.plugHid({"/dev/hidraw1", 0x10C4, 0x1001});
    bus.plugHid({"/dev/hidraw2", 0x10C4, 0x1001});
    bus.plugHid({"/dev/hidraw3", 0x10C4, 0x1002}); // nobody wants MIRA
    scanner().runCycle();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"hid-found /dev/hidraw1", "hid-found /dev/hidraw2"}));

    const auto opened = recorder.hidDevices().at(0);
    opened->open();
    Recorder late;
    scanner().addHidDeviceConsumer(&late, {USBDeviceType::BRENNA_TORVEL});
    EXPECT_EQ(late.take(), (std::vector<std::string>{"hid-found /dev/hidraw1"})); // only the open one

    bus.unplugHid("/dev/hidraw1");
    scanner().runCycle();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"hid-lost /dev/hidraw1 closed"}));
    scanner().removeConsumer(static_cast<HidDeviceConsumer*>(&late));
}

TEST_F(DeviceManagerTest, KnownAdaptersOfARecordedMachineAreFoundAndAnUnpluggedOneLost)
{
    if (!UmockdevTestbed::active()) {
        EXPECT_EQ(UmockdevTestbed::rerunCurrentTest(std::string(GANTREL_TEST_SOURCE_DIR)
                                                    + "/connectivity/data/usb-tree.umockdev"),
                  0);
        return;
    }
    dependencies.enumerateUsb = [] { return usb::SystemInfo::getConnectedUsbDevices(); };
    std::vector<USBDeviceType> everyType;
    for (const auto type : USBDeviceType::values())
        if (type != USBDeviceType::NA)
            everyType.push_back(type);
    scanner().addUSBDeviceConsumer(&recorder, everyType);

    scanner().runCycle();
    auto events = recorder.take();
    std::sort(events.begin(), events.end());
    const std::string bus1 = "/sys/devices/pci0000:00/0000:00:14.0/usb1";
    // The hub (05e3:0608) and the unknown 1234:5678 adapter are skipped.
    EXPECT_EQ(events, (std::vector<std::string>{"usb-found KVASER_USB_PRO " + bus1 + "/1-2/1-2.1",
                                                "usb-found PEAK_USB " + bus1 + "/1-3",
                                                "usb-found QUORRA_HMI " + bus1 + "/1-1"}));

    UmockdevTestbed::unplug("/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2.1");
    scanner().runCycle();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"usb-lost KVASER_USB_PRO " + bus1 + "/1-2/1-2.1"}));
}
