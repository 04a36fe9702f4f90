// The battery keep-alive of the Quorra system's timer, with shortened timings: the deep-sleep
// write goes out on the first tick that finds the battery in application mode and then again
// once the spacing has passed; no write while it is elsewhere, none to the range extender.
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/QuorraModuleFixture.h"
#include "support/quorra/SimulatedBattery.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/SimulatedRangeExtender.h"
#include "support/quorra/TestKeyStore.h"

#include "connectivity/CANManager.h"
#include "quorra/Challenge.h"
#include "quorra/QorSystem.h"
#include "quorra/QuorraKeys.h"
#include "quorra/battery/Battery.h"
#include "quorra/rangeextender/RangeExtender.h"
#include "utility/OutputConsole.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace gantrel::test::quorra {
namespace {

using namespace std::chrono_literals;
using connectivity::CANManager;
using gantrel::quorra::Challenge;
using gantrel::quorra::QorSystem;

constexpr std::uint32_t kDeepSleepTimeout = 3;

class BatteryKeepAliveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
        Challenge::global().resetForTesting();
        ASSERT_TRUE(TestKeyStore::install());
        m_manager = std::make_unique<CANManager>(CANManager::Dependencies{});
    }
    void TearDown() override
    {
        m_system.reset();
        m_bike.reset();
        m_manager.reset();
        Challenge::global().resetForTesting();
        gantrel::quorra::QuorraKeys::resetForTesting();
        utility::OutputConsole::resetForTesting();
    }
    void makeSystem()
    {
        const QorSystem::Timings timings{.tick = 20ms, .keepAliveMs = 400, .backdateMs = 399, .supportPause = 40ms};
        m_system = std::make_unique<QorSystem>(QorSystem::Options{true, m_manager.get(), timings, {}});
    }

    std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
    std::unique_ptr<CANManager> m_manager;
    std::unique_ptr<SimulatedQuorraBike> m_bike = std::make_unique<SimulatedQuorraBike>();
    std::unique_ptr<QorSystem> m_system;
};

TEST_F(BatteryKeepAliveTest, TheDeepSleepWriteIsSpacedByTheKeepAliveTime)
{
    makeSystem();
    auto &battery = m_bike->add<SimulatedBattery>();
    auto &rangeExtender = m_bike->add<SimulatedRangeExtender>();
    const auto bound = std::chrono::steady_clock::now();
    m_system->forceSetCANInterface(m_bike->toolEnd());
    ASSERT_TRUE(eventually([&] { return m_system->getBattery()->isAppConnected(); }));
    // The first tick in application mode writes at once.
    ASSERT_TRUE(eventually([&] { return battery.requestsFor(kDeepSleepTimeout).size() == 1; }));
    EXPECT_LT(battery.requestsFor(kDeepSleepTimeout)[0].at - bound, 400ms);
    ASSERT_TRUE(eventually([&] { return battery.requestsFor(kDeepSleepTimeout).size() >= 3; }));
    const auto writes = battery.requestsFor(kDeepSleepTimeout);
    for (std::size_t i = 0; i < writes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(writes[i].write);
        EXPECT_TRUE(writes[i].authenticated);
        EXPECT_EQ(writes[i].data, (std::vector<std::uint8_t>{0x05, 0x00}));
        if (i > 0) {
            EXPECT_GE(writes[i].at - writes[i - 1].at, 380ms); // the tick's clock, not the bus's
        }
    }
    EXPECT_TRUE(m_system->getRangeExtender()->isAppConnected());
    EXPECT_TRUE(rangeExtender.requestsFor(kDeepSleepTimeout).empty());
}

TEST_F(BatteryKeepAliveTest, NoWriteOutsideApplicationMode)
{
    makeSystem();
    auto &battery = m_bike->add<SimulatedBattery>(SimulatedBattery::Options{.status = 0x80});
    m_system->forceSetCANInterface(m_bike->toolEnd());
    ASSERT_TRUE(eventually([&] { return m_system->getBattery()->inBootloaderMode(); }));
    // A tick of the timer's body run here, its keep-alive due: a write it made has been
    // answered when it returns, and the bus has delivered what the timer's own ticks wrote.
    m_system->timerTick();
    ASSERT_TRUE(m_bike->bus()->waitUntilDelivered());
    EXPECT_TRUE(battery.requestsFor(kDeepSleepTimeout).empty());

    // Once it runs its application, the next tick writes.
    battery.module().setStatus(0x00);
    ASSERT_TRUE(eventually([&] { return m_system->getBattery()->isAppConnected(); }));
    ASSERT_TRUE(eventually([&] { return battery.requestsFor(kDeepSleepTimeout).size() == 1; }));
}

} // namespace
} // namespace gantrel::test::quorra
