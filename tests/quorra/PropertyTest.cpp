// Keys and subscribers of the module base: replay of the last value, failing subscribers,
// replacing an owner's consumer, listening to a key's frame only while it has subscribers, and
// subscribers called on the thread of their QObject context.
#include "support/connectivity/LoopbackCANif.h"
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/QuorraModuleFixture.h"
#include "support/quorra/TestQuorraModule.h"

#include "quorra/Property.h"

#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

using namespace gantrel;
using namespace gantrel::quorra;
using gantrel::test::LoopbackCANif;
using gantrel::test::quorra::CapturingConsole;
using gantrel::test::eventually;
using gantrel::test::quorra::TestQuorraModule;
using CANID = QorCANMessage::CANID;

namespace {

class Recorder : public ModulePropertySubscriber<int>
{
public:
    void handle(const int &value) override { values.push_back(value); }
    std::vector<int> values;
};

class PropertyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
        auto [tool, bus] = LoopbackCANif::createPair({.dispatcherThreads = 1});
        m_tool = tool;
        m_bus = bus;
        m_module = QuorraModule::create<TestQuorraModule>(DeviceRole::MOTOR, CANID::MotorHeartbeat);
        m_module->setCANIf(m_tool);
    }
    void TearDown() override
    {
        m_module.reset();
        utility::OutputConsole::resetForTesting();
    }

    void connect()
    {
        m_module->handleHeartBeat(HeartBeat(QByteArray::fromHex("03020100020000")));
        ASSERT_EQ(m_module->getState(), ModuleState::APP_CONNECTED);
        ASSERT_TRUE(m_module->waitUntilQuiet());
    }
    void frame(std::int32_t id)
    {
        m_bus->writeImpl(connectivity::CANMessage(id, {1}));
        ASSERT_TRUE(m_tool->waitUntilDelivered());
    }

    std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
    Property<int> m_value;
    Property<int> m_status{CANID::MotorStatus1};
    std::shared_ptr<LoopbackCANif> m_tool;
    std::shared_ptr<LoopbackCANif> m_bus;
    std::shared_ptr<TestQuorraModule> m_module;
};

TEST_F(PropertyTest, KeyTakesItsIntervalFromItsFrame)
{
    EXPECT_EQ(m_status.getUpdateInterval(), std::chrono::milliseconds(QorCANMessage::row(CANID::MotorStatus1).periodMs));
    EXPECT_EQ(m_value.getUpdateInterval(), std::chrono::milliseconds(0));
    EXPECT_FALSE(m_value.getCanId().has_value());
}

TEST_F(PropertyTest, ValueWithoutSubscribersIsNotKept)
{
    connect();
    m_module->dispatchProperty(m_value, 1);
    auto late = std::make_shared<Recorder>();
    m_module->registerPropertySubscriber<int>(late, m_value);
    EXPECT_TRUE(late->values.empty());
    m_module->dispatchProperty(m_value, 2);
    EXPECT_EQ(late->values, std::vector<int>{2});
}

TEST_F(PropertyTest, LastValueIsReplayedOnlyToNewSubscribersOfAnAppConnectedModule)
{
    auto first = std::make_shared<Recorder>();
    m_module->registerPropertySubscriber<int>(first, m_value);
    m_module->dispatchProperty(m_value, 5);

    auto whileDisconnected = std::make_shared<Recorder>();
    m_module->registerPropertySubscriber<int>(whileDisconnected, m_value);
    EXPECT_TRUE(whileDisconnected->values.empty());

    connect();
    auto whileConnected = std::make_shared<Recorder>();
    m_module->registerPropertySubscriber<int>(whileConnected, m_value);
    EXPECT_EQ(whileConnected->values, std::vector<int>{5});
    m_module->registerPropertySubscriber<int>(whileConnected, m_value); // already there
    EXPECT_EQ(whileConnected->values, std::vector<int>{5});
}

TEST_F(PropertyTest, FailingSubscriberIsLoggedAndTheOthersStillGetTheValue)
{
    auto before = std::make_shared<Recorder>();
    auto after = std::make_shared<Recorder>();
    m_module->registerPropertySubscriber<int>(before, m_value);
    m_module->registerSubscriber<int>(this, m_value, [](const int &) { throw std::runtime_error("page gone"); });
    m_module->registerPropertySubscriber<int>(after, m_value);
    m_module->dispatchProperty(m_value, 9);
    EXPECT_EQ(before->values, std::vector<int>{9});
    EXPECT_EQ(after->values, std::vector<int>{9});
    EXPECT_TRUE(m_console->lines().contains("E Debug>> Error dispatching property: page gone"));
}

TEST_F(PropertyTest, SubscribingAgainReplacesTheOwnersConsumer)
{
    std::vector<int> a;
    std::vector<int> b;
    m_module->registerSubscriber<int>(this, m_value, [&](const int &v) { a.push_back(v); });
    m_module->registerSubscriber<int>(this, m_value, [&](const int &v) { b.push_back(v); });
    EXPECT_EQ(m_module->subscriberCount(m_value), 1u);
    m_module->dispatchProperty(m_value, 3);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b, std::vector<int>{3});
}

TEST_F(PropertyTest, EmptyConsumerIsRefused)
{
    EXPECT_THROW(m_module->registerSubscriber<int>(this, m_value, {}), InvalidArgumentError);
    EXPECT_FALSE(m_module->hasSubscribers(m_value));
}

TEST_F(PropertyTest, FrameIsListenedToWhileTheKeyHasSubscribers)
{
    connect();
    int other = 0;
    m_module->registerSubscriber<int>(this, m_status, [](const int &) {});
    m_module->registerSubscriber<int>(&other, m_status, [](const int &) {});
    m_module->registerSubscriber<int>(this, m_value, [](const int &) {});
    frame(0x621);
    m_module->removeAllSubscribers(this); // the other owner still holds the key
    EXPECT_FALSE(m_module->hasSubscribers(m_value));
    frame(0x621);
    m_module->removeSubscribers(&other, {&m_status});
    frame(0x621);
    EXPECT_EQ(m_module->otherFrames(), (std::vector<std::int32_t>{0x621, 0x621}));
}

// A module whose constructor holds a standing subscription on a key of its own frame.
class StandingModule : private gantrel::test::quorra::TestModuleKeys, public QuorraModule
{
public:
    StandingModule(Key key, Property<int> &standing)
        : TestModuleKeys(CANID::MotorHeartbeat)
        , QuorraModule(key, DeviceRole::MOTOR, TestModuleKeys::state, TestModuleKeys::heartBeat, standing)
    {
    }
    std::atomic<int> frames{0};

protected:
    void handleParameters(parameters::Parameters &) override {}
    void handleQorCANMessage(const QorCANMessage &) override { ++frames; }
    void handleStateChange(ModuleState, ModuleState) override {}
    void readEssentialParameters() override {}
};

TEST_F(PropertyTest, StandingSubscriptionKeepsItsFrameListenedTo)
{
    m_module.reset();
    auto module = QuorraModule::create<StandingModule>(m_status);
    module->setCANIf(m_tool);
    module->handleHeartBeat(HeartBeat(QByteArray::fromHex("03020100020000")));
    ASSERT_TRUE(module->isAppConnected());
    module->registerSubscriber<int>(this, m_status, [](const int &) {});
    module->removeAllSubscribers(this); // the page leaves; the module's own subscription stays
    EXPECT_TRUE(module->hasSubscribers(m_status));
    frame(0x621);
    EXPECT_EQ(module->frames.load(), 1);
}

// Qt's own event queue is not visible to ThreadSanitizer (Debian's Qt is not built for it), so
// this test lives outside the thread suites.
TEST_F(PropertyTest, ContextSubscriberRunsOnItsThreadAndNeverAfterTheContextIsGone)
{
    Property<int> key;
    QThread thread;
    thread.start();
    auto *context = new QObject;
    context->moveToThread(&thread);
    std::mutex mutex;
    std::vector<int> values;
    std::atomic<bool> offThread{false};
    m_module->registerSubscriber<int>(
        this, key,
        [&](const int &v) {
            if (QThread::currentThread() != &thread)
                offThread = true;
            std::lock_guard lock(mutex);
            values.push_back(v);
        },
        context);
    m_module->dispatchProperty(key, 1);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return values.size() == 1;
    }));

    // Values queued just before the context goes are dropped with it, as are later ones.
    std::atomic<bool> stop{false};
    std::atomic<int> dispatched{0};
    std::thread publisher([&] {
        for (int v = 2; !stop.load(); ++v, ++dispatched)
            m_module->dispatchProperty(key, v);
    });
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return values.size() > 3;
    }));
    QMetaObject::invokeMethod(
        context, [context] { delete context; }, Qt::BlockingQueuedConnection);
    std::size_t atDeletion = 0;
    {
        std::lock_guard lock(mutex);
        atDeletion = values.size();
    }
    const int before = dispatched.load();
    ASSERT_TRUE(eventually([&] { return dispatched.load() > before + 1000; }));
    stop = true;
    publisher.join();
    thread.quit();
    thread.wait();
    EXPECT_FALSE(offThread.load());
    std::lock_guard lock(mutex);
    EXPECT_EQ(values.size(), atDeletion);
    m_module->removeAllSubscribers(this);
}

} // namespace
