// The Quorra system on a simulated bike: binding and rebinding with the challenge listener, the
// interfaces the registry reports, the timer's connection checks, the keep-alive spacing and the
// support-off writes (shortened timings), and the installed-bundle listeners.
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/QuorraModuleFixture.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SentRequests.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/TestKeyStore.h"

#include "connectivity/CANManager.h"
#include "quorra/Challenge.h"
#include "quorra/QorSystem.h"
#include "quorra/QuorraKeys.h"
#include "quorra/motor/Motor.h"
#include "utility/OutputConsole.h"
#include "utility/PropertyChangeListener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>

namespace gantrel::test::quorra {
namespace {

using namespace std::chrono_literals;
using connectivity::CANManager;
using connectivity::CanConfig;
using gantrel::quorra::Challenge;
using gantrel::quorra::ModuleState;
using gantrel::quorra::QorSystem;

// An end that carries only the Kovanta configuration.
class KovantaOnlyEnd : public LoopbackCANif
{
public:
    using LoopbackCANif::LoopbackCANif;
    bool supportsConfig(CanConfig config) const override { return config == CanConfig::FD; }
};

class ChangeCounter : public utility::PropertyChangeListener
{
public:
    void propertyChange(const utility::PropertyChangeEvent &) override { ++count; }
    std::atomic<int> count{0};
};

class BundleAnswers : public QorSystem::InstalledBundleListener
{
public:
    void installedBundleChanged(const QString &bundle) override
    {
        std::lock_guard lock(m_mutex);
        answers.push_back(bundle);
    }
    QStringList all()
    {
        std::lock_guard lock(m_mutex);
        return answers;
    }

private:
    std::mutex m_mutex;
    QStringList answers;
};

class QorSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
        Challenge::global().resetForTesting();
        ASSERT_TRUE(TestKeyStore::install());
        CANManager::Dependencies deps;
        deps.createTcpSimulator = [this](CanConfig) -> std::pair<CANManager::InterfacePtr, int> {
            if (m_nextInterfaces.empty())
                return {nullptr, 0};
            auto next = m_nextInterfaces.front();
            m_nextInterfaces.pop_front();
            return {next, 4000 + static_cast<int>(m_nextInterfaces.size())};
        };
        m_manager = std::make_unique<CANManager>(deps);
    }
    void TearDown() override
    {
        if (m_system)
            m_system->removePropertyChangeListener(m_changes.get());
        m_system.reset();
        m_bike.reset();
        m_manager.reset();
        Challenge::global().resetForTesting();
        gantrel::quorra::QuorraKeys::resetForTesting();
        utility::OutputConsole::resetForTesting();
    }

    void makeSystem(QorSystem::Timings timings = fastTimings())
    {
        m_system = std::make_unique<QorSystem>(QorSystem::Options{false, m_manager.get(), timings, {}});
        m_system->addPropertyChangeListener(m_changes);
    }
    static QorSystem::Timings fastTimings()
    {
        return QorSystem::Timings{.tick = 20ms, .keepAliveMs = 300, .backdateMs = 299, .supportPause = 40ms};
    }
    // Registers an interface with the registry (announced as a TCP simulator interface).
    void registerInterface(const std::shared_ptr<connectivity::CANif> &interface)
    {
        m_nextInterfaces.push_back(interface);
        m_manager->createVirtualTCPCanInterface(CanConfig::CLASSIC);
    }
    SimulatedMotor &addMotor(SimulatedMotor::Options options = {})
    {
        auto &motor = m_bike->add<SimulatedMotor>(options);
        motor.setProductionData(QStringLiteral("1234567890123456"));
        return motor;
    }

    std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
    std::deque<CANManager::InterfacePtr> m_nextInterfaces;
    std::unique_ptr<CANManager> m_manager;
    std::unique_ptr<SimulatedQuorraBike> m_bike = std::make_unique<SimulatedQuorraBike>();
    std::shared_ptr<ChangeCounter> m_changes = std::make_shared<ChangeCounter>();
    std::unique_ptr<QorSystem> m_system;
};

TEST_F(QorSystemTest, BindingMovesTheChallengeListenerAndEveryModule)
{
    makeSystem();
    auto &sim = m_bike->add<SimulatedQuorraModule>(
        SimulatedQuorraModule::Options{.heartBeatPeriod = 0ms, .challengePeriod = 0ms});
    const auto tool = m_bike->toolEnd();

    m_system->forceSetCANInterface(tool);
    EXPECT_EQ(m_system->getCANIf(), tool);
    EXPECT_EQ(m_system->getMotor()->getCaNif(), tool);
    EXPECT_EQ(m_changes->count.load(), 1);
    ASSERT_TRUE(sim.sendChallenge(0x11223344));
    ASSERT_TRUE(eventually([] { return Challenge::global().get().latest == 0x11223344; }));

    // The bound interface again: nothing moves, nothing is announced.
    m_system->forceSetCANInterface(tool);
    EXPECT_EQ(m_changes->count.load(), 1);

    // One that cannot carry the Quorra bus is refused.
    auto kovanta = std::make_shared<KovantaOnlyEnd>(m_bike->bus());
    m_system->forceSetCANInterface(kovanta);
    EXPECT_EQ(m_system->getCANIf(), tool);
    EXPECT_EQ(m_changes->count.load(), 1);

    // Nothing: the listener leaves the interface, the change is announced.
    m_system->forceSetCANInterface(nullptr);
    EXPECT_EQ(m_system->getCANIf(), nullptr);
    EXPECT_EQ(m_system->getMotor()->getCaNif(), nullptr);
    EXPECT_EQ(m_changes->count.load(), 2);
    ASSERT_TRUE(sim.sendChallenge(0x55667788));
    ASSERT_TRUE(m_bike->bus()->waitUntilDelivered()); // the frame has reached every listener
    EXPECT_EQ(Challenge::global().get().latest, 0x11223344u);
}

TEST_F(QorSystemTest, AnnouncedInterfacesNeverReplaceAWorkingOne)
{
    makeSystem();
    const auto first = m_bike->newEnd();
    const auto second = m_bike->newEnd();
    const auto kovantaBus = m_bike->newEnd(LoopbackCANif::Options{.config = CanConfig::FD});

    m_system->handleConnected(kovantaBus); // on another bus configuration: ignored
    EXPECT_EQ(m_system->getCANIf(), nullptr);
    m_system->handleConnected(first);
    EXPECT_EQ(m_system->getCANIf(), first);
    m_system->handleConnected(second); // the bound one works
    EXPECT_EQ(m_system->getCANIf(), first);
    first->setConnected(false);
    m_system->handleConnected(second);
    EXPECT_EQ(m_system->getCANIf(), second);
}

TEST_F(QorSystemTest, LosingTheBoundInterfaceTakesAnotherConnectedOneOrNone)
{
    makeSystem();
    const auto first = m_bike->newEnd();
    const auto spare = m_bike->newEnd();
    registerInterface(spare);
    m_system->forceSetCANInterface(first);
    m_system->handleDisconnected(spare); // not the bound one
    EXPECT_EQ(m_system->getCANIf(), first);

    first->setConnected(false);
    m_system->handleDisconnected(first);
    EXPECT_EQ(m_system->getCANIf(), spare);

    spare->setConnected(false);
    m_system->handleDisconnected(spare);
    EXPECT_EQ(m_system->getCANIf(), nullptr);
}

TEST_F(QorSystemTest, TheTimerFindsTheMotorAndKeepsItAliveAtTheShortenedSpacing)
{
    makeSystem();
    m_bike->toolEnd()->setRecording(true);
    auto &motor = addMotor();
    m_system->forceSetCANInterface(m_bike->toolEnd());
    ASSERT_TRUE(eventually([&] { return m_system->isConnected(); }));
    EXPECT_EQ(m_system->getMotor()->getState(), ModuleState::APP_CONNECTED);
    // The binding and the connected flag (its notice follows the flag, outside the system's lock).
    EXPECT_TRUE(eventually([&] { return m_changes->count.load() >= 2; }));

    // Keep-alives, spaced as the system wrote them (arrival adds the dispatcher's delays).
    ASSERT_TRUE(eventually([&] { return motor.requestsFor(16).size() >= 3; }));
    const auto alive = motorRequestsSent(*m_bike->toolEnd(), 16);
    ASSERT_GE(alive.size(), 3u);
    for (std::size_t i = 1; i < alive.size(); ++i)
        EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(alive[i] - alive[i - 1]).count(), 280) << i;

    // Support switched off on entry into application mode: three writes of 0, paused.
    const auto support = motor.requestsFor(3);
    ASSERT_EQ(support.size(), 3u);
    for (const auto &w : support) {
        EXPECT_TRUE(w.write);
        EXPECT_EQ(w.data[0] | (w.data[1] << 8), 0);
    }
    const auto supportSent = motorRequestsSent(*m_bike->toolEnd(), 3);
    ASSERT_EQ(supportSent.size(), 3u);
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(supportSent[2] - supportSent[0]).count(), 70);

    // The motor goes away: the flag falls with the timer's next checks.
    m_bike->remove(&motor);
    ASSERT_TRUE(eventually([&] { return !m_system->isConnected(); }));
}

TEST_F(QorSystemTest, AFailedKeepAliveIsRetriedOnTheNextTick)
{
    auto timings = fastTimings();
    timings.keepAliveMs = 10'000; // only the first keep-alive falls into the test
    timings.backdateMs = 9'999;
    std::atomic<bool> refuse{true};
    std::atomic<int> refusedKeepAlives{0};
    // Every parameter request is refused until the test lets them through.
    m_bike->toolEnd()->setWriteFilter([&](const connectivity::CANMessage &m) {
        const auto id = motorRequestId(m);
        if (!refuse.load() || !id)
            return LoopbackCANif::WriteOutcome::Deliver;
        if (*id == 16)
            ++refusedKeepAlives;
        return LoopbackCANif::WriteOutcome::Refuse;
    });
    makeSystem(timings);
    auto &motor = addMotor();
    m_system->forceSetCANInterface(m_bike->toolEnd());
    ASSERT_TRUE(eventually([&] { return m_system->getMotor()->isAppConnected(); }));
    // The first keep-alive was tried and refused; none reached the motor.
    ASSERT_TRUE(eventually([&] { return refusedKeepAlives.load() >= 1; }));
    EXPECT_TRUE(motor.requestsFor(16).empty());
    refuse = false;
    ASSERT_TRUE(eventually([&] { return motor.requestsFor(16).size() == 1; }));
}

TEST_F(QorSystemTest, InstalledBundleListenersGetTheAnswerOnceEach)
{
    makeSystem();
    auto listener = std::make_shared<BundleAnswers>();
    m_system->addInstalledBundleChangeListener(listener);
    m_system->addInstalledBundleChangeListener(listener); // again: no second entry, no second guess
    EXPECT_EQ(listener->all(), QStringList{QString()});

    addMotor();
    m_system->forceSetCANInterface(m_bike->toolEnd());
    ASSERT_TRUE(eventually([&] { return m_system->getMotor()->isAppConnected(); }));
    m_system->guessInstalledBundle();
    ASSERT_EQ(listener->all().size(), 2);
    EXPECT_FALSE(listener->all()[1].isEmpty()); // a bundle name or "Mixed"
}

} // namespace
} // namespace gantrel::test::quorra
