// The manager as the scanner's consumer of the unit's two HID devices: the application device
// connects the model (records emptied, read-out sent, version from the product text) and its
// loss disconnects it; the same path reported again is taken anew; a bootloader device goes only
// to a model that is not connected otherwise.
#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/TorvelManager.h"
#include "connectivity/DeviceManager.h"
#include "support/connectivity/FakeUsbBus.h"
#include "support/connectivity/ScriptedHidDevice.h"
#include "support/utility/Eventually.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>

namespace {

using gantrel::arvion::torvel::Torvel;
using gantrel::arvion::torvel::TorvelManager;
using gantrel::connectivity::DeviceManager;
using gantrel::connectivity::HidDevice;
using gantrel::test::eventually;
using gantrel::test::FakeUsbBus;
using gantrel::test::ScriptedHidDevice;

// A unit device under a path and product id of its own that records what the link writes; it
// never answers.
class UnitDevice : public HidDevice
{
public:
    UnitDevice(std::string path, std::uint16_t productId, std::string product)
        : HidDevice(Info{std::move(path), 0x10C4, productId, "SN", "maker", std::move(product)})
    {
    }
    bool open() override { return m_port.open(); }
    void close() override { m_port.close(); }
    bool isOpen() const override { return m_port.isOpen(); }
    int read(std::span<std::uint8_t> buffer, int timeoutMs) override { return m_port.read(buffer, timeoutMs); }
    int write(std::span<const std::uint8_t> report) override { return m_port.write(report); }
    std::optional<std::string> getProductString() override { return info().product; }
    std::size_t writes() const { return m_port.writtenReports().size(); }
    int openCount() const { return m_port.openCount(); }
    void setOpenable(bool openable) { m_port.setOpenable(openable); }

private:
    ScriptedHidDevice m_port;
};

class TorvelManagerTest : public ::testing::Test
{
protected:
    TorvelManagerTest()
    {
        DeviceManager::Dependencies deps;
        deps.enumerateUsb = [] { return gantrel::connectivity::usb::UsbDeviceList{}; };
        deps.startHid = [] { return true; };
        deps.enumerateHid = [this] { return bus.enumerateHid(); };
        deps.makeHidDevice = [this](const HidDevice::Info& info) -> std::shared_ptr<HidDevice> {
            std::lock_guard lock(mutex);
            return devices.at(info.path);
        };
        deps.timings = {std::chrono::milliseconds(0), std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                        std::chrono::milliseconds(0)};
        scanner = std::make_unique<DeviceManager>(std::move(deps), false);
        torvel = manager.create();
        manager.attach(*scanner);
    }
    ~TorvelManagerTest() override { manager.detach(); }

    // A new device object for the path, as the scanner makes one each time it sees the device.
    std::shared_ptr<UnitDevice> plug(const std::string& path, std::uint16_t productId, const std::string& product)
    {
        auto device = std::make_shared<UnitDevice>(path, productId, product);
        {
            std::lock_guard lock(mutex);
            devices[path] = device;
        }
        bus.plugHid(device->info());
        scanner->runCycle();
        return device;
    }
    void unplug(const std::string& path)
    {
        bus.unplugHid(path);
        scanner->runCycle();
    }

    FakeUsbBus bus;
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<HidDevice>> devices;
    std::unique_ptr<DeviceManager> scanner;
    TorvelManager manager;
    std::shared_ptr<Torvel> torvel;
};

constexpr std::uint16_t kApp = TorvelManager::kApplicationProductId;
constexpr std::uint16_t kBoot = TorvelManager::kBootloaderProductId;

TEST_F(TorvelManagerTest, ApplicationDeviceConnectsAndItsLossDisconnects)
{
    const auto unit = plug("/dev/hidraw4", kApp, "Arvion Torvel v2.E");
    const auto& status = torvel->getStatus();
    EXPECT_TRUE(status.isBrainUSBConnected());
    EXPECT_FALSE(status.isBootloaderUSBConnected());
    EXPECT_DOUBLE_EQ(status.getSoftwareVersion(), 2.21);
    EXPECT_TRUE(torvel->getCommunicator().isRunning());
    EXPECT_EQ(torvel->getBrainHidModel().device(), unit);
    EXPECT_TRUE(eventually([&] { return unit->writes() > 0; })) << "the read-out goes to the unit";

    unplug("/dev/hidraw4");
    EXPECT_FALSE(status.isBrainUSBConnected());
    EXPECT_DOUBLE_EQ(status.getSoftwareVersion(), 0.0);
    EXPECT_FALSE(torvel->getCommunicator().isRunning());
    EXPECT_EQ(torvel->getBrainHidModel().device(), nullptr);
}

TEST_F(TorvelManagerTest, SamePathReportedAgainIsTakenAnewWithEmptiedRecords)
{
    const auto first = plug("/dev/hidraw4", kApp, "Arvion Torvel v2.11");
    ASSERT_TRUE(torvel->getStatus().isBrainUSBConnected());
    std::vector<std::uint8_t> payload(gantrel::arvion::torvel::properties::SystemInfoData::kPayloadSize, 0);
    payload[0] = 11;
    payload[1] = 2;
    ASSERT_TRUE(torvel->getSystemInfoData().decode(payload));

    // Re-plugged before the scanner saw the loss: the same path comes again.
    const auto again = std::make_shared<UnitDevice>("/dev/hidraw4", kApp, "Arvion Torvel v2.<");
    manager.handleDiscovered(again);

    EXPECT_FALSE(first->isOpen()) << "the old handle is closed";
    EXPECT_TRUE(again->isOpen());
    EXPECT_EQ(torvel->getBrainHidModel().device(), again);
    EXPECT_TRUE(torvel->getStatus().isBrainUSBConnected());
    EXPECT_DOUBLE_EQ(torvel->getStatus().getSoftwareVersion(), 2.12);
    EXPECT_TRUE(torvel->getCommunicator().isRunning());
    EXPECT_FALSE(torvel->getSystemInfoData().snapshot().torvelSoftwareVersion.has_value()) << "records emptied";
    EXPECT_TRUE(eventually([&] { return again->writes() > 0; })) << "a new read-out goes to the unit";
}

TEST_F(TorvelManagerTest, AnotherOpenUnitIsNotReplacedButAClosedOneIs)
{
    const auto first = plug("/dev/hidraw4", kApp, "Arvion Torvel v2.11");
    const auto second = std::make_shared<UnitDevice>("/dev/hidraw5", kApp, "Arvion Torvel v2.21");
    manager.handleDiscovered(second);
    EXPECT_EQ(torvel->getBrainHidModel().device(), first) << "the one model keeps its open unit";
    EXPECT_EQ(second->openCount(), 0);

    first->close(); // gone without a loss notice
    manager.handleDiscovered(second);
    EXPECT_EQ(torvel->getBrainHidModel().device(), second);
    EXPECT_DOUBLE_EQ(torvel->getStatus().getSoftwareVersion(), 2.21);
}

TEST_F(TorvelManagerTest, ApplicationDeviceThatDoesNotOpenLeavesTheModelUnconnected)
{
    auto device = std::make_shared<UnitDevice>("/dev/hidraw4", kApp, "Arvion Torvel v2.21");
    device->setOpenable(false);
    manager.handleDiscovered(device);
    EXPECT_FALSE(torvel->getStatus().isBrainUSBConnected());
    EXPECT_FALSE(torvel->getCommunicator().isRunning());
}

TEST_F(TorvelManagerTest, BootloaderGoesOnlyToAModelThatIsNotConnected)
{
    const auto unit = plug("/dev/hidraw4", kApp, "Arvion Torvel v2.21");
    const auto bootloader = plug("/dev/hidraw5", kBoot, "Arvion Torvel Bootloader");
    const auto& status = torvel->getStatus();
    EXPECT_FALSE(status.isBootloaderUSBConnected()) << "still connected through its application";
    EXPECT_EQ(bootloader->openCount(), 0);

    // The application goes; the bootloader, already known to the scanner, is not reported again.
    unplug("/dev/hidraw4");
    EXPECT_FALSE(status.isBrainUSBConnected());
    EXPECT_FALSE(status.isBootloaderUSBConnected());

    // Reported again while the model is unconnected: taken.
    unplug("/dev/hidraw5");
    const auto shown = plug("/dev/hidraw5", kBoot, "Arvion Torvel Bootloader");
    EXPECT_TRUE(status.isBootloaderUSBConnected());
    EXPECT_TRUE(shown->isOpen());
    EXPECT_EQ(torvel->getBootloaderHidModel().device(), shown);
    EXPECT_FALSE(status.isBrainUSBConnected());

    // Back in its application: the bootloader handle is let go.
    const auto back = plug("/dev/hidraw4", kApp, "Arvion Torvel v2.22");
    EXPECT_TRUE(status.isBrainUSBConnected());
    EXPECT_FALSE(status.isBootloaderUSBConnected());
    EXPECT_EQ(torvel->getBootloaderHidModel().device(), nullptr);
    EXPECT_FALSE(shown->isOpen());
}

TEST_F(TorvelManagerTest, LossOfTheBootloaderClearsItsFlag)
{
    const auto bootloader = plug("/dev/hidraw5", kBoot, "Arvion Torvel Bootloader");
    ASSERT_TRUE(torvel->getStatus().isBootloaderUSBConnected());
    unplug("/dev/hidraw5");
    EXPECT_FALSE(torvel->getStatus().isBootloaderUSBConnected());
    EXPECT_EQ(torvel->getBootloaderHidModel().device(), nullptr);
}

TEST(TorvelManagerWithoutModel, DiscoveryChangesNothingAndTheFirstModelIsKept)
{
    TorvelManager manager;
    const auto device = std::make_shared<UnitDevice>("/dev/hidraw4", kApp, "Arvion Torvel v2.21");
    manager.handleDiscovered(device);
    manager.handleDiscovered(std::make_shared<UnitDevice>("/dev/hidraw5", kBoot, "Bootloader"));
    EXPECT_EQ(device->openCount(), 0);
    EXPECT_TRUE(manager.models().empty());
    const auto first = manager.firstTorvel();
    EXPECT_EQ(manager.firstTorvel(), first);
    EXPECT_EQ(manager.models().size(), 1u);
}

} // namespace
