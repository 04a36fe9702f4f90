// The Torvel firmware updater on a simulated unit that restarts into its simulated bootloader:
// the image reaches the bootloader byte for byte, the unit comes back and settles, and the run
// ends with the versions, the error and the uploaded report it should; the unit's failures,
// the stops and the refused starts change what they should and nothing else.
#include "core/process/brenna/FWUpdate/FWUpdater.h"

#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/TorvelFrames.h"
#include "core/helpers/http/HttpsOps.h"
#include "core/process/ProcessContext.h"
#include "support/arvion/PluggedTorvelUnit.h"
#include "support/arvion/SimulatedTorvelBootloader.h"
#include "support/net/NetPeer.h"
#include "support/net/TestPki.h"
#include "support/utility/CapturingConsole.h"
#include "support/utility/Eventually.h"
#include "utility/OutputConsole.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>

namespace {

using namespace std::chrono_literals;
using gantrel::core::process::ProcessContext;
using gantrel::core::process::FWUpdate::FWUpdateError;
using gantrel::core::process::FWUpdate::FWUpdater;
using gantrel::test::eventually;
using gantrel::test::arvion::PluggedTorvelUnit;
using gantrel::test::arvion::SimulatedTorvelBootloader;
using State = FWUpdater::State;

QByteArray frame(const QString& command)
{
    return torveltest::toArray(torveltest::buildFrame(command));
}

QByteArray imageOf(int size)
{
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = static_cast<char>((i * 13 + 5) & 0xFF);
    return image;
}

class CountingNotifier : public gantrel::utility::FirmwareUpdaterNotifier
{
public:
    void updateProgress(double) override { ++progress; }
    void updateFinished(bool complete) override
    {
        std::lock_guard lock(mutex);
        finished.push_back(complete);
    }
    std::vector<bool> results()
    {
        std::lock_guard lock(mutex);
        return finished;
    }
    std::atomic<int> progress{0};
    std::mutex mutex;
    std::vector<bool> finished;
};

struct Upload
{
    QString name;
    QJsonObject json;
};

class FWUpdaterTest : public ::testing::Test
{
protected:
    FWUpdaterTest()
    {
        PluggedTorvelUnit::Options options;
        options.product = "Arvion Torvel v2.21";
        options.scanCycle = 10ms;
        options.linkTimings.answer = 300ms;
        options.modelTimings.bootloaderWait = 2000ms;
        options.unitTimings.livePeriod = 10ms;
        plugged = std::make_unique<PluggedTorvelUnit>(options);
        plugged->setRestartIntoBootloader(true);
        answerVersion(2, 21);
        plugged->unit().setAnswer(1, 2, frame(QStringLiteral("production serial=4711")));
        liveStates({0xFF});
        ProcessContext::Providers providers;
        providers.role = [] { return gantrel::core::auth::AuthRoles::BASIC; };
        ProcessContext::install(providers);
    }
    ~FWUpdaterTest() override
    {
        updater.reset();
        ProcessContext::resetForTesting();
    }

    void answerVersion(int major, int minor)
    {
        plugged->unit().setAnswer(6, 1, frame(QStringLiteral("sysinfo minor=%1 major=%2").arg(minor).arg(major)));
    }
    void liveStates(const std::vector<int>& states)
    {
        std::vector<QByteArray> payloads;
        for (int state : states)
            payloads.push_back(frame(QStringLiteral("live state=%1").arg(state)));
        plugged->unit().setLiveData(payloads);
    }

    // Plugs the unit and waits until the model's read-out is over (its last request answered).
    void connect()
    {
        plugged->plugUnit();
        ASSERT_TRUE(eventually([&] {
            return plugged->isApplicationConnected()
                   && plugged->torvel()->getTorvelProductionData().snapshot().torvelSerialNumber.has_value();
        }));
        ASSERT_TRUE(plugged->unit().waitForFrames(6, 6, 1, 5000ms));
        (void)plugged->torvel()->readSystemInfoData().get();
    }

    void make(FWUpdater::Timings timings = fastTimings())
    {
        FWUpdater::Settings settings;
        settings.timings = timings;
        settings.cacheFolder = cache.path();
        settings.torvel = [this] { return plugged->torvel(); };
        settings.uploader = [this](const QString& content, const QString& name) {
            std::lock_guard lock(uploadMutex);
            uploads.push_back({name, QJsonDocument::fromJson(content.toUtf8()).object()});
            return true;
        };
        settings.runAsync = [](std::function<void()> task) { task(); };
        settings.profileMigration = [this](gantrel::arvion::torvel::Torvel&) { ++migrations; };
        updater = std::make_shared<FWUpdater>(settings);
        changes = gantrel::utility::PropertyChangeListener::fromFunction([this](const auto&) {
            const State state = updater->getState();
            {
                std::lock_guard lock(uploadMutex);
                states.push_back(state);
            }
            if (onState)
                onState(state);
        });
        updater->addPropertyChangeListener(changes);
    }

    static FWUpdater::Timings fastTimings()
    {
        FWUpdater::Timings t;
        t.rebootWait = 10000ms;
        t.liveDataSlice = 50ms;
        t.operationalHold = 150ms;
        t.startHold = 150ms;
        t.settleLimit = 10000ms;
        t.bootloaderPoll = 20ms;
        return t;
    }

    bool finished()
    {
        return eventually(
            [&] {
                const State s = updater->getState();
                return !updater->isBusy() && (s == State::FINISHED_SUCCESSFULLY || s == State::FINISHED_WITH_ERROR);
            },
            20s);
    }
    std::optional<FWUpdateError::E> errorRow() const
    {
        const auto error = updater->getError();
        return error ? std::optional(error->getRow()) : std::nullopt;
    }
    bool sawState(State state)
    {
        std::lock_guard lock(uploadMutex);
        return std::find(states.begin(), states.end(), state) != states.end();
    }
    std::vector<Upload> takeUploads()
    {
        std::lock_guard lock(uploadMutex);
        return uploads;
    }

    QTemporaryDir cache;
    std::unique_ptr<PluggedTorvelUnit> plugged;
    std::shared_ptr<FWUpdater> updater;
    std::shared_ptr<gantrel::utility::PropertyChangeListener> changes;
    std::shared_ptr<CountingNotifier> notifier = std::make_shared<CountingNotifier>();
    std::mutex uploadMutex;
    std::vector<Upload> uploads;
    std::vector<State> states;
    std::function<void(State)> onState; // set before the run; called on the updater's threads
    std::atomic<int> migrations{0};
};

// The console of one test: its update lines are recorded.
struct RecordedConsole
{
    RecordedConsole()
    {
        gantrel::utility::OutputConsole::resetForTesting();
        gantrel::utility::OutputConsole::init(console);
    }
    ~RecordedConsole() { gantrel::utility::OutputConsole::resetForTesting(); }
    QStringList closingLines() const { return console->lines().filter(QStringLiteral("Firmware update of ")); }
    std::shared_ptr<gantrel::test::CapturingConsole> console = std::make_shared<gantrel::test::CapturingConsole>();
};

TEST_F(FWUpdaterTest, ManualUpdateFlashesTheImageAndReportsTheNewVersion)
{
    RecordedConsole recorded;
    connect();
    make();
    const QByteArray image = imageOf(1000);
    int actions = 0;
    // The unit comes back with 2.30.
    answerVersion(2, 30);
    ASSERT_TRUE(updater->startManual(false, true, image, notifier, {[&] { ++actions; }}));
    ASSERT_TRUE(finished());

    EXPECT_EQ(updater->getState(), State::FINISHED_SUCCESSFULLY);
    EXPECT_FALSE(updater->getError().has_value());
    ASSERT_TRUE(plugged->bootloader());
    EXPECT_EQ(plugged->bootloader()->image(), SimulatedTorvelBootloader::padded(image));
    EXPECT_EQ(notifier->results(), std::vector<bool>{true});
    EXPECT_GT(notifier->progress.load(), 0);
    EXPECT_DOUBLE_EQ(updater->getFromVersion(), 2.21);
    EXPECT_DOUBLE_EQ(updater->getToVersion(), 2.3);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(migrations.load(), 0) << "2.21 to 2.3 needs no profile migration";
    EXPECT_TRUE(sawState(State::FLASHING));
    EXPECT_TRUE(sawState(State::WAITING_REBOOT_AFTER_FLASHING));
    // The run's one closing line on the console.
    EXPECT_EQ(
        recorded.closingLines(),
        QStringList{QStringLiteral("M Firmware update of Torvel firmware from a file to 2.3: finished successfully")});

    const auto sent = takeUploads();
    ASSERT_EQ(sent.size(), 1u);
    const QString id = sent[0].name.mid(QStringLiteral("process_334/BASIC/").size()).chopped(5);
    EXPECT_EQ(sent[0].name, QStringLiteral("process_334/BASIC/") + id + QStringLiteral(".json"));
    EXPECT_FALSE(QUuid::fromString(id.left(36)).isNull()) << id.toStdString();
    const QJsonObject& json = sent[0].json;
    EXPECT_EQ(json.value("Version").toString(), QStringLiteral("1.0"));
    const QJsonArray results = json.value("Results").toArray();
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].toObject().value("fromVersion").toString(), QStringLiteral("2.21"));
    EXPECT_EQ(results[0].toObject().value("toVersion").toString(), QStringLiteral("2.3"));
    EXPECT_TRUE(results[0].toObject().value("Succeeded").toBool());
    EXPECT_FALSE(json.contains("Errors"));
    EXPECT_TRUE(json.contains("Gantrel"));
    EXPECT_EQ(json.value("Bike").toObject().value("torvelProductionData").toObject().value("torvel_serial_number").toInteger(), 4711)
        << "the bike block holds what the unit answered";

    // A second run reports its own version, not the first run's.
    answerVersion(2, 21);
    ASSERT_TRUE(eventually([&] { return plugged->isApplicationConnected(); }));
    answerVersion(2, 40);
    ASSERT_TRUE(updater->startManual(false, false, image, notifier));
    ASSERT_TRUE(finished());
    EXPECT_EQ(updater->getState(), State::FINISHED_SUCCESSFULLY);
    EXPECT_DOUBLE_EQ(updater->getToVersion(), 2.4);
    EXPECT_EQ(actions, 1) << "without post-install actions the caller's actions stay out";
}

// What the unit does after it came back decides how the run ends.
struct AfterFlashCase
{
    const char* name;
    std::vector<int> liveStates; // empty: live data is not answered
    // Once the updater shows `seen`, the unit turns to these states (none: it keeps its own).
    std::vector<int> afterSeen;
    int newSerial; // the serial the unit answers after coming back
    std::chrono::milliseconds settleLimit;
    std::optional<FWUpdateError::E> error;
    std::optional<State> seen;
    bool actionsRun;
};

class FWUpdaterAfterFlashTest : public FWUpdaterTest, public ::testing::WithParamInterface<AfterFlashCase>
{
};

TEST_P(FWUpdaterAfterFlashTest, EndsAsTheUnitBehaves)
{
    const AfterFlashCase& c = GetParam();
    connect();
    auto timings = fastTimings();
    timings.settleLimit = c.settleLimit;
    make(timings);
    liveStates(c.liveStates);
    if (!c.afterSeen.empty())
        onState = [this, &c](State state) {
            if (state == c.seen)
                liveStates(c.afterSeen);
        };
    int actions = 0;
    // The model holds the serial it read before; the unit answers the new one from now on.
    plugged->unit().setAnswer(1, 2, frame(QStringLiteral("production serial=%1").arg(c.newSerial)));
    ASSERT_TRUE(updater->startManual(false, true, imageOf(100), notifier, {[&] { ++actions; }}));
    ASSERT_TRUE(finished());
    EXPECT_EQ(errorRow(), c.error);
    EXPECT_EQ(updater->getState(), c.error ? State::FINISHED_WITH_ERROR : State::FINISHED_SUCCESSFULLY);
    if (c.seen) {
        EXPECT_TRUE(sawState(*c.seen));
    }
    EXPECT_EQ(actions, c.actionsRun ? 1 : 0);

    const auto sent = takeUploads();
    ASSERT_EQ(sent.size(), 1u) << "the report goes up also after a post-install failure";
    const QJsonObject result = sent[0].json.value("Results").toArray().at(0).toObject();
    EXPECT_EQ(result.value("Succeeded").toBool(), !c.error);
    if (c.error) {
        EXPECT_EQ(result.value("toVersion").toString(), QString());
        const QJsonObject error = sent[0].json.value("Errors").toArray().at(0).toObject();
        EXPECT_EQ(error.value("Code").toString(), FWUpdateError(*c.error).getGlobalCode());
        EXPECT_EQ(error.value("Level").toString(), QStringLiteral("ERROR"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FWUpdaterAfterFlashTest,
    ::testing::Values(
        AfterFlashCase{"operational", {0xFF}, {}, 4711, 10000ms, std::nullopt, std::nullopt, true},
        AfterFlashCase{"startHeldEndsEarly", {0x00}, {}, 4711, 10000ms, std::nullopt, std::nullopt, true},
        AfterFlashCase{"criticalErrorEndsAtOnce", {0xEE}, {}, 4711, 10000ms, std::nullopt, std::nullopt, true},
        AfterFlashCase{
            "internalUpdateThenOperational", {0xDD}, {0xFF}, 4711, 10000ms, std::nullopt, State::UPDATING_INTERNALLY, true},
        AfterFlashCase{"calibrationNeverSettles",
                       {0x11},
                       {},
                       4711,
                       400ms,
                       FWUpdateError::E::OPERATIONAL_STATE_TIMEOUT,
                       State::MOTOR_CALIBRATION,
                       false},
        AfterFlashCase{
            "anotherUnitCameBack", {0xFF}, {}, 999, 10000ms, FWUpdateError::E::DIFFERENT_TORVEL_DETECTED, std::nullopt, false},
        AfterFlashCase{"noLiveData", {}, {}, 4711, 10000ms, FWUpdateError::E::INTERRUPTED, std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FWUpdaterTest, ProfileMigrationOnlyWhenPassingTwoPointTwo)
{
    struct Case
    {
        int fromMinor;
        int toMinor;
        int migrations;
    };
    for (const Case& c : {Case{10, 20, 1}, Case{20, 30, 0}}) {
        SCOPED_TRACE(c.fromMinor);
        migrations = 0;
        answerVersion(2, c.fromMinor);
        if (!plugged->isApplicationConnected())
            connect();
        ASSERT_TRUE(eventually([&] {
            (void)plugged->torvel()->readSystemInfoData().get();
            return std::abs(plugged->torvel()->getStatus().getSoftwareVersion() - (2 + c.fromMinor / 100.0)) < 1e-9;
        }));
        make();
        // The model keeps the version it read; the unit answers the new one once it is back.
        answerVersion(2, c.toMinor);
        ASSERT_TRUE(updater->startManual(false, false, imageOf(64), notifier));
        ASSERT_TRUE(finished());
        EXPECT_EQ(updater->getState(), State::FINISHED_SUCCESSFULLY);
        EXPECT_EQ(migrations.load(), c.migrations);
        ASSERT_TRUE(eventually([&] { return plugged->isApplicationConnected(); }));
    }
}

TEST_F(FWUpdaterTest, BelowTwoPointZeroOneNoPostInstallStep)
{
    connect();
    make();
    int actions = 0;
    answerVersion(1, 8);
    liveStates({0x11}); // would never settle
    ASSERT_TRUE(updater->startManual(false, true, imageOf(64), notifier, {[&] { ++actions; }}));
    ASSERT_TRUE(finished());
    EXPECT_EQ(updater->getState(), State::FINISHED_SUCCESSFULLY);
    EXPECT_EQ(actions, 0);
    EXPECT_DOUBLE_EQ(updater->getToVersion(), 1.08) << "the version the unit came back with";
    EXPECT_FALSE(sawState(State::MOTOR_CALIBRATION));
}

TEST_F(FWUpdaterTest, NoBootloaderGivesThreeAttemptsThenInstallError)
{
    RecordedConsole recorded;
    plugged->setRestartIntoBootloader(false);
    connect();
    make();
    // The model waits 2 s for its bootloader at each attempt.
    ASSERT_TRUE(updater->startManual(false, false, imageOf(64), notifier));
    ASSERT_TRUE(finished());
    EXPECT_EQ(errorRow(), FWUpdateError::E::ERROR_INSTALLING_FIRMWARE);
    EXPECT_EQ(plugged->unit().receivedFrames(5, 1).size(), 3u);
    EXPECT_EQ(notifier->results(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(takeUploads().empty()) << "no report without a successful flash";
    const QStringList lines = recorded.closingLines();
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.front(), QStringLiteral("E Firmware update of Torvel firmware from a file: failed: ")
                                 + FWUpdateError(FWUpdateError::E::ERROR_INSTALLING_FIRMWARE).toString());
}

// A manual update with a file the unit's bootloader cannot start (64 KiB of random bytes) ends
// with the install error after the bootloader refused each attempt; nothing reports success and
// the unit stays in its bootloader. A startable image of the same size succeeds.
TEST_F(FWUpdaterTest, AnImageTheBootloaderRefusesEndsWithTheInstallError)
{
    plugged->setBootloaderChecksImage(true);
    connect();
    make();
    const QByteArray random = SimulatedTorvelBootloader::noise(64 * 1024);
    ASSERT_TRUE(updater->startManual(false, false, random, notifier));
    ASSERT_TRUE(finished());
    EXPECT_EQ(updater->getState(), State::FINISHED_WITH_ERROR);
    EXPECT_EQ(errorRow(), FWUpdateError::E::ERROR_INSTALLING_FIRMWARE);
    EXPECT_EQ(notifier->results(), (std::vector<bool>{false, false, false}));
    ASSERT_TRUE(plugged->bootloader());
    EXPECT_EQ(plugged->bootloader()->refusedCount(), 3);
    EXPECT_FALSE(plugged->bootloader()->finished());
    EXPECT_FALSE(sawState(State::FINISHED_SUCCESSFULLY));
    EXPECT_TRUE(takeUploads().empty()) << "no report without a successful flash";

    // Still in its bootloader, the unit takes a startable image (a bootloader-mode update).
    const QByteArray startable = SimulatedTorvelBootloader::startableImage(64 * 1024);
    notifier = std::make_shared<CountingNotifier>();
    ASSERT_TRUE(updater->startManual(true, false, startable, notifier));
    ASSERT_TRUE(finished());
    EXPECT_EQ(updater->getState(), State::FINISHED_SUCCESSFULLY);
    EXPECT_EQ(notifier->results(), std::vector<bool>{true});
    EXPECT_EQ(plugged->bootloader()->image(), startable);
    EXPECT_EQ(plugged->bootloader()->refusedCount(), 3);
}

// An empty file is refused at each attempt before the unit is asked to restart, in either mode:
// a unit sent to its bootloader would wait there for an upload that never comes.
TEST_F(FWUpdaterTest, AnEmptyImageIsRefusedWithoutARestart)
{
    connect();
    make();
    for (const bool bootloaderMode : {false, true}) {
        SCOPED_TRACE(bootloaderMode ? "bootloader mode" : "application running");
        notifier = std::make_shared<CountingNotifier>();
        ASSERT_TRUE(updater->startManual(bootloaderMode, false, QByteArray(), notifier));
        ASSERT_TRUE(finished());
        EXPECT_EQ(errorRow(), FWUpdateError::E::ERROR_INSTALLING_FIRMWARE);
        EXPECT_EQ(notifier->results(), (std::vector<bool>{false, false, false}));
        EXPECT_FALSE(sawState(State::WAITING_BOOTLOADER));
        EXPECT_TRUE(plugged->unit().receivedFrames(5, 1).empty()) << "no restart request";
        EXPECT_FALSE(plugged->bootloader());
        EXPECT_TRUE(takeUploads().empty());
    }
}

TEST_F(FWUpdaterTest, SerialNotReadRefusesTheFlash)
{
    plugged->unit().clearAnswers(1, 2);
    plugged->plugUnit();
    ASSERT_TRUE(eventually([&] { return plugged->isApplicationConnected(); }));
    make();
    ASSERT_TRUE(updater->startManual(false, false, imageOf(64), notifier));
    ASSERT_TRUE(finished());
    EXPECT_EQ(errorRow(), FWUpdateError::E::LOST_TORVEL_CONNECTION);
    EXPECT_TRUE(plugged->unit().receivedFrames(5, 1).empty());
}

TEST_F(FWUpdaterTest, OnlineStartWithoutUnitChangesNothing)
{
    make();
    EXPECT_FALSE(updater->startOnline(true, notifier, notifier));
    EXPECT_EQ(updater->getState(), State::IDLE);
    EXPECT_FALSE(updater->getError().has_value());
    EXPECT_FALSE(updater->isBusy());
    std::lock_guard lock(uploadMutex);
    EXPECT_TRUE(states.empty()) << "no event fired";
}

TEST_F(FWUpdaterTest, BootloaderModeAsksForRestartUntilStoppedThenSendsNothing)
{
    plugged->setRestartIntoBootloader(false);
    connect();
    make();
    ASSERT_TRUE(updater->startManual(true, false, imageOf(64), notifier));
    ASSERT_TRUE(plugged->unit().waitForFrames(5, 1, 3, 5000ms)) << "a restart request at every poll";
    EXPECT_EQ(updater->getState(), State::WAITING_BOOTLOADER);
    updater->stop();
    ASSERT_TRUE(finished());
    EXPECT_EQ(errorRow(), FWUpdateError::E::INTERRUPTED);
    EXPECT_FALSE(plugged->bootloader());
    EXPECT_TRUE(notifier->results().empty());
    // Once the updater's threads are joined, every request it made is on its way to the unit (a
    // loaded machine may still hold some); a marker read behind them is answered only after them,
    // and a second marker shows that nothing followed.
    updater.reset();
    (void)plugged->torvel()->readSystemInfoData().get();
    const auto requests = plugged->unit().receivedFrames(5, 1).size();
    (void)plugged->torvel()->readSystemInfoData().get();
    EXPECT_EQ(plugged->unit().receivedFrames(5, 1).size(), requests);
}

// A stop ends each long wait at once: the waits here are far longer than the test's patience.
TEST_F(FWUpdaterTest, AStopEndsTheRebootAndTheSettleWaitsAtOnce)
{
    for (const bool inRebootWait : {true, false}) {
        SCOPED_TRACE(inRebootWait ? "reboot wait" : "settle wait");
        plugged->setHoldApplication(inRebootWait);
        if (!plugged->isApplicationConnected())
            connect();
        auto timings = fastTimings();
        timings.rebootWait = 600s;
        timings.settleLimit = 600s;
        make(timings);
        liveStates({0xDD}); // updating internally, never operational
        ASSERT_TRUE(updater->startManual(false, true, imageOf(64), notifier));
        const State waiting = inRebootWait ? State::WAITING_REBOOT_AFTER_FLASHING : State::UPDATING_INTERNALLY;
        ASSERT_TRUE(eventually([&] { return updater->getState() == waiting; }));
        updater->stop();
        ASSERT_TRUE(finished());
        EXPECT_EQ(errorRow(), FWUpdateError::E::INTERRUPTED);
        plugged->setHoldApplication(false);
        ASSERT_TRUE(eventually([&] { return plugged->isApplicationConnected(); }));
    }
}

// A unit that comes back while the reboot wait runs continues the run: one flash, success.
TEST_F(FWUpdaterTest, TheUnitMustBeBackWithinTheRebootWait)
{
    connect();
    auto timings = fastTimings();
    timings.rebootWait = 1500ms;
    make(timings);
    liveStates({0xFF});
    plugged->setHoldApplication(true);
    ASSERT_TRUE(updater->startManual(false, false, imageOf(64), notifier));
    ASSERT_TRUE(eventually([&] { return updater->getState() == State::WAITING_REBOOT_AFTER_FLASHING; }));
    plugged->setHoldApplication(false);
    ASSERT_TRUE(finished());
    EXPECT_EQ(updater->getState(), State::FINISHED_SUCCESSFULLY);
    EXPECT_EQ(notifier->results().size(), 1u) << "one flash";
}

TEST_F(FWUpdaterTest, BootloaderModeFlashesOnceTheBootloaderShows)
{
    connect();
    make();
    const QByteArray image = imageOf(300);
    ASSERT_TRUE(updater->startManual(true, false, image, notifier));
    ASSERT_TRUE(finished());
    EXPECT_EQ(updater->getState(), State::FINISHED_SUCCESSFULLY);
    EXPECT_TRUE(sawState(State::WAITING_BOOTLOADER));
    EXPECT_DOUBLE_EQ(updater->getFromVersion(), 0.0);
    ASSERT_TRUE(plugged->bootloader());
    EXPECT_EQ(plugged->bootloader()->image(), SimulatedTorvelBootloader::padded(image));
    const auto sent = takeUploads();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].json.value("Results").toArray().at(0).toObject().value("fromVersion").toString(),
              QStringLiteral("0.0"));
}

} // namespace

// ---- online: the maker's service as a local HTTPS peer with its own test CA ---------------------

namespace {

using gantrel::core::helpers::http::HttpsOps;
using gantrel::test::net::NetPeer;
using gantrel::test::net::TestPki;

const QString kLatestArvion = QStringLiteral("/website_api/v2/firmware/latest/?format=json&type=0");
const QString kLatestLater = QStringLiteral("/website_api/v2/firmware/latest/?format=json&type=1");
const QString kImagePath = QStringLiteral("/fw/torvel.bin");

QJsonObject binaryAnswer(const QByteArray& body)
{
    QJsonArray bytes;
    for (const char c : body)
        bytes.append(static_cast<unsigned char>(c));
    return QJsonObject{{"status", 200}, {"body", bytes}};
}

QJsonObject latestAnswer(const QString& url, const QString& hash)
{
    const QJsonObject item{{"firmware_url", url}, {"file_hash", hash}};
    return QJsonObject{
        {"status", 200},
        {"body",
         QString::fromUtf8(QJsonDocument(QJsonObject{{"items", QJsonArray{item}}}).toJson(QJsonDocument::Compact))}};
}

QString sha1(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

class FWUpdaterOnlineTest : public FWUpdaterTest
{
protected:
    static void SetUpTestSuite()
    {
        s_pki = new TestPki();
        ASSERT_TRUE(s_pki->ok()) << s_pki->diagnostics().toStdString();
        s_server = NetPeer::https(s_pki->server().cert, s_pki->server().key).release();
        ASSERT_TRUE(s_server->ok()) << s_server->output().toStdString();
        HttpsOps::setTrustSourcesForTesting(HttpsOps::TrustSources{s_pki->rootCa(), std::nullopt});
    }
    static void TearDownTestSuite()
    {
        HttpsOps::setTrustSourcesForTesting(std::nullopt);
        delete s_server;
        delete s_pki;
        s_server = nullptr;
        s_pki = nullptr;
    }

    void makeOnline()
    {
        FWUpdater::Settings settings;
        settings.timings = fastTimings();
        settings.cacheFolder = cache.path();
        settings.webServiceBase = QUrl(s_server->base());
        settings.torvel = [this] { return plugged->torvel(); };
        settings.uploader = [](const QString&, const QString&) { return true; };
        settings.runAsync = [](std::function<void()> task) { task(); };
        updater = std::make_shared<FWUpdater>(settings);
    }
    QByteArray cached() const
    {
        QFile file(QDir(cache.path()).filePath(FWUpdater::ARVION_CACHE_FILE));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static inline TestPki* s_pki = nullptr;
    static inline NetPeer* s_server = nullptr;
};

TEST_F(FWUpdaterOnlineTest, DownloadIsCheckedCachedAndFlashedThenTheCacheServesTheNextRun)
{
    const QByteArray image = imageOf(700);
    ASSERT_TRUE(s_server->setRoutes(QJsonObject{{kLatestArvion, latestAnswer(kImagePath, sha1(image))},
                                                {kLatestLater, latestAnswer(kImagePath, sha1(image))},
                                                {kImagePath, binaryAnswer(image)}}));
    connect();
    makeOnline();
    const auto download = std::make_shared<CountingNotifier>();
    ASSERT_TRUE(updater->startOnline(false, download, notifier));
    ASSERT_TRUE(finished());
    EXPECT_EQ(updater->getState(), State::FINISHED_SUCCESSFULLY);
    EXPECT_EQ(download->results(), std::vector<bool>{true});
    ASSERT_TRUE(plugged->bootloader());
    EXPECT_EQ(plugged->bootloader()->image(), SimulatedTorvelBootloader::padded(image));
    EXPECT_EQ(cached(), image);

    // The service is down now: the second run flashes the cached file without asking it.
    ASSERT_TRUE(s_server->setRoutes(QJsonObject{}));
    ASSERT_TRUE(eventually([&] { return plugged->isApplicationConnected(); }));
    ASSERT_TRUE(plugged->unit().waitForFrames(6, 6, 2, 5000ms));
    const auto first = plugged->bootloader();
    ASSERT_TRUE(updater->startOnline(false, download, notifier));
    ASSERT_TRUE(finished());
    EXPECT_EQ(updater->getState(), State::FINISHED_SUCCESSFULLY);
    ASSERT_NE(plugged->bootloader(), first);
    EXPECT_EQ(plugged->bootloader()->image(), SimulatedTorvelBootloader::padded(image));
}

TEST_F(FWUpdaterOnlineTest, RefusedDownloadsFlashNothingAndCacheNothing)
{
    const QByteArray image = imageOf(300);
    struct Case
    {
        const char* name;
        QString url;
        QString hash;
    };
    const Case cases[] = {
        {"tampered", kImagePath, sha1(image + "x")},
        {"hashOnlyEqualByCase", kImagePath, sha1(image).toUpper()},
        {"otherHost", QStringLiteral("@other.host/x"), sha1(image)},
    };
    connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s_server->setRoutes(QJsonObject{{kLatestArvion, latestAnswer(c.url, c.hash)},
                                                    {kLatestLater, latestAnswer(c.url, c.hash)},
                                                    {kImagePath, binaryAnswer(image)}}));
        makeOnline();
        const auto download = std::make_shared<CountingNotifier>();
        ASSERT_TRUE(updater->startOnline(false, download, notifier));
        ASSERT_TRUE(finished());
        EXPECT_EQ(errorRow(), FWUpdateError::E::UPDATE_SERVER_DOWN);
        EXPECT_EQ(download->results(), std::vector<bool>{false});
        EXPECT_TRUE(cached().isEmpty());
        EXPECT_TRUE(plugged->unit().receivedFrames(5, 1).empty());
    }
}

} // namespace
