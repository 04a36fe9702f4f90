// The module base's bootloader side: flashing only in the right state and status with the
// notifier told the outcome, restart, probe and identify through the module's client, the
// bundle checks, and the display counted as BL_CONNECTED through its serial DFU bootloader.
#include "connectivity/DeviceManager.h"
#include "connectivity/SerialDevice.h"
#include "quorra/FirmwareBundle.h"
#include "quorra/display/NordicBootloader.h"
#include "quorra/bootloader/CanBootloaderFixture.h"
#include "support/quorra/SimulatedDfuPeer.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/SimulatedQuorraModule.h"
#include "support/quorra/TestQuorraModule.h"

#include "support/utility/Eventually.h"

#include <gtest/gtest.h>

#include <thread>

using namespace gantrel;
using namespace gantrel::test::quorra;
using gantrel::quorra::DeviceRole;
using gantrel::quorra::FirmwareBundle;
using gantrel::quorra::FirmwareType;
using gantrel::quorra::ModuleState;
using gantrel::quorra::ModuleType;
using gantrel::quorra::QuorraModule;
using CANID = gantrel::quorra::QorCANMessage::CANID;
using Req = gantrel::quorra::Bootloader::BL_CmdReq;

namespace {

using ::gantrel::test::eventually;

class ModuleBootloaderTest : public CanBootloaderFixture
{
protected:
    void SetUp() override
    {
        CanBootloaderFixture::SetUp();
        m_module = QuorraModule::create<TestQuorraModule>(DeviceRole::MOTOR, CANID::MotorHeartbeat);
        m_module->getBootloader().setTimings(kFast);
    }
    void TearDown() override
    {
        m_module.reset();
        m_heart.reset();
        CanBootloaderFixture::TearDown();
    }

    // The motor heard with the given heart-beat status byte.
    void hear(std::uint8_t status, ModuleState expected)
    {
        SimulatedQuorraModule::Options options;
        options.status = status;
        options.heartBeatPeriod = std::chrono::milliseconds(100);
        options.challengePeriod = std::chrono::milliseconds(0);
        options.fwVersion = 0x01050000;
        m_heart = std::make_unique<SimulatedQuorraModule>(m_end, options);
        m_heart->start();
        m_module->setCANIf(m_tool);
        ASSERT_TRUE(eventually([&] { return m_module->getState() == expected; }));
        ASSERT_TRUE(m_module->waitUntilQuiet());
    }

    std::unique_ptr<SimulatedQuorraModule> m_heart;
    std::shared_ptr<TestQuorraModule> m_module;
};

TEST_F(ModuleBootloaderTest, FlashesInBootloaderModeAndTellsTheNotifier)
{
    hear(0x83, ModuleState::BL_CONNECTED);
    const QByteArray image = randomImage(3000);
    RecordingNotifier notifier;
    ASSERT_TRUE(m_module->flashFirmware(span(image), &notifier));
    EXPECT_EQ(m_sim->flashFrom(kAppBase).left(image.size()), image);
    EXPECT_EQ(notifier.finished(), std::vector<bool>{true});
    EXPECT_EQ(notifier.progress().size(), 3u);

    // A bootloader image needs the bootloader updater.
    RecordingNotifier refused;
    EXPECT_FALSE(m_module->flashBootloaderFirmware(span(image), &refused, [] { return true; }));
    EXPECT_EQ(refused.finished(), std::vector<bool>{false});
    EXPECT_TRUE(refused.progress().empty());
    EXPECT_FALSE(m_module->testBootloader());

    EXPECT_EQ(m_module->getBootloaderFWVersion(), 0x01020304u); // asked in BL_CONNECTED
    m_module->restartBootloader();
    m_module->triggerBootloader();
    EXPECT_TRUE(eventually([&] { return m_sim->count(Req::BL_CMD_IDENTIFY) == 1; }));
    EXPECT_TRUE(m_sim->booted());
}

TEST_F(ModuleBootloaderTest, BootloaderUpdaterTakesBootloaderImages)
{
    hear(0x84, ModuleState::BL_CONNECTED);
    EXPECT_TRUE(m_module->testBootloader());
    const QByteArray image = randomImage(1500);
    RecordingNotifier notifier;
    ASSERT_TRUE(m_module->flashBootloaderFirmware(span(image), &notifier, [] { return true; }));
    EXPECT_EQ(m_sim->flashFrom(0x0800D000).left(image.size()), image);
    EXPECT_EQ(m_sim->count(Req::BL_CMD_WRITE_BOOTLOADER), 1);
    EXPECT_EQ(notifier.finished(), std::vector<bool>{true});
}

TEST_F(ModuleBootloaderTest, ApplicationModeRefusesAndSendsNothing)
{
    hear(0x00, ModuleState::APP_CONNECTED);
    RecordingNotifier notifier;
    EXPECT_FALSE(m_module->flashFirmware(span(randomImage(100)), &notifier));
    EXPECT_EQ(notifier.finished(), std::vector<bool>{false});
    EXPECT_TRUE(m_sim->commands().empty());
    EXPECT_FALSE(m_module->flashFirmware(span(randomImage(100)), nullptr));
}

TEST_F(ModuleBootloaderTest, BundleOffersImagesAndUpdates)
{
    EXPECT_FALSE(m_module->canBeFlashedWith(FirmwareBundle(randomImage(10), ModuleType::MOTOR_G4, FirmwareType::APP, 1)));
    hear(0x00, ModuleState::APP_CONNECTED); // runs 0x01050000
    struct Case
    {
        ModuleType type;
        FirmwareType kind;
        std::int64_t version;
        bool flashable;
        bool updatable;
    };
    const Case cases[] = {
        {ModuleType::MOTOR_G4, FirmwareType::APP, 0x01060000, true, true},
        {ModuleType::MOTOR_G4, FirmwareType::APP, 0x01050000, true, false}, // equal: no update
        {ModuleType::MOTOR_G4, FirmwareType::APP, 0x01040000, true, false},
        {ModuleType::MOTOR_G4, FirmwareType::BOOTLOADER, 0x7F000000, true, false}, // no known bootloader version
        {ModuleType::MOTOR_F4, FirmwareType::APP, 0x02000000, false, false},
    };
    for (const Case &c : cases) {
        const FirmwareBundle bundle(randomImage(10), c.type, c.kind, c.version);
        EXPECT_EQ(m_module->canBeFlashedWith(bundle), c.flashable) << c.version;
        EXPECT_EQ(m_module->canBeUpdatedWith(bundle), c.updatable) << c.version;
    }
}

TEST(DisplayBootloader, SerialBootloaderMakesTheDisplayBootloaderConnected)
{
    utility::OutputConsole::resetForTesting();
    utility::OutputConsole::init(std::make_shared<CapturingConsole>(false));
    // A scanner without a thread or devices: the display's DFU client registers with it.
    connectivity::DeviceManager::setInstance(
        std::make_unique<connectivity::DeviceManager>(connectivity::DeviceManager::Dependencies{}, false));
    {
        SimulatedDfuPeer peer;
        auto device = std::make_shared<connectivity::SerialDevice>(
            peer.devicePath(), "HMI", connectivity::USBDeviceType::QUORRA_HMI_BL,
            connectivity::SerialDevice::Timings{std::chrono::milliseconds(0), std::chrono::milliseconds(0), 0,
                                                std::chrono::milliseconds(2)});
        auto display = QuorraModule::create<TestQuorraModule>(DeviceRole::DISPLAY, CANID::DispHeartbeat);
        auto *dfu = display->getDfuBootloader();
        ASSERT_NE(dfu, nullptr);
        EXPECT_EQ(&display->getBootloader(), dfu);
        dfu->setSerialDevice(device);
        EXPECT_TRUE(eventually([&] {
            display->updateConnected();
            return display->getState() == ModuleState::BL_CONNECTED;
        }));
        // The probe may tell the hardware type a little after the version; the next connection
        // check takes it over.
        EXPECT_TRUE(eventually([&] {
            display->updateConnected();
            display->waitUntilQuiet();
            return display->getType() == ModuleType::GLIMRA_HUB;
        }));
        ASSERT_TRUE(display->waitUntilQuiet());
        EXPECT_EQ(display->getRawFWVersion(), 0x01058000u);
        EXPECT_EQ(display->getDeviceStatus(), gantrel::quorra::DeviceStatus::IN_BOOTLOADER_MODE);
        EXPECT_FALSE(display->testBootloader());
        display->restartBootloader();
        EXPECT_TRUE(eventually([&] { return peer.aborted(); }));

        dfu->handleLost(device);
        EXPECT_TRUE(eventually([&] {
            display->updateConnected();
            return display->getState() == ModuleState::DISCONNECTED;
        }));
        display.reset();
    }
    connectivity::DeviceManager::setInstance(nullptr);
    utility::OutputConsole::resetForTesting();
}

} // namespace
