// The workbench's simulated Kovanta bike on the TCP CAN simulator takes a single-module update
// as a real bike does: the component enters its CAN bootloader on the updater's restart, takes
// the image and comes back into its application; a component that never enters its bootloader
// ends the run with the updater's error, which reaches the console. The integration cable is
// written through its serial bootloader (the emulator on a pty pair, bound as the device scanner
// binds a plugged one), as on the workbench.
#include "core/process/kovanta/FWUpdate/KovantaUpdaterFixture.h"

#include "connectivity/CANManager.h"
#include "connectivity/tcp/CANBroadcastServer.h"
#include "connectivity/SerialDevice.h"
#include "kovanta/IntegrationCable.h"
#include "kovanta/KICBootloader.h"
#include "kovanta/VCU.h"
#include "support/kovanta/TcpKovantaBike.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

namespace {

using namespace gantrel::core::process;
using namespace gantrel::core::process::FWUpdate;
using namespace gantrel::core::process::FWUpdate::test;
using namespace std::chrono_literals;
using gantrel::kovanta::DeviceRole;
using gantrel::kovanta::ModuleState;
using gantrel::test::eventually;
using gantrel::test::kovanta::TcpKovantaBike;

class KovantaTcpBikeUpdateTest : public ::testing::Test
{
protected:
    void bind(const QStringList& faults, const QString& serialBootloaderScript = {})
    {
        ASSERT_TRUE(m_server->start());
        m_system = std::make_shared<gantrel::kovanta::KovantaSystem>(
            gantrel::kovanta::KovantaSystem::Options{100ms, &m_manager, {}});
        m_system->forceSetCANInterface(m_server);
        KovantaProcessContext::Providers providers;
        providers.kovantaSystem = [s = m_system] { return s; };
        KovantaProcessContext::install(providers);
        TcpKovantaBike::Options options;
        options.faults = faults;
        options.serialBootloaderScript = serialBootloaderScript;
        options.cableBootloaderPresence = [this](bool present) {
            if (m_presence)
                m_presence(present);
        };
        m_bike = std::make_unique<TcpKovantaBike>(m_server->port(), options);
        ASSERT_TRUE(m_bike->start()) << m_bike->error().toStdString();
        ASSERT_TRUE(eventually(
            [&] {
                m_system->getVCU()->updateConnected();
                return m_system->getVCU()->getState() == ModuleState::APP_CONNECTED;
            },
            10s));
    }
    void TearDown() override
    {
        KovantaProcessContext::resetForTesting();
        m_bike.reset();
        if (m_system)
            if (auto* kic =
                    dynamic_cast<gantrel::kovanta::KICBootloader*>(&m_system->getIntegrationCable()->getBootloader()))
                kic->setSerialDevice(nullptr);
        if (m_system)
            m_system->forceSetCANInterface(nullptr);
        m_system.reset();
        m_server->stop();
    }
    std::shared_ptr<KovantaFWUpdater> updater(std::chrono::milliseconds catchLimit)
    {
        KovantaFWUpdater::Settings settings;
        settings.timings.bootloaderCatchLimit = catchLimit;
        return ProcessBase::create<KovantaFWUpdater>(settings);
    }
    bool waitIdle(const KovantaFWUpdater& u)
    {
        return eventually([&] { return !u.isBusy() && !u.isRunning(); }, 60s);
    }

    KovantaTestEnvironment m_environment;
    std::function<void(bool)> m_presence; // set before bind()
    std::shared_ptr<KovantaRecordingCaller> m_caller = std::make_shared<KovantaRecordingCaller>();
    gantrel::connectivity::CANManager m_manager{gantrel::connectivity::CANManager::Dependencies{}};
    std::shared_ptr<gantrel::connectivity::tcp::CANBroadcastServer> m_server =
        std::make_shared<gantrel::connectivity::tcp::CANBroadcastServer>(gantrel::connectivity::CanConfig::FD, 0);
    std::shared_ptr<gantrel::kovanta::KovantaSystem> m_system;
    std::unique_ptr<TcpKovantaBike> m_bike;
};

QByteArray anImage()
{
    QByteArray image(2100, '\0');
    for (qsizetype i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    return image;
}

TEST_F(KovantaTcpBikeUpdateTest, TheVcuEntersItsBootloaderTakesTheImageAndComesBack)
{
    bind({});
    auto u = updater(15s);
    ASSERT_TRUE(u->start(m_caller, anImage(), KvDeviceType::VCU_B, KvFirmwareType::APPLICATION, 0x01038002));
    ASSERT_TRUE(waitIdle(*u));
    EXPECT_EQ(u->getResult(DeviceRole::VCU), KvResult::PASSED);
    EXPECT_TRUE(u->getAllErrors().empty());
    EXPECT_TRUE(m_caller->saw(KvState::FLASHING_VCU_FIRMWARE));
    EXPECT_TRUE(m_caller->saw(KvState::FINISHED_SUCCESSFULLY));
    EXPECT_TRUE(eventually([&] { return m_system->getVCU()->getState() == ModuleState::APP_CONNECTED; }));
    EXPECT_EQ(m_system->getVCU()->getFirmwareVersion(), gantrel::kovanta::FirmwareVersion(0x01038002))
        << "the flashed one";
}

TEST_F(KovantaTcpBikeUpdateTest, AComponentThatNeverEntersItsBootloaderEndsTheRunWithItsReasonOnTheConsole)
{
    bind({QStringLiteral("no-bootloader:vcu")});
    auto u = updater(3s);
    ASSERT_TRUE(u->start(m_caller, anImage(), KvDeviceType::VCU_B, KvFirmwareType::APPLICATION, 0x01038002));
    ASSERT_TRUE(waitIdle(*u));
    EXPECT_TRUE(m_caller->saw(KvState::FINISHED_WITH_ERROR));
    EXPECT_FALSE(m_caller->saw(KvState::FLASHING_VCU_FIRMWARE));
    EXPECT_TRUE(m_environment.console().lines().contains(
        QStringLiteral("E Error 311013: The vcu bootloader could not be activated")))
        << m_environment.console().lines().join('\n').toStdString();
}

TEST_F(KovantaTcpBikeUpdateTest, TheIntegrationCableIsWrittenThroughItsSerialBootloaderAndComesBack)
{
    // The bootloader's port is bound while it is there, as the device scanner does.
    std::mutex mutex;
    std::vector<bool> presence;
    std::shared_ptr<gantrel::connectivity::SerialDevice> port;
    gantrel::kovanta::KICBootloader* kic = nullptr;
    m_presence = [&](bool present) {
        std::lock_guard lock(mutex);
        presence.push_back(present);
        port = present ? std::make_shared<gantrel::connectivity::SerialDevice>(
                   m_bike->cableBootloaderEnd(), "KIC-SIM", gantrel::connectivity::USBDeviceType::KIC1_BOOTLOADER)
                       : nullptr;
        kic->setSerialDevice(port);
    };
    bind({}, QStringLiteral(GANTREL_TEST_SOURCE_DIR "/support/kovanta/kic_bootloader.py"));
    ASSERT_FALSE(m_bike->cableBootloaderEnd().isEmpty());
    kic = &dynamic_cast<gantrel::kovanta::KICBootloader&>(m_system->getIntegrationCable()->getBootloader());
    ASSERT_TRUE(
        eventually([&] { return m_system->getIntegrationCable()->getState() == ModuleState::APP_CONNECTED; }, 10s));

    auto u = updater(15s);
    ASSERT_TRUE(u->start(m_caller, anImage().left(600), KvDeviceType::INTEGRATION_CABLE_A, KvFirmwareType::APPLICATION,
                         0x01038002));
    ASSERT_TRUE(waitIdle(*u));
    EXPECT_EQ(u->getResult(DeviceRole::INTEGRATION_CABLE), KvResult::PASSED);
    EXPECT_TRUE(u->getAllErrors().empty()) << m_environment.console().lines().join('\n').toStdString();
    EXPECT_TRUE(m_caller->saw(KvState::FLASHING_INTEGRATION_CABLE_FIRMWARE));
    EXPECT_TRUE(eventually([&] { return m_system->getIntegrationCable()->getState() == ModuleState::APP_CONNECTED; }))
        << "the cable's application is back";
    std::lock_guard lock(mutex);
    EXPECT_EQ(presence, (std::vector<bool>{true, false})) << "the port came with the restart and went with GO";
}

} // namespace
