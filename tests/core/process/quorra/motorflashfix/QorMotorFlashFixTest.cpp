// The motor flash fix run on the simulated bike with shortened waits: the procedure's paths as a
// table of scenarios, the fix firmware end to end, a foreign updater run and the backup rule.
#include "core/process/quorra/motorflashfix/FlashFixBikeFixture.h"
#include "support/quorra/SentRequests.h"
#include "support/utility/ScratchDisk.h"

#include <QDir>

#include <atomic>

namespace gantrel::core::process::motorflashfix {
namespace {

using namespace test;
using FWUpdate::test::FlashablePeer;
using gantrel::test::quorra::SimulatedMotor;
using quorra::motor::FlashState;
using quorra::motor::parameters::MotorParameter;
using quorra::parameters::Parameters;
using quorra::parameters::Value;
using quorra::parameters::Writer;
using E = QorMotorFlashFixError::E;
using State = QorMotorFlashFix::State;
using std::chrono::milliseconds;

class QorMotorFlashFixTest : public FlashFixBikeFixture
{
};

Parameters recoveredSet(bool serial, bool speeds)
{
    Writer w;
    if (serial)
        w.add(MotorParameter::SERIAL_NUMBER, Value{kSerial});
    if (speeds) {
        w.add(MotorParameter::BIKE_MAX_SPEED_OEM, Value{45.0});
        w.add(MotorParameter::BIKE_MAX_SPEED, Value{45.0});
    }
    return Parameters(std::move(w));
}

struct Scenario
{
    const char* name;
    BikeSetup bike;
    Consent consent = Consent::NONE;
    // The factory database's answer (none: it cannot be read).
    std::optional<Parameters> recovery = {};
    // A speed pair saved by an earlier run under the motor's identifier.
    std::optional<std::pair<double, double>> saved = {};

    FlashState finalState = FlashState::NA;
    std::vector<E> errors = {};
    QString identifier = kDU;
    bool declined = false;
    // Final snapshot: OEM and user speed, OEM and user wheel.
    std::pair<double, double> speeds{25.0, 25.0};
    std::pair<std::int32_t, std::int32_t> wheels{2300, 2300};
    // The speed pairs in the store after the run, by identifier (none: not saved).
    std::vector<std::pair<QString, std::optional<std::pair<double, double>>>> store = {};
    bool reportSent = true;
    bool recoveryAsked = false;
    // A recovery that wrote something lasts at least its minimum.
    bool recoveryTakesMinimum = false;
    // The classification of an NA motor: the first write of the run, and its state.
    std::optional<FlashState> stateWrittenFirst = {};
    // A healthy motor skips the further-update check; every other run finds the fixture's
    // bundle newer than the motor and the sensor.
    bool healthy = false;
};

TEST_F(QorMotorFlashFixTest, ScenariosEndWithTheirFlashStateReportAndStore)
{
    const std::uint32_t forbidden = motorVersion("1.7");
    using HW = BikeSetup::HardwareId;
    const std::vector<Scenario> scenarios = {
        {.name = "healthy, never reported: classified state kept, 25.0 speeds not saved",
         .bike = {},
         .finalState = FlashState::INTACT,
         .store = {{kDU, std::nullopt}},
         .healthy = true},
        {.name = "state NA with custom speeds: INTACT written, speeds saved",
         .bike = {.flashState = FlashState::NA, .maxSpeedOEM = 32.0, .maxSpeed = 28.0},
         .finalState = FlashState::INTACT,
         .speeds = {32.0, 28.0},
         .store = {{kDU, std::pair{32.0, 28.0}}},
         .stateWrittenFirst = FlashState::INTACT,
         .healthy = true},
        {.name = "state NA, user speed 0: disabled, then re-enabled at the OEM speed",
         .bike = {.flashState = FlashState::NA, .maxSpeedOEM = 32.0, .maxSpeed = 0.0},
         .finalState = FlashState::INTACT,
         .speeds = {32.0, 32.0},
         .store = {{kDU, std::pair{32.0, 0.0}}}},
        {.name = "hardware id learnt during the run: speeds saved under the sensor's identifier",
         .bike = {.maxSpeedOEM = 32.0, .maxSpeed = 28.0, .hardwareId = HW::DURING},
         .finalState = FlashState::INTACT,
         .identifier = kTS,
         .speeds = {32.0, 28.0},
         .store = {{kDU, std::nullopt}, {kTS, std::pair{32.0, 28.0}}},
         .healthy = true},
        {.name = "forbidden firmware, consent refused: disabled and reported",
         .bike = {.fwVersion = forbidden, .maxSpeedOEM = 30.0, .maxSpeed = 30.0},
         .consent = Consent::NO,
         .finalState = FlashState::INTACT_DISABLED,
         .errors = {E::USER_DECLINED_FIX},
         .declined = true,
         .speeds = {0.0, 0.0},
         .store = {{kDU, std::pair{30.0, 30.0}}}},
        {.name = "erased, NA, OEM wheel 2000 on forbidden firmware: ERASED, then disabled",
         .bike = {.fwVersion = forbidden,
                  .serial = kErased,
                  .flashState = FlashState::NA,
                  .maxSpeedOEM = 30.0,
                  .maxSpeed = 30.0,
                  .wheelOEM = 2000,
                  .wheel = 2000},
         .consent = Consent::NO,
         .finalState = FlashState::ERASED_DISABLED,
         .errors = {E::USER_DECLINED_FIX},
         .identifier = QStringLiteral("DU-") + kErased,
         .declined = true,
         .speeds = {0.0, 0.0},
         .wheels = {2496, 2496},
         .stateWrittenFirst = FlashState::ERASED},
        {.name = "forbidden firmware, motor lost during the question: as a refusal",
         .bike = {.fwVersion = forbidden, .maxSpeedOEM = 30.0, .maxSpeed = 30.0},
         .consent = Consent::MOTOR_LOST,
         .finalState = FlashState::INTACT_DISABLED,
         .errors = {E::USER_DECLINED_FIX},
         .declined = true,
         .speeds = {0.0, 0.0}},
        {.name = "erased outside the window, no hardware id: no recovery, no error",
         .bike = {.serial = kErased, .flashState = FlashState::ERASED_LEGALIZED, .wheelOEM = 2496, .wheel = 2496},
         .finalState = FlashState::ERASED_LEGALIZED,
         .identifier = QStringLiteral("DU-") + kErased,
         .wheels = {2496, 2496}},
        {.name = "factory record with the serial only: MES recovered, then legalized",
         .bike = {.serial = kErased, .flashState = FlashState::ERASED_LEGALIZED, .hardwareId = HW::BEFORE},
         .recovery = recoveredSet(true, false),
         .finalState = FlashState::ERASED_MES_DATA_RECOVERED,
         .identifier = kTS,
         .wheels = {2496, 2496},
         .recoveryAsked = true,
         .recoveryTakesMinimum = true},
        {.name = "factory record without serial and speed: legalized, not recovered",
         .bike = {.serial = kErased, .flashState = FlashState::ERASED_LEGALIZED, .hardwareId = HW::BEFORE},
         .recovery = recoveredSet(false, false),
         .finalState = FlashState::ERASED_LEGALIZED_NOT_RECOVERED,
         .identifier = kTS,
         .wheels = {2496, 2496},
         .recoveryAsked = true},
        {.name = "factory record with serial and speeds: fully recovered",
         .bike = {.serial = kErased, .flashState = FlashState::ERASED_LEGALIZED, .hardwareId = HW::BEFORE},
         .recovery = recoveredSet(true, true),
         .finalState = FlashState::ERASED_FULLY_RECOVERED,
         .identifier = kTS,
         .speeds = {45.0, 45.0},
         .recoveryAsked = true,
         .recoveryTakesMinimum = true},
        {.name = "factory database unreadable",
         .bike = {.serial = kErased, .flashState = FlashState::ERASED_LEGALIZED, .hardwareId = HW::BEFORE},
         .finalState = FlashState::ERASED_LEGALIZED,
         .errors = {E::DB_NOT_READABLE},
         .identifier = kTS,
         .recoveryAsked = true},
        {.name = "disabled intact motor outside the window: re-enabled with the saved speeds",
         .bike = {.flashState = FlashState::INTACT_DISABLED, .maxSpeedOEM = 0.0, .maxSpeed = 0.0},
         .saved = std::pair{32.0, 30.0},
         .finalState = FlashState::INTACT,
         .speeds = {32.0, 30.0},
         .store = {{kDU, std::pair{32.0, 30.0}}}},
        {.name = "wrong OEM wheel of the maker: corrected",
         .bike = {.wheelOEM = 2650, .wheel = 2650, .oemOrdinal = 2},
         .finalState = FlashState::INTACT_CORRECTED_OEM_WRONG_DATA,
         .wheels = {2265, 2265},
         .healthy = true},
        {.name = "reported and unchanged: no report",
         .bike = {.reported = true},
         .finalState = FlashState::INTACT,
         .reportSent = false,
         .healthy = true},
    };

    for (const Scenario& c : scenarios) {
        SCOPED_TRACE(c.name);
        buildBike(c.bike);
        if (HasFatalFailure())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_recovery = c.recovery;
        }
        if (c.saved)
            LocalFlashReport::saveMaxSpeed(kDU, c.saved->first, c.saved->second);
        run(c.consent);

        EXPECT_EQ(errors(), c.errors);
        const auto last = m_fix->getCurrentSnapshot();
        ASSERT_TRUE(last);
        EXPECT_EQ(last->flashState(), c.finalState) << quorra::motor::toString(last->flashState()).toStdString();
        if (c.consent != Consent::MOTOR_LOST) {
            EXPECT_EQ(motorFlashState(), c.finalState);
        }
        EXPECT_EQ(std::pair(last->maxSpeedOEM(), last->maxSpeed()), c.speeds);
        EXPECT_EQ(std::pair(last->wheelLengthOEM(), last->wheelLength()), c.wheels);
        EXPECT_EQ(m_fix->getDriveUnitIdentifier(), c.identifier);
        EXPECT_EQ(m_fix->isUserDeclined(), c.declined);
        EXPECT_FALSE(m_fix->isUpdateAttempted());
        EXPECT_EQ(m_fix->getFurtherUpdateBundle() != nullptr, !c.healthy);
        if (c.stateWrittenFirst) {
            const std::uint32_t var2 = MotorParameter::GANTREL_VAR_2.getParams()[0]->getId();
            const auto requests = m_motor->requests();
            // The bike's own support-mode writes aside.
            const std::uint32_t supportMode = quorra::motor::parameters::MotorParam::SupMode.getId();
            const auto firstWrite = std::find_if(requests.begin(), requests.end(), [&](const SimulatedMotor::Request& r) {
                return r.write && r.id != supportMode;
            });
            ASSERT_NE(firstWrite, requests.end());
            EXPECT_EQ(firstWrite->id, var2);
            EXPECT_EQ(firstWrite->data.at(0) & 0x0F, quorra::motor::code(*c.stateWrittenFirst));
        }
        for (const auto& [identifier, pair] : c.store) {
            const auto stored = LocalFlashReport::getMaxSpeed(identifier);
            EXPECT_EQ(stored ? std::optional(std::pair(stored->getFirst(), stored->getSecond())) : std::nullopt, pair)
                << identifier.toStdString();
        }
        {
            std::lock_guard lock(m_mutex);
            EXPECT_EQ(!m_recoverAsked.empty(), c.recoveryAsked);
            if (!m_recoverAsked.empty()) {
                EXPECT_EQ(m_recoverAsked.front().first, kHardwareId);
                EXPECT_EQ(m_recoverAsked.front().second, m_system->getDisplay()->getSerialNumber().value_or(QString()));
                EXPECT_FALSE(m_recoverAsked.front().second.isEmpty());
            }
        }
        {
            std::lock_guard lock(m_mutex);
            if (c.recoveryTakesMinimum) {
                ASSERT_TRUE(m_recoveryBegan);
                EXPECT_GE(m_ended - *m_recoveryBegan, milliseconds(700));
            }
        }
        const auto sent = uploads();
        if (c.reportSent) {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(
                sent[0].name,
                QStringLiteral("process_273/v2.0/%1/%2.json").arg(quorra::motor::toString(c.finalState), c.identifier));
            const QJsonObject json = QJsonDocument::fromJson(sent[0].content.toUtf8()).object();
            EXPECT_EQ(json.value(QStringLiteral("UserDeclinedUpdate")).toBool(), c.declined);
            EXPECT_EQ(LocalFlashReport::tableKeys().size(), 1u);
        } else {
            EXPECT_TRUE(sent.empty());
            EXPECT_TRUE(LocalFlashReport::tableKeys().empty());
        }

        // The next scenario starts from scratch.
        m_fix->destroy();
        m_fix->shutDown();
        m_fix.reset();
        m_updater->shutDown();
        m_peer.reset();
        m_bike.reset();
        m_system->forceSetCANInterface(nullptr);
        m_system.reset();
        LocalFlashReport::resetForTesting();
        LocalFlashReport::setUpForTesting({m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(&c - scenarios.data())),
                                           m_dir.filePath(QStringLiteral("fh-%1").arg(&c - scenarios.data()))},
                                          [](const QString&, const QString&) { return true; });
        std::lock_guard lock(m_mutex);
        m_uploads.clear();
        m_recoverAsked.clear();
        m_states.clear();
        m_recoveryBegan.reset();
    }
}

// Consent given on forbidden firmware: the fix firmware goes through the updater into the motor,
// which comes back outside the window and gets its parameters back with its saved speeds.
TEST_F(QorMotorFlashFixTest, ConsentFlashesTheFixFirmwareAndRestoresTheBackup)
{
    buildBike({.fwVersion = motorVersion("1.7"), .maxSpeedOEM = 30.0, .maxSpeed = 28.0, .flashable = true});
    ASSERT_FALSE(HasFatalFailure());
    m_motor->setTyped(MotorParameter::ENABLE_IOT, Value{false});
    QorMotorFlashFix::Settings s = settings();
    auto notifier = std::make_shared<RecordingNotifier>();
    m_fix = QorMotorFlashFix::replaceInstance(std::move(s));
    m_fix->setProgressNotifier(notifier);
    run(Consent::YES, {}, false);

    EXPECT_EQ(errors(), std::vector<E>{});
    EXPECT_TRUE(m_fix->isUpdateAttempted());
    EXPECT_FALSE(m_fix->isUserDeclined());
    EXPECT_EQ(m_peer->application(m_motorApp.size()), m_motorApp);
    EXPECT_EQ(m_updater->getResult(quorra::DeviceRole::MOTOR), FWUpdate::QorFWUpdater::FWUpdateResult::PASSED);
    ASSERT_TRUE(m_fix->getUpdateReport());
    const auto last = m_fix->getCurrentSnapshot();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->fwVersion(), 0x02068000);
    EXPECT_EQ(last->flashState(), FlashState::INTACT);
    EXPECT_EQ(std::pair(last->maxSpeedOEM(), last->maxSpeed()), std::pair(30.0, 28.0));
    // A backed-up value the restore wrote back.
    const auto iotRequests = m_motor->requestsFor(MotorParameter::ENABLE_IOT.getParams()[0]->getId());
    EXPECT_TRUE(
        std::any_of(iotRequests.begin(), iotRequests.end(), [](const SimulatedMotor::Request& r) { return r.write; }));
    EXPECT_EQ(m_motor->module().value(MotorParameter::ENABLE_IOT.getParams()[0]->getId()),
              std::optional(std::vector<std::int64_t>{0}));
    {
        std::lock_guard lock(m_mutex);
        for (State expected : {State::WAITING_USER_CONSENT, State::FIRMWARE_UPDATE, State::APPLYING_FIX})
            EXPECT_NE(std::find(m_states.begin(), m_states.end(), expected), m_states.end())
                << QorMotorFlashFix::toString(expected).toStdString();
    }
    {
        std::lock_guard lock(notifier->m_mutex);
        ASSERT_FALSE(notifier->progress.empty());
        EXPECT_DOUBLE_EQ(notifier->progress.back(), 1.0);
        EXPECT_EQ(notifier->finished, std::vector<bool>{true});
    }
    const auto sent = uploads();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, QStringLiteral("process_273/v2.0/INTACT/") + kDU + QStringLiteral(".json"));
    const QJsonObject json = QJsonDocument::fromJson(sent[0].content.toUtf8()).object();
    EXPECT_TRUE(json.value(QStringLiteral("updateAttempted")).toBool());
    EXPECT_TRUE(json.value(QStringLiteral("UpdateReport")).isObject());
}

// Another caller's run holds the updater: the wait for it is bounded, the flash counts as failed
// and the motor stays disabled.
TEST_F(QorMotorFlashFixTest, ForeignUpdaterRunEndsTheWaitWithinItsBound)
{
    buildBike({.fwVersion = motorVersion("1.7"), .maxSpeedOEM = 30.0, .maxSpeed = 30.0});
    ASSERT_FALSE(HasFatalFailure());
    QorMotorFlashFix::Settings s = settings();
    FWUpdate::QorFWUpdater::Settings us = UpdaterFixture::settings();
    us.timings.bootloaderCatchLimit = std::chrono::seconds(20);
    m_updater = makeUpdater(us);
    s.updater = [updater = m_updater] { return updater; };
    auto other = std::make_shared<FWUpdate::test::RecordingCaller>();
    m_beforeConsent = [this, other] {
        // The motor never enters its bootloader, so this run lasts.
        ASSERT_TRUE(m_updater->start(other, m_motorApp, quorra::ModuleType::MOTOR_G4, quorra::FirmwareType::APP,
                                     0x02068000, false));
    };
    run(Consent::YES, std::move(s));

    EXPECT_EQ(errors(), std::vector<E>{E::FLASHING_FIX_FW_FAILED});
    EXPECT_TRUE(m_fix->isUpdateAttempted());
    EXPECT_TRUE(m_updater->isBusy());
    EXPECT_EQ(m_updater->getCaller(), other);
    const auto last = m_fix->getCurrentSnapshot();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->flashState(), FlashState::INTACT_DISABLED);
    EXPECT_EQ(std::pair(last->maxSpeedOEM(), last->maxSpeed()), std::pair(0.0, 0.0));
    m_updater->requestStop();
}

// The drive system cannot be disabled by a plain write: the configuration flash is deleted and the
// backup restored only when the motor answered every part of the backup.
TEST_F(QorMotorFlashFixTest, FlashIsDeletedOnlyWithACompleteBackup)
{
    const std::uint32_t deleteId = quorra::motor::parameters::MotorParam::DeleteConfigFLASH.getId();
    for (const bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "complete backup" : "incomplete backup");
        buildBike({.fwVersion = motorVersion("1.7"), .maxSpeedOEM = 30.0, .maxSpeed = 30.0});
        ASSERT_FALSE(HasFatalFailure());
        // The motor keeps its speed limit whatever is written.
        m_motor->module().keepValue(MotorParameter::BIKE_MAX_SPEED_OEM.getParams()[0]->getId());
        if (!complete)
            m_motor->module().leaveUnanswered(MotorParameter::ENABLE_IOT.getParams()[0]->getId());
        run(Consent::NO);

        EXPECT_EQ(errors(), std::vector<E>{E::ERROR_WRITING_MOTOR_PARAMETERS});
        EXPECT_EQ(m_motor->requestsFor(deleteId).size(), complete ? 2u : 0u);
        {
            std::lock_guard lock(m_mutex);
            EXPECT_EQ(std::find(m_states.begin(), m_states.end(), State::WAITING_USER_CONSENT), m_states.end());
        }
        EXPECT_EQ(uploads().size(), 1u);
        m_fix->destroy();
        m_fix->shutDown();
        m_fix.reset();
        m_updater->shutDown();
        m_bike.reset();
        m_system->forceSetCANInterface(nullptr);
        m_system.reset();
        std::lock_guard lock(m_mutex);
        m_uploads.clear();
        m_states.clear();
    }
}

// The motor does not come back after the restart of a write with read-back: the write ends at once
// with EXIT_BY_USER, without a second attempt.
TEST_F(QorMotorFlashFixTest, MotorThatDoesNotReturnEndsTheWriteWithExitByUser)
{
    buildBike({.flashState = FlashState::INTACT_DISABLED, .maxSpeedOEM = 0.0, .maxSpeed = 0.0});
    ASSERT_FALSE(HasFatalFailure());
    quorra::QuorraModule::Timings t = m_system->getMotor()->timings();
    t.connectionWindowMs = 200;
    m_system->getMotor()->setTimings(t);
    const std::uint32_t restartId = quorra::motor::parameters::MotorParam::Rst.getId();
    // The motor goes quiet the moment the restart request is written, before it reaches the
    // motor: no answer, no further heart-beat (one that slipped through would make it return).
    m_bike->toolEnd()->setWriteFilter([&](const connectivity::CANMessage& frame) {
        if (gantrel::test::quorra::motorRequestId(frame) == restartId) {
            m_motor->module().setSilent(true);
            m_motor->stop();
        }
        return gantrel::test::LoopbackCANif::WriteOutcome::Deliver;
    });
    run();
    m_bike->toolEnd()->setWriteFilter({});

    EXPECT_EQ(errors(), (std::vector<E>{E::EXIT_BY_USER, E::ERROR_WRITING_MOTOR_PARAMETERS}));
    EXPECT_EQ(m_motor->requestsFor(restartId).size(), 1u);
}

// The program's instance can be made before a console is installed (and without the fix bundle,
// which then only leaves a forbidden motor disabled).
TEST(QorMotorFlashFixConsoleTest, MadeWithoutAConsoleAndWithoutTheFixBundle)
{
    utility::OutputConsole::resetForTesting();
    QorMotorFlashFix::Settings settings;
    settings.fixBundle = []() -> QorMotorFlashFix::Bundle { throw std::runtime_error("no fix bundle here"); };
    const auto fix = QorMotorFlashFix::replaceInstance(std::move(settings));
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->getState(), QorMotorFlashFix::State::IDLE);
}

// The motor is marked as reported only once the run's record is saved; a record that cannot be
// saved (no archive password, a backup folder that cannot be written) leaves the flag clear, so
// the next run reports again.
TEST_F(QorMotorFlashFixTest, ReportedFlagFollowsTheSavedRecord)
{
    struct Case
    {
        const char* name;
        bool password;
        bool backupFolderWritable;
        bool reported;
    } cases[] = {
        {"record saved", true, true, true},
        {"no archive password", false, true, false},
        {"read-only backup folder", true, false, false},
    };
    const QString deploymentPath = m_dir.filePath(QStringLiteral("deployment.properties"));
    QByteArray deployment;
    {
        QFile f(deploymentPath);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        deployment = f.readAll();
    }
    const std::uint32_t var1 = MotorParameter::GANTREL_VAR_1.getParams()[0]->getId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text = deployment;
        if (!c.password)
            text.replace("\narchive.password=", "\nnot.the.archive.password=");
        {
            QFile f(deploymentPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(text);
        }
        utility::Secrets::setFilePathForTesting(deploymentPath);
        gantrel::test::ScratchDisk disk;
        const QString backups = disk.path() + QStringLiteral("/fh");
        ASSERT_TRUE(QDir().mkpath(backups));
        if (!c.backupFolderWritable && !disk.makeReadOnly(backups))
            GTEST_SKIP() << disk.reason().toStdString();
        LocalFlashReport::setUpForTesting({disk.path() + QStringLiteral("/prefs.ini"), backups},
                                          [](const QString&, const QString&) { return true; });

        buildBike({});
        if (HasFatalFailure())
            return;
        run();
        ASSERT_EQ(uploads().size(), 1u) << "the report is sent in every case";
        EXPECT_EQ(LocalFlashReport::tableKeys().size(), c.reported ? 1u : 0u);
        const auto word = m_motor->module().value(var1);
        ASSERT_TRUE(word);
        EXPECT_EQ((word->front() & 0x80) != 0, c.reported);

        m_fix->destroy();
        m_fix->shutDown();
        m_fix.reset();
        m_updater->shutDown();
        m_peer.reset();
        m_bike.reset();
        m_system->forceSetCANInterface(nullptr);
        m_system.reset();
        LocalFlashReport::resetForTesting();
        std::lock_guard lock(m_mutex);
        m_uploads.clear();
        m_recoverAsked.clear();
        m_states.clear();
        m_recoveryBegan.reset();
    }
}

} // namespace
} // namespace gantrel::core::process::motorflashfix
