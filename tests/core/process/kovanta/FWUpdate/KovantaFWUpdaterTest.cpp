// The Kovanta firmware updater on a simulated bike with compressed timings: the runs of one
// image (state sequences, results, steps, errors, what reaches the component), the bootloader
// catch, the wait for the application, the stops, and the record of a run.
#include "core/process/kovanta/FWUpdate/KovantaUpdaterFixture.h"

#include "connectivity/SerialDevice.h"
#include "core/process/kovanta/FWUpdate/KovantaFWUpdateError.h"
#include "kovanta/Bootloader.h"
#include "kovanta/IntegrationCable.h"
#include "kovanta/KICBootloader.h"
#include "support/kovanta/KicBootloaderPeer.h"
#include "utility/PropertyChangeListener.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace gantrel::core::process;
using namespace gantrel::core::process::FWUpdate;
using namespace gantrel::core::process::FWUpdate::test;
using gantrel::kovanta::DeviceRole;
using gantrel::kovanta::FirmwareVersion;
using gantrel::kovanta::ModuleState;
using gantrel::test::eventually;
using Status = ProcessStep::STEP_STATUS;
using Req = gantrel::kovanta::Bootloader::BL_CmdReq;
using E = KovantaFWUpdateError::E;
using namespace std::chrono_literals;

class KovantaFWUpdaterTest : public ::testing::Test, public KovantaUpdaterFixture
{
protected:
    std::shared_ptr<KovantaRecordingCaller> m_caller = std::make_shared<KovantaRecordingCaller>();

    bool startDriveUnitImage(KovantaFWUpdater& updater, const QByteArray& bytes,
                             KvFirmwareType type = KvFirmwareType::APPLICATION)
    {
        return updater.start(m_caller, bytes, KvDeviceType::DRIVE_UNIT_B, type, ImageVersion);
    }
};

constexpr std::array<KvState, 6> kDriveUnitFlashed{
    KvState::START,    KvState::WAITING_DRIVE_UNIT_BOOTLOADER, KvState::FLASHING_DRIVE_UNIT_FIRMWARE,
    KvState::FINISHED, KvState::FINISHED_SUCCESSFULLY,         KvState::IDLE};

class ChangeCounter : public gantrel::utility::PropertyChangeListener
{
public:
    void propertyChange(const gantrel::utility::PropertyChangeEvent&) override { ++count; }
    std::atomic<int> count{0};
};

std::vector<KvState> states(std::initializer_list<KvState> list)
{
    return list;
}

TEST_F(KovantaFWUpdaterTest, ADriveUnitImageFromAFileIsWrittenIntoTheDriveUnitOnly)
{
    auto du = addDriveUnit();
    ASSERT_TRUE(driveUnitIs(ModuleState::APP_CONNECTED));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("du.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(image);
    file.close();
    auto updater = makeUpdater();

    ASSERT_TRUE(updater->start(m_caller, std::filesystem::path(path.toStdString()), KvDeviceType::DRIVE_UNIT_B,
                               KvFirmwareType::APPLICATION, ImageVersion));
    ASSERT_TRUE(waitIdle(*updater));

    EXPECT_EQ(m_caller->states(), std::vector<KvState>(kDriveUnitFlashed.begin(), kDriveUnitFlashed.end()));
    EXPECT_EQ(written(du.bootloader, image.size()), image);
    EXPECT_TRUE(updater->getAllErrors().empty());
    const auto results = updater->getResults();
    for (const DeviceRole role : {DeviceRole::VCU, DeviceRole::BATTERY, DeviceRole::TS, DeviceRole::CONNECTOR_BRACKET,
                                  DeviceRole::INTEGRATION_CABLE})
        EXPECT_EQ(results.at(role), KvResult::SKIPPED) << gantrel::kovanta::toString(role).toStdString();
    EXPECT_EQ(results.at(DeviceRole::DRIVE_UNIT), KvResult::PASSED);
    for (const std::int32_t step : {1, 2, 3, 5, 6, 7})
        EXPECT_EQ(stepStatus(*updater, step), Status::SKIPPED) << step;
    EXPECT_EQ(stepStatus(*updater, KovantaFWUpdater::STEP_FLASHING_DRIVE_UNIT), Status::PASSED);

    // The attempt is in the report, with the versions before and after.
    const auto logs = updater->getLastReport().updateLogs;
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].deviceRole, DeviceRole::DRIVE_UNIT);
    EXPECT_EQ(logs[0].firmwareType, KvFirmwareType::APPLICATION);
    EXPECT_EQ(logs[0].fromVersion, FirmwareVersion(RunningVersion));
    EXPECT_EQ(logs[0].toVersion, FirmwareVersion(ImageVersion));
    EXPECT_EQ(system->getDriveUnit()->getFirmwareVersion(),
              FirmwareVersion(SimulatedKovantaComponent::Flashing().flashedVersion));

    // Progress reached the window capped at 1.0, ending with 1.0 and a success.
    const auto progress = m_caller->progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_LE(*std::max_element(progress.begin(), progress.end()), 1.0);
    EXPECT_EQ(progress.back(), 1.0);
    ASSERT_FALSE(m_caller->results().empty());
    EXPECT_TRUE(m_caller->results().back());
    // In order: the bootloader client's progress, one block ahead for the three blocks (2/3, 1,
    // 1), then the full bar the updater gives every success, then the success.
    using Ev = DeviceEvent;
    EXPECT_EQ(m_caller->events(), (std::vector<Ev>{Ev::progress(2.0 / 3.0), Ev::progress(1.0), Ev::progress(1.0),
                                                   Ev::progress(1.0), Ev::result(true)}));
    // The window is not held after its run.
    EXPECT_EQ(updater->getCaller(), nullptr);
}

// Runs that write nothing: a type of a role without a component step, and a bootloader image.
TEST_F(KovantaFWUpdaterTest, RunsThatWriteNothingSendNothing)
{
    const struct
    {
        const char* name;
        KvDeviceType type;
        KvFirmwareType firmware;
        KvResult driveUnit;
    } cases[] = {
        {"remote type", KvDeviceType::REMOTE_A, KvFirmwareType::APPLICATION, KvResult::SKIPPED},
        {"bootloader image", KvDeviceType::DRIVE_UNIT_B, KvFirmwareType::BOOTLOADER, KvResult::SKIPPED},
    };
    auto du = addDriveUnit();
    ASSERT_TRUE(driveUnitIs(ModuleState::APP_CONNECTED));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto caller = std::make_shared<KovantaRecordingCaller>();
        auto updater = makeUpdater();
        ASSERT_TRUE(updater->start(caller, image, c.type, c.firmware, ImageVersion));
        ASSERT_TRUE(waitIdle(*updater));
        EXPECT_EQ(caller->states(),
                  states({KvState::START, KvState::FINISHED, KvState::FINISHED_SUCCESSFULLY, KvState::IDLE}));
        EXPECT_TRUE(updater->getAllErrors().empty());
        EXPECT_EQ(updater->getResult(DeviceRole::DRIVE_UNIT), c.driveUnit);
        EXPECT_EQ(du.component.requestCount(Go2BlId), 0u);
        EXPECT_TRUE(du.bootloader.commands().empty());
        EXPECT_TRUE(updater->getLastReport().updateLogs.empty());
    }
}

// An empty image, which is also what an unreadable file gives, is refused before the component
// is restarted or sent anything.
TEST_F(KovantaFWUpdaterTest, AnEmptyOrUnreadableImageIsRefusedBeforeTheComponentIsTouched)
{
    auto du = addDriveUnit();
    ASSERT_TRUE(driveUnitIs(ModuleState::APP_CONNECTED));
    QTemporaryDir dir;
    const struct
    {
        const char* name;
        std::function<bool(KovantaFWUpdater&, const std::shared_ptr<KovantaRecordingCaller>&)> start;
    } cases[] = {
        {"empty image",
         [](KovantaFWUpdater& u, const auto& caller) {
             return u.start(caller, QByteArray(), KvDeviceType::DRIVE_UNIT_B, KvFirmwareType::APPLICATION, ImageVersion);
         }},
        {"unreadable file",
         [&dir](KovantaFWUpdater& u, const auto& caller) {
             return u.start(caller, std::filesystem::path(dir.filePath(QStringLiteral("absent.bin")).toStdString()),
                            KvDeviceType::DRIVE_UNIT_B, KvFirmwareType::APPLICATION, ImageVersion);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto caller = std::make_shared<KovantaRecordingCaller>();
        auto updater = makeUpdater();
        ASSERT_TRUE(c.start(*updater, caller));
        ASSERT_TRUE(waitIdle(*updater));
        EXPECT_EQ(caller->states(), states({KvState::START, KvState::FINISHED_WITH_ERROR, KvState::IDLE}));
        EXPECT_EQ(errorNumbers(*updater), std::vector<int>{2}) << "BUNDLE_HAS_CORRUPTED_ENTRIES";
        EXPECT_EQ(updater->getResult(DeviceRole::DRIVE_UNIT), KvResult::STOPPED);
        EXPECT_EQ(stepStatus(*updater, KovantaFWUpdater::STEP_FLASHING_DRIVE_UNIT), Status::FAILED);
        EXPECT_EQ(du.component.requestCount(Go2BlId), 0u);
        EXPECT_TRUE(du.bootloader.commands().empty());
        EXPECT_FALSE(du.component.inBootloader());
    }
}

TEST_F(KovantaFWUpdaterTest, AFailedWriteEndsWithAnErrorAndTheComponentIsSentBackToItsApplication)
{
    auto du = addDriveUnit();
    du.bootloader.setTestResult(4); // BAD_SIGNATURE: the write fails, the bootloader keeps running
    ASSERT_TRUE(driveUnitIs(ModuleState::APP_CONNECTED));
    auto updater = makeUpdater();

    ASSERT_TRUE(startDriveUnitImage(*updater, image));
    ASSERT_TRUE(waitIdle(*updater));

    EXPECT_EQ(m_caller->states(),
              states({KvState::START, KvState::WAITING_DRIVE_UNIT_BOOTLOADER, KvState::FLASHING_DRIVE_UNIT_FIRMWARE,
                      KvState::FINISHED_WITH_ERROR, KvState::IDLE}));
    EXPECT_EQ(errorNumbers(*updater), std::vector<int>{24}) << "FLASHING_DRIVE_UNIT_APP_FAILED";
    EXPECT_EQ(updater->getResult(DeviceRole::DRIVE_UNIT), KvResult::STOPPED);
    EXPECT_EQ(updater->getLastReport().updateLogs.size(), 1u) << "a failed attempt is recorded as well";
    ASSERT_EQ(updater->getLastReport().errors.size(), 1u);
    EXPECT_EQ(updater->getLastReport().errors[0].getErrorNumber(), 24);
    ASSERT_FALSE(m_caller->results().empty());
    EXPECT_FALSE(m_caller->results().back());
    // Left in its bootloader, the component is asked to boot its application.
    EXPECT_TRUE(eventually([&] { return du.bootloader.booted(); }));
    EXPECT_TRUE(driveUnitIs(ModuleState::APP_CONNECTED));
}

// A write that fails after the bootloader has started the old application again: the component
// is back in its application during the waits, but the attempt still failed.
TEST_F(KovantaFWUpdaterTest, AFailedWriteFailsEvenWhenTheApplicationComesBack)
{
    auto du = addDriveUnit();
    du.bootloader.setRefuseBlockStartsAlways(true); // every block start NO_WRITE: block 0 fails, boot follows
    ASSERT_TRUE(driveUnitIs(ModuleState::APP_CONNECTED));
    auto updater = makeUpdater();

    ASSERT_TRUE(startDriveUnitImage(*updater, image));
    ASSERT_TRUE(waitIdle(*updater));

    // The failed write ended with the application started, within the updater's waits.
    EXPECT_EQ(du.bootloader.completeBlocks(), 0);
    EXPECT_TRUE(du.bootloader.booted());
    EXPECT_FALSE(du.component.inBootloader());
    EXPECT_TRUE(driveUnitIs(ModuleState::APP_CONNECTED));
    EXPECT_EQ(system->getDriveUnit()->getFirmwareVersion(), FirmwareVersion(RunningVersion)) << "the old application";
    // The verdict is the write's.
    EXPECT_EQ(errorNumbers(*updater), std::vector<int>{24}) << "FLASHING_DRIVE_UNIT_APP_FAILED";
    EXPECT_EQ(updater->getResult(DeviceRole::DRIVE_UNIT), KvResult::STOPPED);
    EXPECT_EQ(stepStatus(*updater, KovantaFWUpdater::STEP_FLASHING_DRIVE_UNIT), Status::FAILED);
    EXPECT_EQ(m_caller->states(),
              states({KvState::START, KvState::WAITING_DRIVE_UNIT_BOOTLOADER, KvState::FLASHING_DRIVE_UNIT_FIRMWARE,
                      KvState::FINISHED_WITH_ERROR, KvState::IDLE}));
    EXPECT_EQ(m_caller->results(), std::vector<bool>{false});
    EXPECT_EQ(updater->getLastReport().updateLogs.size(), 1u);
}

// The integration cable is written over its serial bootloader (an AN3155 emulator on a pty
// pair), which ends the write itself before the module layer ends it again: the window sees
// each of the two successes right after a full bar.
TEST_F(KovantaFWUpdaterTest, AnIntegrationCableWriteEndsEachSuccessAfterAFullBar)
{
    gantrel::test::kovanta::KicBootloaderPeer peer(
        QStringLiteral(GANTREL_TEST_SOURCE_DIR "/support/kovanta/kic_bootloader.py"));
    ASSERT_TRUE(peer.ok()) << peer.why().toStdString();
    // The cable's application on the bus, silent until its bootloader has started it.
    SimulatedKovantaComponent::Options o;
    o.role = DeviceRole::INTEGRATION_CABLE;
    o.deviceType = KvDeviceType::INTEGRATION_CABLE_A;
    o.firmwareVersion = RunningVersion;
    o.heartBeatPeriod = 20ms;
    o.challengePeriod = 0ms;
    o.heartBeating = false;
    auto& application = bike->add<SimulatedKovantaComponent>(o);
    auto& kic = dynamic_cast<gantrel::kovanta::KICBootloader&>(system->getIntegrationCable()->getBootloader());
    gantrel::kovanta::KICBootloader::Timings kicTimings;
    kicTimings.answerWait = 1000ms;
    kic.setTimings(kicTimings);
    using gantrel::connectivity::SerialDevice;
    auto device = std::make_shared<SerialDevice>(peer.toolEnd(), "KIC",
                                                 gantrel::connectivity::USBDeviceType::KIC1_BOOTLOADER,
                                                 SerialDevice::Timings{0ms, 0ms, 0, 2ms});
    ASSERT_TRUE(device->isConnected());
    kic.setSerialDevice(device);
    struct Unbind
    {
        gantrel::kovanta::KICBootloader& kic;
        ~Unbind() { kic.setSerialDevice(nullptr); }
    } unbind{kic};
    ASSERT_TRUE(kic.waitUntilBound(20s));
    ASSERT_TRUE(kic.isConnected());

    // The application is started by the test once GO went out: the last wait leaves it time.
    auto timings = fastTimings();
    timings.applicationReturnLastWait = 20s;
    auto updater = makeUpdater(timings);
    const QByteArray cableImage = image.left(600); // blocks of 256, 256 and 88 bytes
    ASSERT_TRUE(updater->start(m_caller, cableImage, KvDeviceType::INTEGRATION_CABLE_A, KvFirmwareType::APPLICATION,
                               ImageVersion));
    ASSERT_TRUE(eventually(
        [&] {
            const auto received = peer.received();
            return std::find(received.begin(), received.end(), QByteArray::fromHex("21de")) != received.end();
        },
        20s))
        << "no GO";
    application.setHeartBeating(true);
    ASSERT_TRUE(waitIdle(*updater));

    EXPECT_EQ(updater->getResult(DeviceRole::INTEGRATION_CABLE), KvResult::PASSED);
    EXPECT_TRUE(updater->getAllErrors().empty());
    EXPECT_EQ(peer.dump(gantrel::kovanta::KICBootloader::ImageAddress, static_cast<int>(cableImage.size())), cableImage);
    // The client's progress after each block and its own 1.0, then per success the updater's
    // full bar and the success: the client's end, then the module layer's.
    using Ev = DeviceEvent;
    EXPECT_EQ(m_caller->events(), (std::vector<Ev>{Ev::progress(256.0 / 600.0), Ev::progress(512.0 / 600.0),
                                                   Ev::progress(1.0), Ev::progress(1.0), Ev::progress(1.0),
                                                   Ev::result(true), Ev::progress(1.0), Ev::result(true)}));
}

// A component already in its bootloader is written only after two heart-beats in a row have
// reported bootloader mode within the catch.
TEST_F(KovantaFWUpdaterTest, TwoBootloaderHeartBeatsInARowAreNeededBeforeTheWrite)
{
    auto du = addDriveUnit({}, driveUnitOptions(SimulatedKovantaComponent::BootloaderFlags));
    ASSERT_TRUE(driveUnitIs(ModuleState::BL_CONNECTED));
    du.component.setHeartBeating(false); // from here heart-beats one by one
    ASSERT_TRUE(system->getDriveUnit()->waitUntilQuiet());
    auto updater = makeUpdater();

    ASSERT_TRUE(startDriveUnitImage(*updater, image));
    // The catch listens once it sends its identify requests.
    ASSERT_TRUE(eventually([&] { return du.bootloader.count(Req::Identify) > 0; }));
    du.component.sendHeartBeat();
    // Two more passes of identify requests without a second heart-beat: still waiting.
    const int identifies = du.bootloader.count(Req::Identify);
    ASSERT_TRUE(eventually([&] { return du.bootloader.count(Req::Identify) >= identifies + 12; }));
    EXPECT_FALSE(m_caller->saw(KvState::FLASHING_DRIVE_UNIT_FIRMWARE));
    EXPECT_EQ(du.bootloader.count(Req::Cancel), 0) << "nothing written yet";
    du.component.sendHeartBeat();
    EXPECT_TRUE(m_caller->waitFor(KvState::FLASHING_DRIVE_UNIT_FIRMWARE));
    du.component.setHeartBeating(true);
    ASSERT_TRUE(waitIdle(*updater));
    EXPECT_EQ(updater->getResult(DeviceRole::DRIVE_UNIT), KvResult::PASSED);
    EXPECT_EQ(written(du.bootloader, image.size()), image);
    const auto logs = updater->getLastReport().updateLogs;
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_FALSE(logs[0].fromVersion.has_value()) << "no application ran before";
}

// The application is waited for during four heart-beat waits and one last, longer wait.
TEST_F(KovantaFWUpdaterTest, TheApplicationMustBeBackWithinTheFiveWaits)
{
    // Compressed: four waits of 100 ms, then 600 ms (1000 ms in all, as 10800 ms are in the field).
    const struct
    {
        const char* name;
        std::chrono::milliseconds startDelay;
        KvResult result;
        std::vector<int> errors;
        KvState end;
    } cases[] = {
        {"at once", 0ms, KvResult::PASSED, {}, KvState::FINISHED_SUCCESSFULLY},
        {"during the last wait", 550ms, KvResult::PASSED, {}, KvState::FINISHED_SUCCESSFULLY},
        {"after all waits", 2500ms, KvResult::STOPPED, {24}, KvState::FINISHED_WITH_ERROR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedKovantaComponent::Flashing flashing;
        flashing.applicationStartDelay = c.startDelay;
        auto du = addDriveUnit(flashing);
        ASSERT_TRUE(driveUnitIs(ModuleState::APP_CONNECTED));
        auto caller = std::make_shared<KovantaRecordingCaller>();
        auto updater = makeUpdater();
        ASSERT_TRUE(updater->start(caller, image, KvDeviceType::DRIVE_UNIT_B, KvFirmwareType::APPLICATION, ImageVersion));
        ASSERT_TRUE(waitIdle(*updater));
        EXPECT_EQ(updater->getResult(DeviceRole::DRIVE_UNIT), c.result);
        EXPECT_EQ(errorNumbers(*updater), c.errors);
        EXPECT_TRUE(caller->saw(c.end));
        EXPECT_FALSE(caller->saw(c.result == KvResult::PASSED ? KvState::FINISHED_WITH_ERROR : KvState::FINISHED));
        EXPECT_EQ(updater->getLastReport().updateLogs.size(), 1u);
        EXPECT_EQ(written(du.bootloader, image.size()), image);
        bike->clear();
    }
}

// A component that never answers: two heart-beat waits and a whole catch, then a warning.
TEST_F(KovantaFWUpdaterTest, AnAbsentComponentIsSkippedWithAWarning)
{
    auto updater = makeUpdater();
    ASSERT_TRUE(startDriveUnitImage(*updater, image));
    ASSERT_TRUE(waitIdle(*updater));
    EXPECT_EQ(m_caller->states(),
              states({KvState::START, KvState::FINISHED, KvState::FINISHED_SUCCESSFULLY, KvState::IDLE}));
    EXPECT_EQ(errorNumbers(*updater), std::vector<int>{21}) << "DRIVE_UNIT_NOT_DETECTED";
    EXPECT_EQ(updater->getAllErrors()[0].getLevel(), ProcessError::ErrorLevel::WARNING);
    EXPECT_EQ(updater->getResult(DeviceRole::DRIVE_UNIT), KvResult::SKIPPED);
    EXPECT_EQ(stepStatus(*updater, KovantaFWUpdater::STEP_FLASHING_DRIVE_UNIT), Status::PASSED);
}

// A component silent through both heart-beat waits that answers in its bootloader is found by
// the catch of the presence check, and then written.
TEST_F(KovantaFWUpdaterTest, AComponentFoundOnlyByThePresenceCatchIsWritten)
{
    auto options = driveUnitOptions();
    options.heartBeating = false;
    auto du = addDriveUnit({}, options);
    // Only a catch sends identify requests; the first one wakes the component in its bootloader.
    std::jthread waker([&](std::stop_token stop) {
        while (!stop.stop_requested() && du.bootloader.count(Req::Identify) == 0)
            std::this_thread::sleep_for(2ms);
        du.component.enterBootloader();
        du.component.setHeartBeating(true);
    });
    auto updater = makeUpdater();
    ASSERT_TRUE(startDriveUnitImage(*updater, image));
    ASSERT_TRUE(waitIdle(*updater));
    waker.request_stop();
    waker.join();
    EXPECT_EQ(m_caller->states(), std::vector<KvState>(kDriveUnitFlashed.begin(), kDriveUnitFlashed.end()));
    EXPECT_EQ(updater->getResult(DeviceRole::DRIVE_UNIT), KvResult::PASSED);
    EXPECT_EQ(written(du.bootloader, image.size()), image);
    EXPECT_TRUE(updater->getAllErrors().empty());
}

// ---- stops ----------------------------------------------------------------------------------

// Before the catch, while the step waits for the component: the catch gives up at once.
TEST_F(KovantaFWUpdaterTest, AStopBeforeTheCatchFailsTheStep)
{
    auto options = driveUnitOptions();
    options.heartBeating = false;
    auto du = addDriveUnit({}, options);
    auto timings = fastTimings();
    timings.heartBeatWait = 5s; // ended by the first heart-beat
    auto updater = makeUpdater(timings);
    std::atomic<bool> entered{false};
    updater->onFlashModule = [&] { entered = true; };

    ASSERT_TRUE(startDriveUnitImage(*updater, image));
    ASSERT_TRUE(eventually([&] { return entered.load(); }));
    updater->requestStop();
    EXPECT_FALSE(updater->isCatchingBootloader());
    du.component.setHeartBeating(true);
    ASSERT_TRUE(waitIdle(*updater));

    EXPECT_EQ(m_caller->states(), states({KvState::START, KvState::WAITING_DRIVE_UNIT_BOOTLOADER,
                                          KvState::FINISHED_WITH_ERROR, KvState::IDLE}));
    EXPECT_EQ(errorNumbers(*updater), std::vector<int>{23}) << "DRIVE_UNIT_BOOTLOADER_NOT_ACTIVATED";
    // The reason reaches the on-screen console as an error line, not only standard output.
    EXPECT_TRUE(environment.console().lines().contains(
        QStringLiteral("E Error 311023: The drive unit bootloader could not be activated")))
        << environment.console().lines().join('\n').toStdString();
    EXPECT_EQ(updater->getResult(DeviceRole::DRIVE_UNIT), KvResult::STOPPED);
    EXPECT_EQ(du.component.requestCount(Go2BlId), 0u);
    EXPECT_TRUE(updater->isStopRequested()) << "kept until the next start";
}

// During the catch: the process is stopped at once.
TEST_F(KovantaFWUpdaterTest, AStopDuringTheCatchEndsTheRunAsExitedByUser)
{
    SimulatedKovantaComponent::Flashing neverEnters;
    neverEnters.entersBootloader = false;
    auto du = addDriveUnit(neverEnters);
    ASSERT_TRUE(driveUnitIs(ModuleState::APP_CONNECTED));
    auto timings = fastTimings();
    timings.bootloaderCatchLimit = 60s;
    auto updater = makeUpdater(timings);

    ASSERT_TRUE(startDriveUnitImage(*updater, image));
    ASSERT_TRUE(eventually([&] { return updater->isCatchingBootloader() && du.component.requestCount(Go2BlId) > 0; }));
    updater->requestStop();
    ASSERT_TRUE(waitIdle(*updater, 10s)) << "the catch does not sit out its limit";

    EXPECT_EQ(m_caller->states(),
              states({KvState::START, KvState::WAITING_DRIVE_UNIT_BOOTLOADER, KvState::EXITED_BY_USER, KvState::IDLE}));
    const auto numbers = errorNumbers(*updater);
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 0), numbers.end()) << "Stopped by user";
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 23), numbers.end()) << "DRIVE_UNIT_BOOTLOADER_NOT_ACTIVATED";
    EXPECT_EQ(updater->getResult(DeviceRole::DRIVE_UNIT), KvResult::STOPPED);
    EXPECT_FALSE(updater->isCatchingBootloader());
    EXPECT_EQ(du.bootloader.count(Req::Cancel), 0) << "nothing written";
}

// A stop that comes right after the restart request, while the component is still on its way
// into its bootloader: the end of the run waits for the switch to show and sends it back.
TEST_F(KovantaFWUpdaterTest, AComponentOnItsWayIntoItsBootloaderWhenStoppedIsSentBack)
{
    SimulatedKovantaComponent::Flashing slowReboot;
    slowReboot.bootloaderStartDelay = 150ms;
    auto du = addDriveUnit(slowReboot);
    ASSERT_TRUE(driveUnitIs(ModuleState::APP_CONNECTED));
    auto timings = fastTimings();
    timings.bootloaderCatchLimit = 60s;
    timings.heartBeatWait = 300ms;
    auto updater = makeUpdater(timings);

    ASSERT_TRUE(startDriveUnitImage(*updater, image));
    ASSERT_TRUE(eventually([&] { return du.component.requestCount(Go2BlId) > 0; }));
    updater->requestStop();
    ASSERT_TRUE(waitIdle(*updater));

    EXPECT_TRUE(m_caller->saw(KvState::EXITED_BY_USER));
    EXPECT_TRUE(eventually([&] { return du.bootloader.booted() && !du.component.inBootloader(); }));
    EXPECT_TRUE(driveUnitIs(ModuleState::APP_CONNECTED));
}

// After the catch, during the write: the write and the wait for the application go on.
TEST_F(KovantaFWUpdaterTest, AStopDuringTheWriteLetsTheWriteFinish)
{
    auto du = addDriveUnit();
    ASSERT_TRUE(driveUnitIs(ModuleState::APP_CONNECTED));
    auto updater = makeUpdater();
    m_caller->onState = [&](KvState state) {
        if (state == KvState::FLASHING_DRIVE_UNIT_FIRMWARE)
            updater->requestStop();
    };

    ASSERT_TRUE(startDriveUnitImage(*updater, image));
    ASSERT_TRUE(waitIdle(*updater));
    m_caller->onState = nullptr;

    EXPECT_EQ(m_caller->states(), std::vector<KvState>(kDriveUnitFlashed.begin(), kDriveUnitFlashed.end()));
    EXPECT_EQ(updater->getResult(DeviceRole::DRIVE_UNIT), KvResult::PASSED);
    EXPECT_EQ(written(du.bootloader, image.size()), image);
    EXPECT_TRUE(updater->getAllErrors().empty());
}

TEST_F(KovantaFWUpdaterTest, AStopWhileIdleOnlyMarksTheRequestUntilTheNextStart)
{
    auto updater = makeUpdater();
    updater->requestStop();
    EXPECT_TRUE(updater->isStopRequested());
    EXPECT_FALSE(updater->isRunning());
    EXPECT_EQ(updater->getState(), KvState::IDLE);
    EXPECT_TRUE(updater->getAllErrors().empty());
    ASSERT_TRUE(updater->start(m_caller, image, KvDeviceType::REMOTE_A, KvFirmwareType::APPLICATION, ImageVersion));
    ASSERT_TRUE(waitIdle(*updater));
    EXPECT_FALSE(updater->isStopRequested());
    EXPECT_TRUE(m_caller->saw(KvState::FINISHED_SUCCESSFULLY));
}

// ---- starts, states and errors ---------------------------------------------------------------

TEST_F(KovantaFWUpdaterTest, ASecondStartDuringARunChangesNothing)
{
    SimulatedKovantaComponent::Flashing neverEnters;
    neverEnters.entersBootloader = false;
    addDriveUnit(neverEnters);
    ASSERT_TRUE(driveUnitIs(ModuleState::APP_CONNECTED));
    auto timings = fastTimings();
    timings.bootloaderCatchLimit = 60s;
    auto updater = makeUpdater(timings);
    ASSERT_TRUE(startDriveUnitImage(*updater, image));
    ASSERT_TRUE(eventually([&] { return updater->isCatchingBootloader(); }));
    const auto bundle = updater->getFirmwareBundle();

    auto other = std::make_shared<KovantaRecordingCaller>();
    EXPECT_FALSE(updater->start(other, QByteArray("other"), KvDeviceType::VCU_B, KvFirmwareType::APPLICATION, 1));
    EXPECT_EQ(updater->getCaller(), m_caller);
    EXPECT_EQ(updater->getFirmwareBundle(), bundle);
    EXPECT_EQ(updater->getSelectedDeviceTypes(), std::vector<KvDeviceType>{KvDeviceType::DRIVE_UNIT_B});
    EXPECT_EQ(updater->getResult(DeviceRole::DRIVE_UNIT), KvResult::ONGOING);
    EXPECT_EQ(updater->getResult(DeviceRole::VCU), KvResult::SKIPPED);

    updater->requestStop();
    ASSERT_TRUE(waitIdle(*updater));
    EXPECT_TRUE(other->states().empty());
}

TEST_F(KovantaFWUpdaterTest, SettingTheCurrentStateAgainNotifiesNobody)
{
    auto updater = makeUpdater();
    auto changes = std::make_shared<ChangeCounter>();
    updater->addPropertyChangeListener(changes);
    bool again = false;
    m_caller->onState = [&](KvState state) {
        if (state == KvState::START && !again) {
            again = true;
            const int before = changes->count.load();
            updater->setState(KvState::START);
            EXPECT_EQ(changes->count.load(), before) << "no \"changed\" for the same state";
        }
    };
    ASSERT_TRUE(updater->start(m_caller, image, KvDeviceType::REMOTE_A, KvFirmwareType::APPLICATION, ImageVersion));
    ASSERT_TRUE(waitIdle(*updater));
    m_caller->onState = nullptr;
    updater->removePropertyChangeListener(changes.get());
    EXPECT_TRUE(again);
    EXPECT_EQ(m_caller->states(),
              states({KvState::START, KvState::FINISHED, KvState::FINISHED_SUCCESSFULLY, KvState::IDLE}));
}

TEST_F(KovantaFWUpdaterTest, AnErrorReportedTwiceInARunIsStoredOnce)
{
    auto updater = makeUpdater();
    updater->reportUniqueError(E::VCU_NOT_DETECTED);
    updater->reportUniqueError(E::VCU_NOT_DETECTED);
    updater->reportUniqueError(E::TS_NOT_DETECTED);
    EXPECT_EQ(errorNumbers(*updater), (std::vector<int>{11, 31}));
}

TEST(KovantaFWUpdaterStateTest, StatesOfAKindAndAComponent)
{
    using Kind = KovantaFWUpdater::StateType;
    const struct
    {
        Kind kind;
        DeviceRole role;
        std::optional<KvState> state;
    } cases[] = {
        {Kind::WAITING_MODULE_BOOTLOADER, DeviceRole::VCU, KvState::WAITING_VCU_BOOTLOADER},
        {Kind::FLASHING_MODULE_FIRMWARE, DeviceRole::TS, KvState::FLASHING_TS_FIRMWARE},
        {Kind::WAITING_MODULE_BOOTLOADER, DeviceRole::INTEGRATION_CABLE, KvState::WAITING_INTEGRATION_CABLE_BOOTLOADER},
        {Kind::FLASHING_MODULE_FIRMWARE, DeviceRole::CONNECTOR_BRACKET, KvState::FLASHING_CONNECTOR_BRACKET_FIRMWARE},
        {Kind::FLASHING_MODULE_FIRMWARE, DeviceRole::BATTERY, KvState::FLASHING_BATTERY_FIRMWARE},
        {Kind::WAITING_MODULE_BOOTLOADER, DeviceRole::REMOTE, std::nullopt},
        {Kind::FLASHING_MODULE_FIRMWARE, DeviceRole::RANGE_EXTENDER, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KovantaFWUpdater::generateState(c.kind, c.role), c.state)
            << gantrel::kovanta::toString(c.role).toStdString();
    EXPECT_EQ(KovantaFWUpdater::toString(KvState::EXITED_BY_USER), QStringLiteral("EXITED_BY_USER"));
    EXPECT_EQ(static_cast<int>(KvState::EXITED_BY_USER), 17);
}

} // namespace
