// Connection state, heart-beat data and interface binding of the module base, with an injected
// clock and heart-beats from a simulated module over a loopback bus.
#include "support/quorra/QuorraModuleFixture.h"

#include "quorra/parameters/AccessByteParam.h"

#include <gtest/gtest.h>

using namespace gantrel;
using namespace gantrel::quorra;
using gantrel::test::eventually;
using gantrel::test::quorra::QuorraModuleFixture;
using gantrel::test::quorra::SimulatedQuorraModule;
using gantrel::test::quorra::TestQuorraModule;
using CANID = QorCANMessage::CANID;

namespace {

constexpr std::int64_t T0 = 1'700'000'000'000;

class QuorraModuleTest : public QuorraModuleFixture
{
protected:
    // A module of the role on one end of a loopback bus, a simulated module on the other.
    void build(DeviceRole role, CANID heartBeat, SimulatedQuorraModule::Options options = {})
    {
        createBus();
        options.role = role;
        options.heartBeatId = heartBeat;
        options.heartBeatPeriod = std::chrono::milliseconds(0);
        options.challengePeriod = std::chrono::milliseconds(0);
        m_sim = std::make_unique<SimulatedQuorraModule>(m_bus, options);
        m_module = QuorraModule::create<TestQuorraModule>(role, heartBeat);
        m_module->setClock([this] { return m_now.load(); });
        m_module->registerSubscriber<ModuleState>(this, m_module->stateKey(),
                                                  [this](const ModuleState &s) { record(s); });
        m_module->setCANIf(m_tool);
    }

    void heartBeat(std::uint8_t status)
    {
        m_sim->setStatus(status);
        m_sim->sendHeartBeat();
        ASSERT_TRUE(m_tool->waitUntilDelivered());
        ASSERT_TRUE(m_module->waitUntilQuiet());
    }

    void record(ModuleState s)
    {
        std::lock_guard lock(m_mutex);
        m_published.push_back(s);
    }
    std::vector<ModuleState> published()
    {
        std::lock_guard lock(m_mutex);
        return m_published;
    }
    int logLines(const QString &text) const { return static_cast<int>(m_console->lines().count("M " + text)); }

    std::atomic<std::int64_t> m_now{T0};
    std::mutex m_mutex;
    std::vector<ModuleState> m_published;
};

TEST_F(QuorraModuleTest, HeartBeatsConnectAndSilenceDisconnectsAtTheWindowsEnd)
{
    build(DeviceRole::MOTOR, CANID::MotorHeartbeat);
    EXPECT_EQ(m_module->getState(), ModuleState::DISCONNECTED);
    heartBeat(0x00);
    EXPECT_EQ(m_module->getState(), ModuleState::APP_CONNECTED);
    EXPECT_EQ(logLines("Motor is now connected in normal mode."), 1);
    EXPECT_EQ(m_module->getRawFWVersion(), 0x00010203u);
    EXPECT_EQ(m_module->getHWVersion(), 2);
    EXPECT_EQ(m_module->getType(), ModuleType::MOTOR_G4);
    EXPECT_TRUE(eventually([&] { return m_module->essentialReads.load() == 1; }));

    m_now += 1199;
    EXPECT_TRUE(m_module->updateConnected());
    EXPECT_EQ(m_module->getState(), ModuleState::APP_CONNECTED);
    m_now += 1;
    EXPECT_FALSE(m_module->updateConnected());
    EXPECT_EQ(m_module->getState(), ModuleState::DISCONNECTED);
    ASSERT_TRUE(m_module->waitUntilQuiet());
    EXPECT_EQ(logLines("Motor is now disconnected"), 1);
    EXPECT_EQ(published(), (std::vector<ModuleState>{ModuleState::APP_CONNECTED, ModuleState::DISCONNECTED}));
}

TEST_F(QuorraModuleTest, StatusByteGivesTheState)
{
    struct Case
    {
        std::uint8_t status;
        ModuleState state;
        bool blVersionKept;
        const char *line;
    };
    const Case cases[] = {
        {0x00, ModuleState::APP_CONNECTED, false, "Motor is now connected in normal mode."},
        {0x83, ModuleState::BL_CONNECTED, true, "Motor is now connected in bootloader mode."},
        {0x84, ModuleState::BL_CONNECTED, false, "Motor is now connected in bootloader mode."},
        {0x06, ModuleState::TEST_CONNECTED, false, "Motor is now connected in test mode."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        m_console->clear();
        build(DeviceRole::MOTOR, CANID::MotorHeartbeat);
        heartBeat(c.status);
        EXPECT_EQ(m_module->getState(), c.state);
        EXPECT_EQ(m_module->isBootloaderMode(), (c.status & 0x80) != 0);
        EXPECT_EQ(m_module->getRawBlFWVersion().has_value(), c.blVersionKept);
        EXPECT_EQ(logLines(c.line), 1);
        m_module.reset();
    }
}

TEST_F(QuorraModuleTest, BootloaderVersionSurvivesOnlyTheWayFromTheBootloader)
{
    build(DeviceRole::MOTOR, CANID::MotorHeartbeat);
    heartBeat(0x83);
    ASSERT_EQ(m_module->getRawBlFWVersion(), 0x00010203u);
    heartBeat(0x00);
    EXPECT_EQ(m_module->getState(), ModuleState::APP_CONNECTED);
    EXPECT_EQ(m_module->getRawBlFWVersion(), 0x00010203u);

    m_now += 5000;
    m_module->updateConnected();
    heartBeat(0x00); // from DISCONNECTED straight into the application
    EXPECT_FALSE(m_module->getRawBlFWVersion().has_value());
}

TEST_F(QuorraModuleTest, RepeatedHeartBeatPublishesTheStateOnce)
{
    build(DeviceRole::MOTOR, CANID::MotorHeartbeat);
    std::atomic<int> beats{0};
    m_module->registerSubscriber<HeartBeat>(this, m_module->heartBeatKey(), [&](const HeartBeat &) { ++beats; });
    heartBeat(0x00);
    heartBeat(0x00);
    EXPECT_EQ(beats.load(), 2);
    EXPECT_EQ(published(), std::vector<ModuleState>{ModuleState::APP_CONNECTED});
    EXPECT_EQ(m_module->transitions().size(), 1u);
}

TEST_F(QuorraModuleTest, HeartBeatOnADisconnectedInterfaceLeavesTheModuleDisconnected)
{
    build(DeviceRole::MOTOR, CANID::MotorHeartbeat);
    m_tool->setConnected(false);
    m_module->handleHeartBeat(HeartBeat(QByteArray::fromHex("03020100020000")));
    EXPECT_EQ(m_module->getState(), ModuleState::DISCONNECTED);
    ASSERT_TRUE(m_module->waitUntilQuiet());
    EXPECT_TRUE(published().empty());
}

TEST_F(QuorraModuleTest, DetachingDisconnectsAtOnceWithOneLineAndOnePublication)
{
    build(DeviceRole::MOTOR, CANID::MotorHeartbeat);
    heartBeat(0x00);
    m_module->setCANIf(m_tool); // the same interface: nothing happens
    EXPECT_EQ(published().size(), 1u);
    m_module->setCANIf(nullptr);
    EXPECT_EQ(m_module->getState(), ModuleState::DISCONNECTED);
    ASSERT_TRUE(m_module->waitUntilQuiet());
    EXPECT_EQ(logLines("Motor is now disconnected"), 1);
    EXPECT_EQ(published(), (std::vector<ModuleState>{ModuleState::APP_CONNECTED, ModuleState::DISCONNECTED}));
    // No longer listening: a heart-beat changes nothing.
    heartBeat(0x00);
    EXPECT_EQ(m_module->getState(), ModuleState::DISCONNECTED);
}

TEST_F(QuorraModuleTest, AFailingHookDoesNotLeaveTheChangeHalfDone)
{
    build(DeviceRole::MOTOR, CANID::MotorHeartbeat);
    m_module->onStateChange = [](ModuleState, ModuleState) { throw std::runtime_error("hook broke"); };
    heartBeat(0x00);
    EXPECT_EQ(m_module->getState(), ModuleState::APP_CONNECTED);
    EXPECT_EQ(published(), std::vector<ModuleState>{ModuleState::APP_CONNECTED});
    EXPECT_TRUE(eventually([&] { return m_module->essentialReads.load() == 1; }));
    EXPECT_TRUE(m_console->lines().contains("E Motor: handleStateChange failed: hook broke"));
    // The answer listeners were moved as well: a parameter answer reaches the module.
    m_sim->setValue(0x10, "H", {7});
    static constexpr parameters::AccessByteParam p{"P", 0x10, "H", 0x10};
    m_module->setTimings({.singleReadTimeoutMs = 200});
    m_sim->start();
    EXPECT_EQ(m_module->readParameter(p), (parameters::PieceValues{7}));
}

TEST_F(QuorraModuleTest, ModuleIsShutDownBeforeItsClassIsDestroyed)
{
    build(DeviceRole::MOTOR, CANID::MotorHeartbeat);
    heartBeat(0x00);
    auto *raw = m_module.get();
    bool detached = false;
    raw->onDestroy = [&, raw] { detached = raw->getCaNif() == nullptr && !raw->runTask([] {}); };
    m_module.reset();
    EXPECT_TRUE(detached);
    m_sim->sendHeartBeat(); // nobody listens any more
    EXPECT_TRUE(m_tool->waitUntilDelivered());
}

TEST_F(QuorraModuleTest, OldBatteryFirmwareSkipsTheEssentialRead)
{
    for (const auto &[fw, reads] : {std::pair{0x10014u, 0}, std::pair{0x10015u, 1}}) {
        SCOPED_TRACE(fw);
        build(DeviceRole::BATTERY, CANID::BattHeartbeat, {.fwVersion = fw, .typeCode = 1});
        heartBeat(0x00);
        EXPECT_EQ(m_module->getState(), ModuleState::APP_CONNECTED);
        EXPECT_EQ(m_module->getType(), ModuleType::VESSA430_S);
        m_module->shutDown(); // waits for the background read
        EXPECT_EQ(m_module->essentialReads.load(), reads);
        m_module.reset();
    }
}

TEST_F(QuorraModuleTest, FirstSeriesTorqueSensorRunsVersion240)
{
    build(DeviceRole::TS, CANID::TSHeartbeat, {.fwVersion = 0xF900, .typeCode = 12});
    heartBeat(0x00);
    EXPECT_EQ(m_module->getRawFWVersion(), 0x02040000u);
    EXPECT_EQ(m_module->getType(), ModuleType::TORQUE_SENSOR);
    EXPECT_EQ(m_module->getFWVersion(), HeartBeat(QByteArray::fromHex("00f90000020c00")).fwVersionString());
}

TEST_F(QuorraModuleTest, ModuleWithoutParameterIdsSendsNothing)
{
    build(DeviceRole::GEAR_SENSOR, CANID::GSHeartbeat, {.typeCode = 8});
    heartBeat(0x00);
    ASSERT_EQ(m_module->getState(), ModuleState::APP_CONNECTED);
    static constexpr parameters::AccessByteParam p{"P", 0x10, "H", 0x15};
    EXPECT_FALSE(m_module->readParameter(p).has_value());
    EXPECT_FALSE(m_module->writeParameter(p, {1}));
    EXPECT_FALSE(m_module->executeParameter(p));
    EXPECT_TRUE(m_tool->writtenFrames().empty());
    EXPECT_EQ(m_sim->requestCount(), 0);
}

TEST_F(QuorraModuleTest, ValidFramesOnOtherIdsGoToTheSubclassAndKeepTheModuleAlive)
{
    build(DeviceRole::MOTOR, CANID::MotorHeartbeat);
    Property<int> status(CANID::MotorStatus1);
    m_module->registerSubscriber<int>(this, status, [](const int &) {});
    heartBeat(0x00);
    m_now += 1000;
    m_bus->writeImpl(connectivity::CANMessage(0x621, {1, 2, 3}));
    ASSERT_TRUE(m_tool->waitUntilDelivered());
    EXPECT_EQ(m_module->otherFrames(), std::vector<std::int32_t>{0x621});
    EXPECT_EQ(m_module->getLastMessageTime(), m_now.load());
    m_now += 1000;
    EXPECT_TRUE(m_module->updateConnected()); // heard 1000 ms ago, not 2000
    m_module.reset();                         // before the key it knows
}

} // namespace
