// The module steps end to end: the updater drives the simulated bike's modules into their CAN
// bootloaders, writes the images (compared byte for byte), follows them back to their
// applications and reports progress, results, the update log and errors.
#include "core/process/FWUpdate/FlashablePeer.h"
#include "core/process/quorra/FWUpdate/UpdaterFixture.h"
#include "core/process/quorra/QuorraProcessContext.h"
#include "quorra/QorSystem.h"
#include "quorra/QuorraKeys.h"
#include "quorra/VersionUtil.h"
#include "quorra/battery/Battery.h"
#include "connectivity/DeviceManager.h"
#include "connectivity/SerialDevice.h"
#include "quorra/battery/parameters/BatteryParam.h"
#include "quorra/display/Display.h"
#include "quorra/display/NordicBootloader.h"
#include "quorra/display/parameters/DisplayParam.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/parameters/MotorParam.h"
#include "quorra/rangeextender/RangeExtender.h"
#include "quorra/rangeextender/parameters/RangeExtenderParam.h"
#include "quorra/torquesensor/TSCommand.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "support/quorra/SimulatedBattery.h"
#include "support/quorra/SimulatedDfuPeer.h"
#include "support/quorra/SimulatedDisplay.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/SimulatedRangeExtender.h"
#include "support/quorra/SimulatedTorqueSensor.h"
#include "support/quorra/TestKeyStore.h"
#include "utility/Secrets.h"

#include <bit>
#include <mutex>
#include <thread>

namespace gantrel::core::process::FWUpdate::test {
namespace {

using quorra::DeviceRole;
using E = QorFWUpdateError::E;
using Mode = FlashablePeer::Mode;
using namespace gantrel::test::quorra;

QString code(E row)
{
    return QorFWUpdateError(row).getGlobalCode();
}

// The display: heart-beats on CAN while it runs its application; on a bootloader request it
// falls silent there and its serial DFU bootloader (reporting the given version) appears, until a
// package was written and the transfer ended, when it returns to its application.
class DisplayPeer
{
public:
    DisplayPeer(SimulatedQuorraBike& bike, quorra::display::Display& display, bool reachesBootloader,
                std::uint32_t bootloaderVersion = 0x01058000)
        : m_display(display), m_reaches(reachesBootloader), m_bootloaderVersion(bootloaderVersion)
    {
        SimulatedDisplay::Options o;
        o.heartBeatPeriod = std::chrono::milliseconds(0);
        m_sim = &bike.add<SimulatedDisplay>(o);
        m_end = bike.newEnd();
        m_thread = std::jthread([this](std::stop_token token) { run(token); });
    }
    ~DisplayPeer()
    {
        m_thread.request_stop();
        m_thread.join();
        if (m_device)
            m_display.getDfuBootloader()->handleLost(m_device);
    }
    int bootloaderRequests() const
    {
        return int(m_sim->requestsFor(quorra::display::parameters::DisplayParam::Go2BL.getId()).size());
    }
    // The first package written.
    QByteArray firmware() const
    {
        std::lock_guard lock(m_recordMutex);
        return m_firmwares.empty() ? QByteArray() : m_firmwares.front();
    }
    QByteArray initPacket() const
    {
        std::lock_guard lock(m_recordMutex);
        return m_initPackets.empty() ? QByteArray() : m_initPackets.front();
    }
    // The firmware of every package written, in order.
    std::vector<QByteArray> firmwares() const
    {
        std::lock_guard lock(m_recordMutex);
        return m_firmwares;
    }
    bool returned() const { return m_returned.load(); }

private:
    void run(std::stop_token token)
    {
        int seen = 0;
        while (!token.stop_requested()) {
            const int requests = bootloaderRequests();
            if (!m_dfu) {
                const std::array<std::uint8_t, 7> beat{0x00, 0x01, 0x00, 0x02, 7, 4, 0x00};
                m_end->writeImpl(connectivity::CANMessage(
                    quorra::QorCANMessage::idOf(quorra::QorCANMessage::CANID::DispHeartbeat), beat));
                if (requests > seen && m_reaches) {
                    SimulatedDfuPeer::Options dfu;
                    dfu.version = m_bootloaderVersion;
                    m_dfu = std::make_unique<SimulatedDfuPeer>(dfu);
                    m_device = std::make_shared<connectivity::SerialDevice>(
                        m_dfu->devicePath(), "HMI", connectivity::USBDeviceType::QUORRA_HMI_BL,
                        connectivity::SerialDevice::Timings{std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                                                            0, std::chrono::milliseconds(2)});
                    m_display.getDfuBootloader()->setSerialDevice(m_device);
                }
            }
            // Like a display that restarts a moment after its last execute: the client has read
            // that answer by then, even on a loaded machine.
            if (m_dfu && !m_dfu->firmware().isEmpty()) {
                // This session's package, recorded as it arrives.
                std::lock_guard lock(m_recordMutex);
                if (!m_sessionRecorded) {
                    m_firmwares.emplace_back();
                    m_initPackets.emplace_back();
                    m_sessionRecorded = true;
                }
                m_firmwares.back() = m_dfu->firmware();
                m_initPackets.back() = m_dfu->initPacket();
            }
            if (m_dfu && !m_dfu->firmware().isEmpty() && quietFor(m_dfu->requests(0x04), 12)) {
                m_sessionRecorded = false;
                m_display.getDfuBootloader()->handleLost(m_device);
                m_device.reset();
                m_dfu.reset();
                m_lastCount = -1;
                m_quietPolls = 0;
                m_returned.store(true);
            }
            seen = requests;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }

    // True once the count has stayed the same for the given number of polls.
    bool quietFor(int count, int polls)
    {
        if (count != m_lastCount) {
            m_lastCount = count;
            m_quietPolls = 0;
            return false;
        }
        return ++m_quietPolls >= polls;
    }

    mutable std::mutex m_recordMutex; // the recorded images, read by the test thread
    int m_lastCount = -1;
    bool m_sessionRecorded = false;
    int m_quietPolls = 0;
    quorra::display::Display& m_display;
    const bool m_reaches;
    const std::uint32_t m_bootloaderVersion;
    SimulatedDisplay* m_sim = nullptr;
    std::shared_ptr<gantrel::test::LoopbackCANif> m_end;
    std::unique_ptr<SimulatedDfuPeer> m_dfu;
    std::shared_ptr<connectivity::SerialDevice> m_device;
    std::vector<QByteArray> m_firmwares, m_initPackets; // a package is recorded before m_returned
    std::atomic<bool> m_returned{false};
    std::jthread m_thread;
};

class QorFWUpdaterFlashTest : public UpdaterFixture
{
protected:
    void SetUp() override
    {
        UpdaterFixture::SetUp();
        quorra::QuorraKeys::resetForTesting();
        quorra::QuorraKeys::install(TestKeyStore::keys());
        quorra::QorSystem::Options options;
        options.allInterfaceTypes = true;
        options.timings.tick = std::chrono::milliseconds(50);
        m_system = std::make_shared<quorra::QorSystem>(options);
        for (quorra::QuorraModule* module : std::initializer_list<quorra::QuorraModule*>{
                 m_system->getMotor().get(), m_system->getBattery().get(), m_system->getTorqueSensor().get(),
                 m_system->getRangeExtender().get()}) {
            quorra::QuorraModule::Timings t = module->timings();
            t.batchWaitPerRequestMs = 20;
            t.singleReadTimeoutMs = 100;
            module->setTimings(t);
        }
        m_system->forceSetCANInterface(m_bike.toolEnd());
        QuorraProcessContext::Providers providers;
        providers.qorSystem = [system = m_system] { return system; };
        QuorraProcessContext::install(providers);
    }
    void TearDown() override
    {
        m_peers.clear();
        m_bike.clear();
        QuorraProcessContext::resetForTesting();
        if (m_system)
            m_system->forceSetCANInterface(nullptr);
        m_system.reset();
        quorra::QuorraKeys::resetForTesting();
        UpdaterFixture::TearDown();
    }

    // A simulated motor (parameter table) whose heart-beats and bootloader are the peer's.
    FlashablePeer& addMotor(FlashablePeer::Options options)
    {
        SimulatedMotor::Options o;
        o.heartBeatPeriod = std::chrono::milliseconds(0);
        auto& motor = m_bike.add<SimulatedMotor>(o);
        motor.setProductionData(QStringLiteral("1234567890123456"));
        m_motorSim = &motor;
        const auto go2bl = quorra::motor::parameters::MotorParam::Go2BL.getId();
        return addPeer(std::move(options), [&motor, go2bl] { return int(motor.requestsFor(go2bl).size()); });
    }
    FlashablePeer& addPeer(FlashablePeer::Options options, std::function<int()> requests)
    {
        m_peers.push_back(std::make_unique<FlashablePeer>(m_bike, std::move(options), std::move(requests)));
        return *m_peers.back();
    }

    static FlashablePeer::Options motorOptions()
    {
        FlashablePeer::Options o;
        o.appVersion = 0x02058001;
        o.bootloaderVersion = 0x00090000;
        o.flashedAppVersion = 0x02068000;
        o.writtenBootloaderVersion = 0x00098000;
        return o;
    }

    bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    SimulatedQuorraBike m_bike;
    std::shared_ptr<quorra::QorSystem> m_system;
    std::vector<std::unique_ptr<FlashablePeer>> m_peers;
    SimulatedMotor* m_motorSim = nullptr;
};

// An older bootloader: the updater, the bootloader and the application are written in this
// order, each reaching the module whole, with one progress line over all three.
TEST_F(QorFWUpdaterFlashTest, MotorGetsUpdaterBootloaderAndApplicationInOrder)
{
    FlashablePeer::Options o = motorOptions();
    o.updaterImage = m_motorBlu;
    FlashablePeer& motor = addMotor(o);
    ASSERT_TRUE(waitUntil([&] { return m_system->getMotor()->isAppConnected(); }));
    auto updater = makeUpdater();
    const auto bundle = std::make_shared<const quorra::FirmwareBundle>(bundleFile());
    auto caller = std::make_shared<RecordingCaller>();
    ASSERT_TRUE(updater->start(caller, bundle, false, true, false, false, false, false, false));
    ASSERT_TRUE(waitIdle(*updater, std::chrono::seconds(60)));

    EXPECT_EQ(updater->getResult(DeviceRole::MOTOR), Result::PASSED);
    EXPECT_EQ(errorCodes(*updater), std::vector<QString>{});
    EXPECT_EQ(motor.application(m_motorApp.size()), m_motorApp);
    EXPECT_EQ(motor.bootloaderArea(m_motorBl.size()), m_motorBl);
    EXPECT_EQ(motor.bootloader().count(quorra::Bootloader::BL_CmdReq::BL_CMD_WRITE_BOOTLOADER), 1);
    EXPECT_EQ(motor.mode(), Mode::APP);

    const auto log = updater->getUpdateLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].getFromVersion(), std::optional<std::int64_t>(0x00090000));
    EXPECT_EQ(log[0].getToVersion(), std::optional<std::int64_t>(0x00098000));
    EXPECT_EQ(log[1].getFromVersion(), std::optional<std::int64_t>(0x02058001));
    EXPECT_EQ(log[1].getToVersion(), std::optional<std::int64_t>(0x02068000));
    EXPECT_TRUE(log[0].isSucceeded() && log[1].isSucceeded());

    const auto progress = caller->deviceProgress(DeviceRole::MOTOR);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    const double total = m_motorApp.size() + m_motorBl.size() + m_motorBlu.size();
    const double updaterShare = m_motorBlu.size() / total;
    const double bootloaderEnd = (m_motorBlu.size() + m_motorBl.size()) / total;
    EXPECT_NE(std::find_if(progress.begin(), progress.end(), [&](double p) { return std::abs(p - updaterShare) < 1e-9; }),
              progress.end());
    EXPECT_NE(std::find_if(progress.begin(), progress.end(), [&](double p) { return std::abs(p - bootloaderEnd) < 1e-9; }),
              progress.end());
    EXPECT_EQ(caller->deviceResults(DeviceRole::MOTOR), std::vector<bool>{true});
    const auto states = caller->states();
    EXPECT_NE(std::find(states.begin(), states.end(), State::WAITING_MOTOR_BOOTLOADER), states.end());
    EXPECT_EQ(states.back(), State::IDLE);
}

// Asked before the bootloader write, the technician's refusal (or no answer) stops the motor's
// update before anything is written; the question is asked once.
TEST_F(QorFWUpdaterFlashTest, RefusedBootloaderWriteStopsBeforeWriting)
{
    FlashablePeer::Options o = motorOptions();
    o.updaterImage = m_motorBlu;
    FlashablePeer& motor = addMotor(o);
    ASSERT_TRUE(waitUntil([&] { return m_system->getMotor()->isAppConnected(); }));
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "refused" : "not answered");
        auto updater = makeUpdater();
        auto caller = std::make_shared<RecordingCaller>();
        int asked = 0;
        caller->onState = [&](State s) {
            if (s != State::WAITING_FLASH_BL_CONFIRMATION)
                return;
            ++asked;
            if (answered)
                updater->answerBootloaderWrite(caller.get(), false);
        };
        const auto bundle = std::make_shared<const quorra::FirmwareBundle>(bundleFile());
        ASSERT_TRUE(updater->start(caller, bundle, false, true, false, false, false, true, false));
        ASSERT_TRUE(waitIdle(*updater, std::chrono::seconds(30)));
        caller->onState = nullptr;
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(updater->getResult(DeviceRole::MOTOR), Result::STOPPED);
        EXPECT_EQ(errorCodes(*updater), std::vector<QString>{code(E::EXIT_BY_USER)});
        EXPECT_EQ(caller->states().back(), State::IDLE);
        EXPECT_TRUE(updater->getUpdateLog().empty());
        EXPECT_EQ(motor.bootloader().completeBlocks(), 0);
        ASSERT_TRUE(waitUntil([&] { return m_system->getMotor()->isAppConnected(); }));
    }
}

// A downgrade saves the motor's settings, deletes its configuration flash, writes the older
// application and writes the settings back; a backup that misses answers deletes nothing, and a
// write that fails after the deletion still gets the settings back.
TEST_F(QorFWUpdaterFlashTest, DowngradeDeletesOnlyAfterACompleteBackupAndRestores)
{
    FlashablePeer::Options o = motorOptions();
    o.appVersion = 0x02068000; // 2.1-RC1 or later: no flash-erase fix
    o.flashedAppVersion = 0x02058001;
    FlashablePeer& motor = addMotor(o);
    ASSERT_TRUE(waitUntil([&] { return m_system->getMotor()->isAppConnected(); }));
    const auto deleteId = quorra::motor::parameters::MotorParam::DeleteConfigFLASH.getId();
    struct Case
    {
        const char* name;
        int dropEveryNth;
        bool writeFails;
        bool deleted;
        Result result;
        std::vector<QString> errors;
    };
    const Case cases[] = {
        {"complete backup", 0, false, true, Result::PASSED, {}},
        {"incomplete backup", 4, false, false, Result::PASSED, {code(E::PRE_DOWNGRADE_ACTIONS_FAILED)}},
        {"failed write after the deletion", 0, true, true, Result::FAILED, {code(E::FLASHING_MOTOR_APP_FAILED)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray older = BundleFactory::randomBytes(2500);
        m_motorSim->clearRecords();
        m_motorSim->module().setDropEveryNth(c.dropEveryNth);
        if (c.writeFails)
            motor.bootloader().refuseBlockStarts(1000);
        auto updater = makeUpdater();
        auto caller = std::make_shared<RecordingCaller>();
        ASSERT_TRUE(
            updater->start(caller, older, quorra::ModuleType::MOTOR_G4, quorra::FirmwareType::APP, 0x02058001, true));
        ASSERT_TRUE(waitIdle(*updater, std::chrono::seconds(60)));
        m_motorSim->module().setDropEveryNth(0);
        motor.bootloader().refuseBlockStarts(0);
        EXPECT_EQ(motor.application(older.size()) == older, !c.writeFails);
        EXPECT_EQ(updater->getResult(DeviceRole::MOTOR), c.result);
        EXPECT_EQ(errorCodes(*updater), c.errors);
        EXPECT_EQ(m_motorSim->requestsFor(deleteId).size(), c.deleted ? 1u : 0u);
        const auto states = caller->states();
        const bool restored = std::find(states.begin(), states.end(), State::PERFORMING_POST_DOWNGRADE_ACTIONS)
                              != states.end();
        EXPECT_EQ(restored, c.deleted);
        EXPECT_FALSE(updater->isConfigDeleted());
        ASSERT_TRUE(waitUntil([&] { return m_system->getMotor()->isAppConnected(); }));
    }
}

// After an application write the kick overrun is switched off only for a motor coming from below
// 2.3 to 2.5-1 or later.
TEST_F(QorFWUpdaterFlashTest, OverrunIsResetOnlyAcrossItsBoundary)
{
    const auto packed = [](const char* text) {
        return static_cast<std::uint32_t>(quorra::VersionUtil::constructVersion(
            quorra::ModuleType::MOTOR_G4, quorra::FirmwareType::APP, QString::fromLatin1(text)));
    };
    const auto overrunId = quorra::motor::parameters::MotorParam::EnableOverrun.getId();
    struct Case
    {
        const char* from;
        std::size_t writes;
    };
    for (const Case& c : {Case{"2.2", 1u}, Case{"2.3", 0u}}) {
        SCOPED_TRACE(c.from);
        FlashablePeer::Options o = motorOptions();
        o.appVersion = packed(c.from);
        o.flashedAppVersion = packed("2.5-1");
        addMotor(o);
        ASSERT_TRUE(waitUntil([&] { return m_system->getMotor()->isAppConnected(); }));
        auto updater = makeUpdater();
        auto caller = std::make_shared<RecordingCaller>();
        ASSERT_TRUE(updater->start(caller, BundleFactory::randomBytes(1500), quorra::ModuleType::MOTOR_G4,
                                   quorra::FirmwareType::APP, packed("2.5-1"), false));
        ASSERT_TRUE(waitIdle(*updater, std::chrono::seconds(60)));
        EXPECT_EQ(updater->getResult(DeviceRole::MOTOR), Result::PASSED);
        // The updater's last write is sent without an answer awaited: it is counted once the
        // simulated motor has taken every frame sent so far.
        ASSERT_TRUE(m_bike.bus()->waitUntilDelivered());
        const auto requests = m_motorSim->requestsFor(overrunId);
        const auto writes = std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.write; });
        EXPECT_EQ(static_cast<std::size_t>(writes), c.writes);
        m_peers.clear();
        m_bike.clear();
        ASSERT_TRUE(waitUntil([&] { return !m_system->getMotor()->isConnected(); }));
    }
}

// The bootloader counts as caught only after two heart-beats in bootloader mode, each within the
// capture's wait: one followed by a missing one does not count, however often it happens.
TEST_F(QorFWUpdaterFlashTest, CaptureNeedsTwoBootloaderHeartBeatsInARow)
{
    // The heart-beat period is far from the capture's wait either way (25 times shorter; 5 times
    // longer yet within the module's connection window), so a starved machine cannot turn one
    // case into the other.
    struct Case
    {
        std::chrono::milliseconds period;
        std::chrono::milliseconds heartBeatWait;
        std::chrono::milliseconds catchLimit;
        Result result;
        std::vector<QString> errors;
    };
    const Case cases[] = {
        {std::chrono::milliseconds(40), std::chrono::milliseconds(1000), std::chrono::seconds(20), Result::PASSED, {}},
        {std::chrono::milliseconds(600),
         std::chrono::milliseconds(120),
         std::chrono::milliseconds(2500),
         Result::STOPPED,
         {code(E::MOTOR_BOOTLOADER_NOT_ACTIVATED)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period.count());
        FlashablePeer::Options o = motorOptions();
        o.mode = Mode::BOOTLOADER;
        o.period = c.period;
        FlashablePeer& motor = addMotor(o);
        ASSERT_TRUE(waitUntil([&] { return m_system->getMotor()->inBootloaderMode(); }));
        QorFWUpdater::Settings s = settings();
        s.timings.catchHeartBeatWait = c.heartBeatWait;
        s.timings.bootloaderCatchLimit = c.catchLimit;
        auto updater = makeUpdater(s);
        auto caller = std::make_shared<RecordingCaller>();
        const QByteArray image = BundleFactory::randomBytes(1500);
        ASSERT_TRUE(
            updater->start(caller, image, quorra::ModuleType::MOTOR_G4, quorra::FirmwareType::APP, 0x02068000, false));
        ASSERT_TRUE(waitIdle(*updater, std::chrono::seconds(60)));
        EXPECT_EQ(updater->getResult(DeviceRole::MOTOR), c.result);
        EXPECT_EQ(errorCodes(*updater), c.errors);
        EXPECT_EQ(motor.application(image.size()) == image, c.result == Result::PASSED);
        // Already in its bootloader: no request to go there.
        EXPECT_TRUE(m_motorSim->requestsFor(quorra::motor::parameters::MotorParam::Go2BL.getId()).empty());
        m_peers.clear();
        m_bike.clear();
        ASSERT_TRUE(waitUntil([&] { return !m_system->getMotor()->isConnected(); }));
    }
}

// A stop while the motor's bootloader is being caught ends the capture at once.
TEST_F(QorFWUpdaterFlashTest, StopEndsTheBootloaderCaptureAtOnce)
{
    FlashablePeer::Options o = motorOptions();
    o.entersBootloader = false;
    addMotor(o);
    ASSERT_TRUE(waitUntil([&] { return m_system->getMotor()->isAppConnected(); }));
    QorFWUpdater::Settings s = settings();
    s.timings.bootloaderCatchLimit = std::chrono::seconds(60);
    auto updater = makeUpdater(s);
    auto caller = std::make_shared<RecordingCaller>();
    ASSERT_TRUE(updater->start(caller, BundleFactory::randomBytes(1500), quorra::ModuleType::MOTOR_G4,
                               quorra::FirmwareType::APP, 0x02068000, false));
    ASSERT_TRUE(caller->waitFor(State::WAITING_MOTOR_BOOTLOADER));
    ASSERT_TRUE(waitUntil(
        [&] { return m_motorSim->requestsFor(quorra::motor::parameters::MotorParam::Go2BL.getId()).size() >= 3; }));
    const auto stoppedAt = std::chrono::steady_clock::now();
    updater->requestStop();
    ASSERT_TRUE(waitIdle(*updater, std::chrono::seconds(10)));
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, std::chrono::seconds(2));
    const auto states = caller->states();
    EXPECT_NE(std::find(states.begin(), states.end(), State::EXITED_BY_USER), states.end());
    EXPECT_TRUE(m_peers[0]->bootloader().completeBlocks() == 0);
    // The stopped module's update ended: its result is no longer ONGOING.
    EXPECT_EQ(updater->getResult(DeviceRole::MOTOR), Result::STOPPED);
}

// The motor's bootloader misses the first boot check after the write: the check is asked again
// and the run ends well, the application written and running. A bootloader that answers no boot
// check fails the motor's update once the check's four waits are over, and the run still ends.
TEST_F(QorFWUpdaterFlashTest, AMissedBootCheckIsAskedAgainAndNoAnswerAtAllFailsTheMotor)
{
    struct Case
    {
        const char* name;
        int unanswered;
        Result result;
        std::vector<QString> errors;
    };
    const Case cases[] = {
        {"first check missed", 1, Result::PASSED, {}},
        {"no check answered", -1, Result::FAILED, {code(E::FLASHING_MOTOR_APP_FAILED)}},
    };
    quorra::Bootloader::Timings fast;
    fast.bootCheckWait = std::chrono::milliseconds(300);
    m_system->getMotor()->getBootloader().setTimings(fast);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlashablePeer& motor = addMotor(motorOptions());
        motor.bootloader().leaveBootChecksUnanswered(c.unanswered);
        ASSERT_TRUE(waitUntil([&] { return m_system->getMotor()->isAppConnected(); }));
        auto updater = makeUpdater();
        auto caller = std::make_shared<RecordingCaller>();
        const QByteArray image = BundleFactory::randomBytes(2500);
        ASSERT_TRUE(
            updater->start(caller, image, quorra::ModuleType::MOTOR_G4, quorra::FirmwareType::APP, 0x02068000, false));
        ASSERT_TRUE(waitIdle(*updater, std::chrono::seconds(30)));
        EXPECT_EQ(updater->getResult(DeviceRole::MOTOR), c.result);
        EXPECT_EQ(errorCodes(*updater), c.errors);
        EXPECT_EQ(motor.application(image.size()), image);
        int checks = 0;
        for (const auto& command : motor.bootloader().commands())
            checks += command.command == quorra::Bootloader::BL_CmdReq::BL_CMD_BOOT_FW && command.argument == 0 ? 1 : 0;
        EXPECT_EQ(checks, c.result == Result::PASSED ? 2 : 4);
        EXPECT_EQ(caller->deviceResults(DeviceRole::MOTOR), std::vector<bool>{c.result == Result::PASSED});
        ASSERT_EQ(updater->getUpdateLog().size(), 1u);
        EXPECT_EQ(updater->getUpdateLog()[0].isSucceeded(), c.result == Result::PASSED);
        if (c.result == Result::PASSED) {
            EXPECT_EQ(motor.mode(), Mode::APP);
        }
        m_peers.clear();
        m_bike.clear();
        ASSERT_TRUE(waitUntil([&] { return !m_system->getMotor()->isConnected(); }));
    }
}

// Battery, range extender and torque sensor: the application written through the module's
// bootloader and the module back in its application; a module that never reaches its bootloader
// ends STOPPED with its own row. For the battery the motor goes to its bootloader first and is
// brought back after the write.
TEST_F(QorFWUpdaterFlashTest, BatteryRangeExtenderAndTorqueSensorGetTheirApplication)
{
    struct Case
    {
        const char* name;
        DeviceRole role;
        quorra::ModuleType type;
        bool reachesBootloader;
        Result result;
        std::vector<QString> errors;
        State writing;
    };
    const Case cases[] = {
        {"battery", DeviceRole::BATTERY, quorra::ModuleType::VESSA430_S, true, Result::PASSED, {}, State::FLASHING_BATTERY_FIRMWARE},
        {"range extender",
         DeviceRole::RANGE_EXTENDER,
         quorra::ModuleType::VESSA_RE_240_P,
         true,
         Result::PASSED,
         {},
         State::FLASHING_RE_FIRMWARE},
        {"torque sensor", DeviceRole::TS, quorra::ModuleType::TORQUE_SENSOR, true, Result::PASSED, {}, State::FLASHING_TS_FIRMWARE},
        {"battery without bootloader",
         DeviceRole::BATTERY,
         quorra::ModuleType::VESSA430_S,
         false,
         Result::STOPPED,
         {code(E::BATTERY_BOOTLOADER_NOT_ACTIVATED)},
         State::WAITING_BATTERY_BOOTLOADER},
        {"torque sensor without bootloader",
         DeviceRole::TS,
         quorra::ModuleType::TORQUE_SENSOR,
         false,
         Result::STOPPED,
         {code(E::TS_BOOTLOADER_NOT_ACTIVATED)},
         State::WAITING_TS_BOOTLOADER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlashablePeer& motor = addMotor(motorOptions());
        FlashablePeer::Options o;
        o.role = c.role;
        o.type = c.type;
        o.typeCode = quorra::ModuleTypes::code(c.type);
        o.appVersion = 0x00010203;
        o.bootloaderVersion = 0x00010000;
        o.flashedAppVersion = 0x00010300;
        o.entersBootloader = c.reachesBootloader;
        FlashablePeer* peer = nullptr;
        if (c.role == DeviceRole::BATTERY) {
            SimulatedBattery::Options b;
            b.heartBeatPeriod = std::chrono::milliseconds(0);
            auto& sim = m_bike.add<SimulatedBattery>(b);
            o.heartBeatId = quorra::QorCANMessage::CANID::BattHeartbeat;
            const auto id = quorra::battery::parameters::BatteryParam::Go2BL.getId();
            peer = &addPeer(o, [&sim, id] { return int(sim.requestsFor(id).size()); });
        } else if (c.role == DeviceRole::RANGE_EXTENDER) {
            SimulatedBattery::Options b = SimulatedRangeExtender::defaults();
            b.heartBeatPeriod = std::chrono::milliseconds(0);
            auto& sim = m_bike.add<SimulatedRangeExtender>(b);
            o.heartBeatId = quorra::QorCANMessage::CANID::RangeExtHeartbeat;
            const auto id = quorra::rangeextender::parameters::RangeExtenderParam::Go2BL.getId();
            peer = &addPeer(o, [&sim, id] { return int(sim.requestsFor(id).size()); });
        } else {
            SimulatedTorqueSensor::Options t;
            t.heartBeatPeriod = std::chrono::milliseconds(0);
            auto& sim = m_bike.add<SimulatedTorqueSensor>(t);
            o.heartBeatId = quorra::QorCANMessage::CANID::TSHeartbeat;
            const auto jump = quorra::torquesensor::TSCommand::JUMP_TO_CAN_BOOTLOADER.id();
            peer = &addPeer(o, [&sim, jump] { return sim.requestCount(jump); });
        }
        const auto connected = [&] {
            auto* module = c.role == DeviceRole::BATTERY
                               ? static_cast<quorra::QuorraModule*>(m_system->getBattery().get())
                           : c.role == DeviceRole::TS
                               ? static_cast<quorra::QuorraModule*>(m_system->getTorqueSensor().get())
                               : static_cast<quorra::QuorraModule*>(m_system->getRangeExtender().get());
            return module->isAppConnected() && m_system->getMotor()->isAppConnected();
        };
        ASSERT_TRUE(waitUntil(connected));
        const QByteArray image = BundleFactory::randomBytes(2200);
        auto updater = makeUpdater();
        auto caller = std::make_shared<RecordingCaller>();
        ASSERT_TRUE(updater->start(caller, image, c.type, quorra::FirmwareType::APP, 0x00010300, false));
        ASSERT_TRUE(waitIdle(*updater, std::chrono::seconds(60)));
        EXPECT_EQ(updater->getResult(c.role), c.result);
        EXPECT_EQ(errorCodes(*updater), c.errors);
        const auto states = caller->states();
        EXPECT_NE(std::find(states.begin(), states.end(), c.writing), states.end());
        if (c.result == Result::PASSED) {
            EXPECT_EQ(peer->application(image.size()), image);
            ASSERT_EQ(updater->getUpdateLog().size(), 1u);
            EXPECT_TRUE(updater->getUpdateLog()[0].isSucceeded());
            EXPECT_EQ(updater->getUpdateLog()[0].getFromVersion(), std::optional<std::int64_t>(0x00010203));
            EXPECT_EQ(caller->deviceResults(c.role), std::vector<bool>{true});
            EXPECT_DOUBLE_EQ(caller->deviceProgress(c.role).back(), 1.0);
            // In order: the bootloader's share of the three blocks sent (1/3, 2/3, 1), then the
            // full bar the updater gives a success, then the success.
            EXPECT_EQ(caller->deviceEvents(c.role),
                      (std::vector<DeviceEvent>{DeviceEvent::progress(1.0 / 3.0), DeviceEvent::progress(2.0 / 3.0),
                                                DeviceEvent::progress(1.0), DeviceEvent::progress(1.0),
                                                DeviceEvent::result(true)}));
        } else {
            EXPECT_EQ(peer->bootloader().completeBlocks(), 0);
        }
        // The battery's update takes the motor to its bootloader (and leaves it there when the
        // battery is not caught); the end of the run brings it back.
        const bool motorSent = m_motorSim->requestsFor(quorra::motor::parameters::MotorParam::Go2BL.getId()).size() > 0;
        EXPECT_EQ(motorSent, c.role == DeviceRole::BATTERY);
        EXPECT_TRUE(waitUntil([&] { return motor.mode() == Mode::APP; }));
        m_peers.clear();
        m_bike.clear();
        ASSERT_TRUE(waitUntil([&] { return !m_system->getMotor()->isConnected(); }));
    }
}

// The display's application package goes through its serial DFU bootloader, which the updater
// brings up by restarting the display; one that never shows its serial bootloader is waited for
// (restarted into it on every pass) until the technician stops.
TEST_F(QorFWUpdaterFlashTest, DisplayIsFlashedThroughItsSerialBootloader)
{
    connectivity::DeviceManager::setInstance(
        std::make_unique<connectivity::DeviceManager>(connectivity::DeviceManager::Dependencies{}, false));
    const QByteArray firmware = BundleFactory::randomBytes(3000);
    const QByteArray init = BundleFactory::randomBytes(64);
    const QByteArray package =
        BundleFactory::zip({{QStringLiteral("app.dat"), init}, {QStringLiteral("app.bin"), firmware}});
    for (const bool reaches : {true, false}) {
        SCOPED_TRACE(reaches ? "bootloader comes up" : "bootloader never comes up");
        auto peer = std::make_unique<DisplayPeer>(m_bike, *m_system->getDisplay(), reaches);
        ASSERT_TRUE(waitUntil([&] { return m_system->getDisplay()->isAppConnected(); }));
        auto updater = makeUpdater();
        auto caller = std::make_shared<RecordingCaller>();
        ASSERT_TRUE(updater->start(caller, package, quorra::ModuleType::GLIMRA_HUB, quorra::FirmwareType::APP,
                                   0x02010000, false));
        if (reaches) {
            ASSERT_TRUE(waitIdle(*updater, std::chrono::seconds(60)));
            EXPECT_EQ(updater->getResult(DeviceRole::DISPLAY), Result::PASSED);
            EXPECT_EQ(peer->firmware(), firmware);
            EXPECT_EQ(peer->initPacket(), init);
            EXPECT_EQ(errorCodes(*updater), std::vector<QString>{});
            EXPECT_EQ(caller->deviceResults(DeviceRole::DISPLAY), std::vector<bool>{true});
            EXPECT_DOUBLE_EQ(caller->deviceProgress(DeviceRole::DISPLAY).back(), 1.0);
            ASSERT_EQ(updater->getUpdateLog().size(), 1u);
            EXPECT_EQ(updater->getUpdateLog()[0].getFromVersion(), std::optional<std::int64_t>(0x02000100));
            const auto states = caller->states();
            const auto waiting = std::find(states.begin(), states.end(), State::WAITING_DISPLAY_BOOTLOADER);
            EXPECT_NE(waiting, states.end());
            EXPECT_NE(std::find(waiting, states.end(), State::FLASHING_DISPLAY_FIRMWARE), states.end());
        } else {
            ASSERT_TRUE(caller->waitFor(State::WAITING_DISPLAY_BOOTLOADER));
            ASSERT_TRUE(waitUntil([&] { return peer->bootloaderRequests() >= 3; }));
            EXPECT_TRUE(updater->isRunning());
            updater->requestStop();
            ASSERT_TRUE(waitIdle(*updater, std::chrono::seconds(10)));
            const auto states = caller->states();
            EXPECT_NE(std::find(states.begin(), states.end(), State::EXITED_BY_USER), states.end());
            EXPECT_TRUE(peer->firmware().isEmpty());
            EXPECT_EQ(updater->getResult(DeviceRole::DISPLAY), Result::STOPPED);
        }
        peer.reset();
        m_bike.clear();
    }
    connectivity::DeviceManager::setInstance(nullptr);
}

// The display's bootloader package is written only when its serial bootloader reports a version
// older than the bundle's; one at the bundle's version gets its application only. The serial
// bootloader is awaited again before the application package. A serial bootloader reporting
// version 0 never counts as reached: the display waits until the technician stops, nothing is
// written and the display ends STOPPED.
TEST_F(QorFWUpdaterFlashTest, DisplayBootloaderPackageFollowsTheReportedVersion)
{
    connectivity::DeviceManager::setInstance(
        std::make_unique<connectivity::DeviceManager>(connectivity::DeviceManager::Dependencies{}, false));
    const QByteArray appFirmware = BundleFactory::randomBytes(3000);
    const QByteArray blFirmware = BundleFactory::randomBytes(1400);
    const QByteArray appPackage = BundleFactory::zip(
        {{QStringLiteral("app.dat"), BundleFactory::randomBytes(64)}, {QStringLiteral("app.bin"), appFirmware}});
    const QByteArray blPackage = BundleFactory::zip(
        {{QStringLiteral("bl.dat"), BundleFactory::randomBytes(48)}, {QStringLiteral("bl.bin"), blFirmware}});
    constexpr std::uint32_t bundleBootloader = 0x01060000;
    const auto entry = [](const char* file, const QByteArray& image, const char* type, std::int64_t version) {
        return "{\"file_name\":\"" + QByteArray(file) + "\",\"sha1_hash\":\"" + BundleFactory::sha1Hex(image).toUtf8()
               + "\",\"fw-type\":" + type + ",\"version\":" + QByteArray::number(version) + "}";
    };
    const QByteArray index = "{\"version\":1,\"content\":{\"version\":\"017\",\"entries\":["
                             + entry("disp_app.zip", appPackage, "232002", 0x02010000) + ","
                             + entry("disp_bl.zip", blPackage, "232001", bundleBootloader) + "]}}";
    const auto bundle = std::make_shared<const quorra::FirmwareBundle>(
        BundleFactory::encrypt(BundleFactory::zip({{QStringLiteral("index.json"), index},
                                                   {QStringLiteral("disp_app.zip"), appPackage},
                                                   {QStringLiteral("disp_bl.zip"), blPackage}}),
                               *s_material));
    struct Case
    {
        const char* name;
        std::uint32_t reported;
        std::vector<QByteArray> written;
    };
    const Case cases[] = {
        {"bootloader reports 0", 0, {}},
        {"older bootloader", bundleBootloader - 1, {blFirmware, appFirmware}},
        {"bootloader at the bundle's version", bundleBootloader, {appFirmware}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto peer = std::make_unique<DisplayPeer>(m_bike, *m_system->getDisplay(), true, c.reported);
        ASSERT_TRUE(waitUntil([&] { return m_system->getDisplay()->isAppConnected(); }));
        // Long enough for the peer to leave its bootloader after a package (it waits for the
        // client to go quiet first), as a display restarts before its next heart-beat.
        QorFWUpdater::Settings settings = this->settings();
        settings.timings.displayReturnWait = std::chrono::seconds(3);
        auto updater = makeUpdater(settings);
        auto caller = std::make_shared<RecordingCaller>();
        ASSERT_TRUE(updater->start(caller, bundle, true, false, false, false, false, false, false));
        if (c.written.empty()) {
            ASSERT_TRUE(caller->waitFor(State::WAITING_DISPLAY_BOOTLOADER));
            ASSERT_TRUE(waitUntil([&] { return peer->bootloaderRequests() >= 3; }));
            EXPECT_TRUE(updater->isRunning());
            updater->requestStop();
            ASSERT_TRUE(waitIdle(*updater, std::chrono::seconds(10)));
            EXPECT_EQ(updater->getResult(DeviceRole::DISPLAY), Result::STOPPED);
            EXPECT_TRUE(peer->firmwares().empty());
            EXPECT_TRUE(updater->getUpdateLog().empty());
            peer.reset();
            m_bike.clear();
            continue;
        }
        ASSERT_TRUE(waitIdle(*updater, std::chrono::seconds(60)));
        EXPECT_EQ(updater->getResult(DeviceRole::DISPLAY), Result::PASSED);
        EXPECT_EQ(errorCodes(*updater), std::vector<QString>{});
        EXPECT_EQ(peer->firmwares(), c.written);
        const auto log = updater->getUpdateLog();
        ASSERT_EQ(log.size(), c.written.size());
        EXPECT_TRUE(std::all_of(log.begin(), log.end(), [](const auto& e) { return e.isSucceeded(); }));
        const auto progress = caller->deviceProgress(DeviceRole::DISPLAY);
        ASSERT_FALSE(progress.empty());
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_DOUBLE_EQ(progress.back(), 1.0);
        if (c.written.size() == 2) {
            const double share = double(blPackage.size()) / double(blPackage.size() + appPackage.size());
            EXPECT_NE(std::find_if(progress.begin(), progress.end(), [&](double p) { return std::abs(p - share) < 1e-9; }),
                      progress.end());
        }
        peer.reset();
        m_bike.clear();
        ASSERT_TRUE(waitUntil([&] { return !m_system->getDisplay()->isConnected(); }));
    }
    connectivity::DeviceManager::setInstance(nullptr);
}

// After a motor application write the torque sensor gets DTC_INHIBIT only when the motor then
// runs a version above 2.2 and the sensor is a TORQUE_SENSOR whose BTC status is not ON.
TEST_F(QorFWUpdaterFlashTest, DtcInhibitFollowsOnlyAboveItsBoundary)
{
    // The sensor's command lock opens with the simulated sensor's access code.
    const QString deployment = m_dir.filePath(QStringLiteral("deployment.properties"));
    {
        QFile f(deployment);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(quorra::torquesensor::TorqueSensor::ACCESS_CODE_SECRET.toUtf8() + "=00000000\n");
    }
    utility::Secrets::setFilePathForTesting(deployment);
    using Item = quorra::torquesensor::TSParametersMS::TSParCmdReq;
    const auto bytes = [](const Item& item, std::int64_t value) {
        const std::int64_t values[] = {value};
        return item.encode(values);
    };
    const auto floatBits = [&](const Item& item, float value) {
        return bytes(item, static_cast<std::int64_t>(std::bit_cast<std::int32_t>(value)));
    };
    const auto packed = [](const char* text) {
        return static_cast<std::uint32_t>(quorra::VersionUtil::constructVersion(
            quorra::ModuleType::MOTOR_G4, quorra::FirmwareType::APP, QString::fromLatin1(text)));
    };
    const std::uint32_t v22 = packed("2.2");
    struct Case
    {
        const char* name;
        std::uint32_t flashed;
        int sensorType;
        bool btcOn;
        bool written;
    };
    const Case cases[] = {
        {"motor at 2.2", v22, 6, false, false},
        {"motor just above 2.2", v22 + 1, 6, false, true},
        {"BTC status ON", v22 + 1, 6, true, false},
        {"TORQUE_SENSOR_1", v22 + 1, 12, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlashablePeer::Options o = motorOptions();
        o.appVersion = packed("2.1");
        o.flashedAppVersion = c.flashed;
        addMotor(o);
        SimulatedTorqueSensor::Options t;
        t.typeCode = c.sensorType;
        t.heartBeatPeriod = std::chrono::milliseconds(100);
        auto& sensor = m_bike.add<SimulatedTorqueSensor>(t);
        sensor.setItem(Item::HARDWARE_REVISION.id(), bytes(Item::HARDWARE_REVISION, 2));
        sensor.setItem(Item::SERIAL_NUMBER.id(), bytes(Item::SERIAL_NUMBER, 1234567));
        sensor.setItem(Item::PRODUCTION_DATE.id(), bytes(Item::PRODUCTION_DATE, 1700000000));
        sensor.setItem(Item::HW_ID_1.id(), {0x41, 0x31, 0x32, 0x33});
        sensor.setItem(Item::HW_ID_2.id(), {0x34, 0x35, 0x32, 0x31});
        // ON: the flag set and the table spanning 6.55 (65500 in ten-thousandths).
        sensor.setItem(Item::DTC_INHIBIT.id(), bytes(Item::DTC_INHIBIT, c.btcOn ? 1 : 0));
        sensor.setItem(Item::DTC_LUT_VALUE_0.id(), floatBits(Item::DTC_LUT_VALUE_0, 0.0f));
        sensor.setItem(Item::DTC_LUT_VALUE_21.id(), floatBits(Item::DTC_LUT_VALUE_21, 6.55f));
        auto& ts = *m_system->getTorqueSensor();
        ASSERT_TRUE(waitUntil([&] { return m_system->getMotor()->isAppConnected() && ts.isAppConnected(); }));
        using BTC = quorra::torquesensor::TorqueSensor::BTCStatus;
        if (c.sensorType == 6) {
            ASSERT_TRUE(waitUntil([&] { return ts.getBtcStatus() == (c.btcOn ? BTC::ON : BTC::OFF); }));
        }
        sensor.clearRequests();
        auto updater = makeUpdater();
        auto caller = std::make_shared<RecordingCaller>();
        ASSERT_TRUE(updater->start(caller, BundleFactory::randomBytes(1500), quorra::ModuleType::MOTOR_G4,
                                   quorra::FirmwareType::APP, c.flashed, false));
        ASSERT_TRUE(waitIdle(*updater, std::chrono::seconds(60)));
        EXPECT_EQ(updater->getResult(DeviceRole::MOTOR), Result::PASSED);
        EXPECT_EQ(errorCodes(*updater), std::vector<QString>{});
        const auto requests = sensor.requests();
        const bool writeSent = std::any_of(requests.begin(), requests.end(), [](const auto& r) {
            return r.code == 0x32 && r.argument == Item::DTC_INHIBIT.id(); // the parameter write
        });
        EXPECT_EQ(writeSent, c.written);
        for (const auto& r : requests) {
            if (r.code == 0x32 && r.argument == Item::DTC_INHIBIT.id()) {
                EXPECT_EQ(r.data[0] | (r.data[1] << 8), 1); // true
            }
        }
        m_peers.clear();
        m_bike.clear();
        ASSERT_TRUE(waitUntil([&] { return !m_system->getMotor()->isConnected() && !ts.isConnected(); }));
    }
}

// After its write the battery has a limited time to be back in its application (the motor is
// brought back first): a battery starting later than that fails its update.
TEST_F(QorFWUpdaterFlashTest, BatteryMustReturnWithinItsLimit)
{
    struct Case
    {
        const char* name;
        std::chrono::milliseconds startDelay;
        Result result;
        std::vector<QString> errors;
    };
    // The limit of the shortened timings is 1.5 s.
    const Case cases[] = {
        {"back within the limit", std::chrono::milliseconds(500), Result::PASSED, {}},
        {"back after the limit", std::chrono::milliseconds(4000), Result::FAILED, {code(E::FLASHING_BATTERY_APP_FAILED)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlashablePeer& motor = addMotor(motorOptions());
        FlashablePeer::Options o;
        o.role = DeviceRole::BATTERY;
        o.type = quorra::ModuleType::VESSA430_S;
        o.typeCode = quorra::ModuleTypes::code(o.type);
        o.appVersion = 0x00010203;
        o.bootloaderVersion = 0x00010000;
        o.flashedAppVersion = 0x00010300;
        o.heartBeatId = quorra::QorCANMessage::CANID::BattHeartbeat;
        o.applicationStartDelay = c.startDelay;
        SimulatedBattery::Options b;
        b.heartBeatPeriod = std::chrono::milliseconds(0);
        auto& sim = m_bike.add<SimulatedBattery>(b);
        const auto go2bl = quorra::battery::parameters::BatteryParam::Go2BL.getId();
        FlashablePeer& battery = addPeer(o, [&sim, go2bl] { return int(sim.requestsFor(go2bl).size()); });
        ASSERT_TRUE(waitUntil(
            [&] { return m_system->getBattery()->isAppConnected() && m_system->getMotor()->isAppConnected(); }));
        const QByteArray image = BundleFactory::randomBytes(2200);
        auto updater = makeUpdater();
        auto caller = std::make_shared<RecordingCaller>();
        ASSERT_TRUE(updater->start(caller, image, o.type, quorra::FirmwareType::APP, 0x00010300, false));
        ASSERT_TRUE(waitIdle(*updater, std::chrono::seconds(60)));
        EXPECT_EQ(updater->getResult(DeviceRole::BATTERY), c.result);
        EXPECT_EQ(errorCodes(*updater), c.errors);
        // The image went over whole either way; the log tells whether the battery came back.
        EXPECT_EQ(battery.application(image.size()), image);
        ASSERT_EQ(updater->getUpdateLog().size(), 1u);
        EXPECT_EQ(updater->getUpdateLog()[0].isSucceeded(), c.result == Result::PASSED);
        EXPECT_TRUE(waitUntil([&] { return motor.mode() == Mode::APP; }));
        m_peers.clear();
        m_bike.clear();
        ASSERT_TRUE(waitUntil([&] { return !m_system->getMotor()->isConnected(); }));
    }
}

} // namespace
} // namespace gantrel::core::process::FWUpdate::test
