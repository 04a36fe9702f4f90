// The battery firmware updater on a simulated unit: archives made with 7z (ZIP, AES-256) and a
// test password, the unit's system information deciding the battery type, its chunk
// acknowledgements and its internal states after the flashing request. Each run ends with the
// error and the states it should, and nothing is sent to the unit when the run cannot go on.
#include "core/process/brenna/BatteryFWUpdate/BatteryFWUpdater.h"

#include "arvion/torvel/TorvelFrames.h"
#include "core/process/brenna/BatteryFWUpdate/BatteryFirmwareArchive.h"
#include "support/arvion/BatteryFirmwareArchives.h"
#include "support/arvion/TorvelOnSimulatedUnit.h"
#include "support/connectivity/SpawnedProcess.h"
#include "support/quorra/CapturingConsole.h"
#include "support/utility/Eventually.h"
#include "support/utility/ZipBomb.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"
#include "utility/ZipperError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

namespace {

using namespace std::chrono_literals;
using gantrel::core::process::BatteryFWUpdate::BatteryFirmwareArchive;
using gantrel::core::process::BatteryFWUpdate::BatteryFWUpdateError;
using gantrel::core::process::BatteryFWUpdate::BatteryFWUpdater;
using gantrel::test::eventually;
using gantrel::test::SpawnedProcess;
using gantrel::test::arvion::TorvelOnSimulatedUnit;
using E = BatteryFWUpdateError::E;
using MODULE = gantrel::arvion::ArvionModule::MODULE;
using State = BatteryFWUpdater::State;

const QString kPassword = gantrel::test::arvion::kBatteryArchivePassword;
using gantrel::test::arvion::archiveOf;
using gantrel::test::arvion::kHex250;
using gantrel::test::arvion::kHex250X;
using gantrel::test::arvion::manifestOf;

QByteArray frame(const QString& command)
{
    return torveltest::toArray(torveltest::buildFrame(command));
}

class CountingNotifier : public gantrel::utility::FirmwareUpdaterNotifier
{
public:
    void updateProgress(double) override {}
    void updateFinished(bool) override {}
    void transmissionUSBFinished(bool complete) override { transmitted = complete ? 1 : -1; }
    std::atomic<int> transmitted{0};
};

// One run: what the unit answers, what the archive holds, what the technician does.
struct RunCase
{
    const char* name;
    double version;
    QString sysinfo;
    std::vector<std::pair<QString, int>> files;
    std::vector<int> liveStates;
    bool cancelAtWarning;
    std::optional<E> error;
    bool confirmationAsked; // USER_ACTION_CONNECT shown
    bool sent;              // battery chunks reached the unit
};

class BatteryFWUpdaterTest : public ::testing::TestWithParam<RunCase>
{
protected:
    void SetUp() override
    {
        gantrel::utility::OutputConsole::resetForTesting();
        gantrel::utility::OutputConsole::init(console);
    }
    void TearDown() override
    {
        updater.reset();
        gantrel::utility::OutputConsole::resetForTesting();
    }

    // The unit outlives the updater (a member declared before it).
    TorvelOnSimulatedUnit& connectUnit(double version)
    {
        m_link = std::make_unique<TorvelOnSimulatedUnit>(version);
        return *m_link;
    }

    void make(TorvelOnSimulatedUnit& link, std::function<QString()> password)
    {
        BatteryFWUpdater::Settings settings;
        settings.timings.deviceUpdateWait = 1500ms;
        settings.timings.operationalWait = 1500ms;
        settings.timings.afterConnectPause = 10ms;
        settings.timings.bootloaderPassPause = 1ms;
        settings.torvel = [&link] {
            return std::shared_ptr<gantrel::arvion::torvel::Torvel>(&link.torvel(), [](auto*) {});
        };
        settings.password = std::move(password);
        updater = std::make_shared<BatteryFWUpdater>(settings);
        changes = gantrel::utility::PropertyChangeListener::fromFunction([this](const auto&) {
            std::lock_guard lock(mutex);
            states.push_back(updater->getState());
        });
        updater->addPropertyChangeListener(changes);
    }
    bool saw(State state)
    {
        std::lock_guard lock(mutex);
        return std::find(states.begin(), states.end(), state) != states.end();
    }
    bool ended()
    {
        return eventually(
            [&] {
                const State s = updater->getState();
                return !updater->isBusy() && (s == State::FINISHED_SUCCESSFULLY || s == State::FINISHED_WITH_ERROR);
            },
            20s);
    }
    std::optional<E> errorRow() const
    {
        const auto error = updater->getError();
        return error ? std::optional(error->getRow()) : std::nullopt;
    }

    std::shared_ptr<gantrel::test::quorra::CapturingConsole> console =
        std::make_shared<gantrel::test::quorra::CapturingConsole>();
    std::unique_ptr<TorvelOnSimulatedUnit> m_link;
    std::shared_ptr<BatteryFWUpdater> updater;
    std::shared_ptr<gantrel::utility::PropertyChangeListener> changes;
    std::shared_ptr<CountingNotifier> notifier = std::make_shared<CountingNotifier>();
    std::mutex mutex;
    std::vector<State> states;
};

TEST_P(BatteryFWUpdaterTest, RunEndsAsTheUnitAndTheArchiveDecide)
{
    const RunCase& c = GetParam();
    TorvelOnSimulatedUnit& link = connectUnit(c.version);
    link.unit().setAnswer(6, 1, frame(c.sysinfo));
    link.unit().setAnswer(16, 2, QByteArray(1, '\x01')); // the battery flashing has started
    std::vector<QByteArray> live;
    for (int state : c.liveStates)
        live.push_back(frame(QStringLiteral("live state=%1").arg(state)));
    link.unit().setLiveData(live);
    std::map<QString, QByteArray> entries{{"manifest", manifestOf("1.0", c.files)}};
    for (const auto& [name, code] : c.files)
        entries[name] = code == 5 ? kHex250 : kHex250X;
    const QByteArray archive = archiveOf(entries, kPassword);
    ASSERT_FALSE(archive.isEmpty()) << "7z is needed";
    make(link, [] { return kPassword; });

    ASSERT_TRUE(updater->start(archive, notifier));
    // The technician answers what the window shows.
    std::atomic<bool> done{false};
    while (!done) {
        ASSERT_TRUE(eventually(
            [&] {
                const State s = updater->getState();
                return !updater->isBusy() || s == State::USER_ACTION_CONNECT
                       || s == State::USER_ACTION_NO_DISCONNECT_250 || s == State::USER_ACTION_NO_DISCONNECT_250X;
            },
            20s));
        const State s = updater->getState();
        if (!updater->isBusy())
            break;
        if (s == State::USER_ACTION_CONNECT) {
            updater->confirmBatteryConnected();
        } else if (c.cancelAtWarning) {
            updater->cancel();
            done = true;
        } else {
            updater->confirmNoDisconnect();
            done = true;
        }
        ASSERT_TRUE(eventually([&] { return updater->getState() != s; }));
    }
    ASSERT_TRUE(ended());

    EXPECT_EQ(errorRow(), c.error);
    EXPECT_EQ(updater->getState(), c.error ? State::FINISHED_WITH_ERROR : State::FINISHED_SUCCESSFULLY);
    EXPECT_EQ(saw(State::USER_ACTION_CONNECT), c.confirmationAsked);
    EXPECT_EQ(!link.unit().receivedFrames(16, 1).empty(), c.sent);
    EXPECT_EQ(saw(State::SENDING_FIRMWARE), c.sent);
    if (!c.error) {
        EXPECT_EQ(link.unit().receivedFrames(16, 2).size(), 1u) << "the flashing request";
        EXPECT_EQ(notifier->transmitted.load(), 1);
    }
    if (c.cancelAtWarning) {
        EXPECT_TRUE(saw(State::EXITED_BY_USER));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BatteryFWUpdaterTest,
                         ::testing::Values(RunCase{"batterySeenAtOnce",
                                                   2.21,
                                                   "sysinfo minor=21 major=2 battery_variant=1 detected=2",
                                                   {{"fw250.hex", 5}, {"fw250x.hex", 6}},
                                                   {0xDD, 0xDD, 0xFF},
                                                   false,
                                                   std::nullopt,
                                                   false,
                                                   true},
                                           RunCase{"version202Accepted",
                                                   2.02,
                                                   "sysinfo minor=2 major=2 battery_variant=2 detected=2",
                                                   {{"fw250x.hex", 6}},
                                                   {0xDD, 0xFF},
                                                   false,
                                                   std::nullopt,
                                                   false,
                                                   true},
                                           RunCase{"version201Refused",
                                                   2.01,
                                                   "sysinfo minor=1 major=2 battery_variant=1 detected=2",
                                                   {{"fw250.hex", 5}},
                                                   {0xFF},
                                                   false,
                                                   E::ERROR_TRV_FW_NOT_SUPPORTED,
                                                   false,
                                                   false},
                                           RunCase{"unitInTheBike",
                                                   2.21,
                                                   "sysinfo minor=21 major=2 battery_variant=1 detected=3",
                                                   {{"fw250.hex", 5}},
                                                   {0xFF},
                                                   false,
                                                   E::TRV_CONNECTED_TO_BIKE,
                                                   false,
                                                   false},
                                           RunCase{"noFirmwareForTheDetectedType",
                                                   2.21,
                                                   "sysinfo minor=21 major=2 battery_variant=1 detected=2",
                                                   {{"fw250x.hex", 6}},
                                                   {0xFF},
                                                   false,
                                                   E::ERROR_READING_FIRMWARE_FILE,
                                                   false,
                                                   false},
                                           RunCase{"cancelAtTheWarning",
                                                   2.21,
                                                   "sysinfo minor=21 major=2 battery_variant=2 detected=2",
                                                   {{"fw250x.hex", 6}},
                                                   {0xFF},
                                                   true,
                                                   E::CANCELLED_BY_USER,
                                                   false,
                                                   false},
                                           RunCase{"noDeviceUpdate",
                                                   2.21,
                                                   "sysinfo minor=21 major=2 battery_variant=1 detected=2",
                                                   {{"fw250.hex", 5}},
                                                   {0xFF},
                                                   false,
                                                   E::ERROR_FLASHING_FIRMWARE,
                                                   false,
                                                   true},
                                           RunCase{"noOperational",
                                                   2.21,
                                                   "sysinfo minor=21 major=2 battery_variant=1 detected=2",
                                                   {{"fw250.hex", 5}},
                                                   {0xDD},
                                                   false,
                                                   E::TRV_COMMUNICATION_ERROR,
                                                   false,
                                                   true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The battery reports its update once, and operational after it, before the unit's answer to the
// flashing request comes: the worker looks only after that answer, and the run still succeeds.
TEST_F(BatteryFWUpdaterTest, AnUpdateReportedBeforeTheRequestsAnswerStillCounts)
{
    using Unit = gantrel::test::arvion::SimulatedTorvelUnit;
    TorvelOnSimulatedUnit& link = connectUnit(2.21);
    link.unit().setAnswer(6, 1, frame("sysinfo minor=21 major=2 battery_variant=1 detected=2"));
    link.unit().setAnswers(16, 2, {Unit::answer(16, 2, QByteArray(1, '\x01'), 300ms)});
    link.unit().setLiveData({frame("live state=255")});
    link.unit().setLiveDataOnRequest(16, 2, {frame("live state=221"), frame("live state=255")});
    const QByteArray archive = archiveOf({{"manifest", manifestOf("1.0", {{"fw250.hex", 5}})}, {"fw250.hex", kHex250}},
                                         kPassword);
    make(link, [] { return kPassword; });
    ASSERT_TRUE(updater->start(archive, notifier));
    ASSERT_TRUE(eventually([&] { return updater->getState() == State::USER_ACTION_NO_DISCONNECT_250; }));
    updater->confirmNoDisconnect();
    ASSERT_TRUE(ended());
    EXPECT_EQ(errorRow(), std::nullopt);
    EXPECT_EQ(updater->getState(), State::FINISHED_SUCCESSFULLY);
}

TEST_F(BatteryFWUpdaterTest, NoBatteryAnswerAsksTheBootloaderSixTimes)
{
    TorvelOnSimulatedUnit& link = connectUnit(2.21);
    link.unit().setAnswer(6, 1, frame("sysinfo minor=21 major=2 battery_variant=0 detected=0"));
    const QByteArray archive = archiveOf({{"manifest", manifestOf("1.0", {{"a.hex", 5}})}, {"a.hex", kHex250}},
                                         kPassword);
    make(link, [] { return kPassword; });
    ASSERT_TRUE(updater->start(archive, notifier));
    ASSERT_TRUE(eventually([&] { return updater->getState() == State::USER_ACTION_CONNECT; }));
    updater->confirmBatteryConnected();
    ASSERT_TRUE(ended());
    EXPECT_EQ(errorRow(), E::BATTERY_TYPE_NOT_DETECTED);
    EXPECT_TRUE(saw(State::DETECTING_BATTERY_TYPE_VIA_BOOTLOADER));
    EXPECT_EQ(link.unit().receivedFrames(16, 3).size(), 6u);
}

TEST_F(BatteryFWUpdaterTest, WithoutThePasswordNothingIsOpened)
{
    QTemporaryDir home;
    gantrel::utility::Secrets::setFilePathForTesting(home.filePath("deployment.properties"));
    TorvelOnSimulatedUnit& link = connectUnit(2.21);
    link.unit().setAnswer(6, 1, frame("sysinfo minor=21 major=2 battery_variant=1 detected=2"));
    const QByteArray archive = archiveOf({{"manifest", manifestOf("1.0", {{"a.hex", 5}})}, {"a.hex", kHex250}},
                                         kPassword);
    make(link, {});
    ASSERT_TRUE(updater->start(archive, notifier));
    ASSERT_TRUE(ended());
    gantrel::utility::Secrets::setFilePathForTesting(gantrel::utility::Secrets::defaultFilePath());
    EXPECT_EQ(errorRow(), E::ERROR_READING_FIRMWARE_FILE);
    EXPECT_TRUE(link.unit().receivedFrames(16, 1).empty());
    EXPECT_TRUE(console->lines().join('\n').contains(QStringLiteral("archive.password")))
        << console->lines().join('\n').toStdString();
}

TEST_F(BatteryFWUpdaterTest, WrongPasswordFailsReadingTheArchive)
{
    TorvelOnSimulatedUnit& link = connectUnit(2.21);
    link.unit().setAnswer(6, 1, frame("sysinfo minor=21 major=2 battery_variant=1 detected=2"));
    const QByteArray archive = archiveOf({{"manifest", manifestOf("1.0", {{"a.hex", 5}})}, {"a.hex", kHex250}},
                                         kPassword);
    make(link, [] { return QStringLiteral("another"); });
    ASSERT_TRUE(updater->start(archive, notifier));
    ASSERT_TRUE(ended());
    EXPECT_EQ(errorRow(), E::ERROR_READING_FIRMWARE_FILE);
    for (const QString& line : console->lines())
        EXPECT_FALSE(line.contains(kPassword));
}

// The manifest reader on its own: which battery type gets which file, and what is refused.
TEST(BatteryFirmwareArchiveTest, ManifestDecidesTheFirmwareOfEachType)
{
    const QHash<QString, QByteArray> onlyX{{"manifest", manifestOf("1.0", {{"x.hex", 6}})}, {"x.hex", "X"}};
    const auto firmwares = BatteryFirmwareArchive::firmwaresOf(onlyX);
    ASSERT_EQ(firmwares.size(), 1u);
    EXPECT_EQ(firmwares.at(MODULE::VESSA_250X), QByteArray("X"));

    const QHash<QString, QByteArray> later{
        {"manifest", manifestOf("1.0", {{"a.hex", 5}, {"b.hex", 5}})}, {"a.hex", "A"}, {"b.hex", "B"}};
    EXPECT_EQ(BatteryFirmwareArchive::firmwaresOf(later).at(MODULE::VESSA_250), QByteArray("B"));

    const QHash<QString, QByteArray> otherVersion{{"manifest", manifestOf("2.0", {{"a.hex", 5}})}, {"a.hex", "A"}};
    EXPECT_TRUE(BatteryFirmwareArchive::firmwaresOf(otherVersion).empty());

    const std::vector<QByteArray> refused{
        "", "[]", "{\"version\":1}", "{\"version\":\"1.0\"}", "{\"version\":\"1.0\",\"files\":[1]}",
        R"({"version":"1.0","files":[{"file_name":"missing.hex","applicable_modules":[]}]})",
        R"({"version":"1.0","files":[{"file_name":"a.hex","applicable_modules":[{"code":"3"}]}]})",
        R"({"version":"1.0","files":[{"file_name":"a.hex","applicable_modules":[{"code":3,"modules":[{"code":5.5}]}]}]})",
        // A code beyond int (the fuzzer's find: its conversion was undefined).
        R"({"version":"1.0","files":[{"file_name":"a.hex","applicable_modules":[{"code":31111111111111111111}]}]})",
        R"({"version":"1.0","files":[{"file_name":"a.hex","applicable_modules":[{"code":-3e12}]}]})",
        QByteArray(BatteryFirmwareArchive::MAX_MANIFEST_SIZE + 1, ' ')};
    for (const QByteArray& manifest : refused) {
        SCOPED_TRACE(manifest.left(80).toStdString());
        EXPECT_THROW(BatteryFirmwareArchive::firmwaresOf({{"manifest", manifest}, {"a.hex", "A"}}),
                     gantrel::core::process::BatteryFWUpdate::BatteryFirmwareArchiveError);
    }
    EXPECT_THROW(BatteryFirmwareArchive::firmwaresOf({{"a.hex", "A"}}),
                 gantrel::core::process::BatteryFWUpdate::BatteryFirmwareArchiveError);
}

// An archive is bounded by what a battery archive holds (a few HEX texts), not by what its
// headers claim: one that would unpack beyond the caps is refused before it costs memory.
TEST(BatteryFirmwareArchiveTest, AnArchiveBeyondItsCapsIsRefusedBeforeItIsInflated)
{
    using gantrel::test::ZipBombEntry;
    constexpr std::uint64_t MiB = 1024 * 1024;
    const QByteArray manifest = manifestOf("1.0", {{"a.hex", 5}});
    struct Case
    {
        const char* label;
        std::vector<ZipBombEntry> entries;
        const char* reason;
    };
    const std::vector<Case> cases{
        // Declared sizes over a cap: refused from the archive's directory, nothing inflated.
        {"one entry of 20 MiB", {{"manifest", manifest}, {"a.hex", kHex250, 20 * MiB}}, "\"a.hex\" is too large ("},
        {"five entries of 15 MiB",
         {{"manifest", manifest},
          {"a.hex", kHex250, 15 * MiB},
          {"b.hex", {}, 15 * MiB},
          {"c.hex", {}, 15 * MiB},
          {"d.hex", {}, 15 * MiB},
          {"e.hex", {}, 15 * MiB}},
         "unpacks to more than 67108864 bytes"},
        // Headers that understate: inflating stops at the caps.
        {"20 MiB declared as 1 KiB",
         {{"manifest", manifest}, {"a.hex", kHex250, 20 * MiB, 1024}},
         "\"a.hex\" is larger than 16777216 bytes"},
        {"five entries of 15 MiB declared as 1 KiB",
         {{"manifest", manifest},
          {"a.hex", kHex250, 15 * MiB, 1024},
          {"b.hex", {}, 15 * MiB, 1024},
          {"c.hex", {}, 15 * MiB, 1024},
          {"d.hex", {}, 15 * MiB, 1024},
          {"e.hex", {}, 15 * MiB, 1024}},
         "unpacks to more than 67108864 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            const auto firmwares = BatteryFirmwareArchive::read(gantrel::test::zipBomb(c.entries), kPassword);
            ADD_FAILURE() << "accepted, " << firmwares.size() << " firmwares";
        } catch (const gantrel::utility::ZipperError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "refused for another reason: " << e.what();
        }
    }
    // Just within the caps the same shape is read whole.
    const auto firmwares = BatteryFirmwareArchive::read(
        gantrel::test::zipBomb({{"manifest", manifest}, {"a.hex", kHex250, 15 * MiB}}), kPassword);
    ASSERT_EQ(firmwares.size(), 1u);
    EXPECT_EQ(firmwares.at(MODULE::VESSA_250).size(), kHex250.size() + qsizetype(15 * MiB));
    EXPECT_TRUE(firmwares.at(MODULE::VESSA_250).startsWith(kHex250));
}

TEST(BatteryFWUpdateErrorTest, CancelHasItsOwnTextAndCodesCarryNoProcess)
{
    EXPECT_EQ(BatteryFWUpdateError(E::CANCELLED_BY_USER).getMessage(), QStringLiteral("Cancelled by user"));
    EXPECT_EQ(BatteryFWUpdateError(E::TRV_CONNECTED_TO_BIKE).getGlobalCode(), QStringLiteral("000003"));
    EXPECT_EQ(BatteryFWUpdateError(E::TRV_COMMUNICATION_ERROR).getLocalizedDescription(),
              BatteryFWUpdateError(E::TRV_COMMUNICATION_ERROR).toString());
    // The user sees the bundle's text of the row's number.
    gantrel::core::process::ProcessContext::Providers providers;
    providers.coreBundle = [] {
        return [](const QString& key) -> std::optional<QString> {
            return key == QStringLiteral("battery_update.error_desc_6")
                       ? std::optional<QString>(QStringLiteral("Abgebrochen"))
                       : std::nullopt;
        };
    };
    gantrel::core::process::ProcessContext::install(providers);
    EXPECT_EQ(BatteryFWUpdateError(E::CANCELLED_BY_USER).getLocalizedDescription(), QStringLiteral("Abgebrochen"));
    EXPECT_EQ(BatteryFWUpdateError(E::INTERRUPTED).getLocalizedDescription(),
              QStringLiteral("The update was interrupted.\nPlease try again!"));
    gantrel::core::process::ProcessContext::resetForTesting();
}

} // namespace
