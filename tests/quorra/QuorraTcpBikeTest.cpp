// The workbench's simulated Quorra bike on the TCP CAN simulator behaves as a real bike does for
// what the pages and processes need: the display runs a firmware whose event log the tool reads
// and holds records; motor, torque sensor, battery and range extender enter their bootloaders on
// the tool's restart, take an image and come back into their applications; the motor sleeps
// until the tool's keep-alive wakes it.
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/QuorraModuleFixture.h"
#include "support/quorra/TcpQuorraBike.h"
#include "support/quorra/TestKeyStore.h"

#include "connectivity/CANManager.h"
#include "connectivity/tcp/CANBroadcastServer.h"
#include "quorra/QorSystem.h"
#include "quorra/battery/Battery.h"
#include "quorra/display/Display.h"
#include "quorra/eventlog/LogReader.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorProperty.h"
#include "quorra/motor/MotorStatus4.h"
#include "quorra/rangeextender/RangeExtender.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "utility/OutputConsole.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace gantrel::test::quorra {
namespace {

using namespace std::chrono_literals;
using connectivity::CanConfig;
using gantrel::quorra::ModuleState;
using gantrel::quorra::QorSystem;
using gantrel::quorra::QuorraModule;

class QuorraTcpBikeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestKeyStore::install()) << "the made-up key store (python3 and the Quorra reference)";
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
        ASSERT_TRUE(m_server->start());
        m_system = std::make_unique<QorSystem>(QorSystem::Options{false, &m_manager, {}, {}});
        m_system->forceSetCANInterface(m_server);
        m_bike = std::make_unique<TcpQuorraBike>(m_server->port(), TcpQuorraBike::Options{});
        ASSERT_TRUE(m_bike->start()) << m_bike->error().toStdString();
        ASSERT_TRUE(eventually([&] { return m_system->isConnected(); }, 10s));
    }
    void TearDown() override
    {
        m_bike.reset();
        if (m_system)
            m_system->forceSetCANInterface(nullptr);
        m_system.reset();
        m_server->stop();
        utility::OutputConsole::resetForTesting();
    }

    std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
    connectivity::CANManager m_manager{connectivity::CANManager::Dependencies{}};
    std::shared_ptr<connectivity::tcp::CANBroadcastServer> m_server =
        std::make_shared<connectivity::tcp::CANBroadcastServer>(CanConfig::CLASSIC, 0);
    std::unique_ptr<QorSystem> m_system;
    std::unique_ptr<TcpQuorraBike> m_bike;
};

TEST_F(QuorraTcpBikeTest, TheDisplayRunsAFirmwareWhoseEventLogIsReadAndHoldsRecords)
{
    const auto display = m_system->getDisplay();
    ASSERT_TRUE(eventually([&] { return display->getState() == ModuleState::APP_CONNECTED; }));
    EXPECT_GE(static_cast<std::int64_t>(display->getRawFWVersion()),
              gantrel::quorra::eventlog::LogReader::FIRST_SUPPORTED_FW_VERSION);
    gantrel::quorra::eventlog::LogReader reader(display->getCaNif());
    ASSERT_TRUE(reader.read(nullptr, {}));
    EXPECT_EQ(reader.getLogs().size(), 5) << "two sectors of three and two records";
}

TEST_F(QuorraTcpBikeTest, ModulesEnterTheirBootloadersTakeAnImageAndComeBack)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<QuorraModule> module;
        std::function<void()> toBootloader;
    };
    const auto motor = m_system->getMotor();
    const auto sensor = m_system->getTorqueSensor();
    const auto battery = m_system->getBattery();
    const auto rangeExtender = m_system->getRangeExtender();
    const Case cases[] = {
        {"motor", motor, [&] { motor->restart(true); }},
        {"torque sensor", sensor, [&] { sensor->restart(true); }},
        {"battery", battery, [&] { battery->restart(true); }},
        {"range extender", rangeExtender, [&] { rangeExtender->restart(true); }},
    };
    std::vector<std::uint8_t> image(600);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    for (const Case& c : cases) {
        ASSERT_TRUE(eventually([&] { return c.module->getState() == ModuleState::APP_CONNECTED; })) << c.name;
        c.toBootloader();
        ASSERT_TRUE(eventually([&] { return c.module->getState() == ModuleState::BL_CONNECTED; }, 5s)) << c.name;
        EXPECT_TRUE(c.module->flashFirmware(image, nullptr)) << c.name;
        EXPECT_TRUE(eventually([&] { return c.module->getState() == ModuleState::APP_CONNECTED; }, 5s))
            << c.name << " back in its application";
    }
}

TEST_F(QuorraTcpBikeTest, TheToolsKeepAliveWakesTheMotor)
{
    using gantrel::quorra::motor::MotorMachineState;
    using gantrel::quorra::motor::MotorStatus4;
    using gantrel::quorra::motor::TSMachineState;
    const auto motor = m_system->getMotor();
    std::mutex mutex;
    std::vector<MotorStatus4> seen;
    int owner = 0;
    motor->registerSubscriber<MotorStatus4>(&owner, gantrel::quorra::motor::MotorProperty::STATUS_4(),
                                            [&](const MotorStatus4& record) {
                                                std::lock_guard lock(mutex);
                                                seen.push_back(record);
                                            });
    // The system's timer sends the keep-alive on its first tick with the motor in its application.
    const auto last = [&] {
        std::lock_guard lock(mutex);
        return seen.empty() ? std::optional<MotorStatus4>() : std::optional<MotorStatus4>(seen.back());
    };
    EXPECT_TRUE(eventually([&] { return last() && last()->motorMachineState() == MotorMachineState::ACTIVE; }, 5s))
        << "the keep-alive woke the motor";
    ASSERT_TRUE(last().has_value());
    EXPECT_EQ(last()->tsMachineState(), TSMachineState::ACTIVE);
    motor->removeAllSubscribers(&owner);
}

} // namespace
} // namespace gantrel::test::quorra
