// The Brenna torque-sensor calibration on a simulated Torvel unit with shortened waits: the
// unit plays its user-calibration sub-states through its live data, the test confirms the
// hands-off moment as the window does, and the report goes to a recording uploader (and, in one
// case, to the S3 stand-in).
#include "support/core/BreCalibrationBench.h"

#include "core/process/PythonJsonCheck.h"
#include "core/helpers/ProcessLogUploader.h"
#include "core/helpers/http/HttpsOps.h"
#include "core/process/brenna/brecalibration/BreCalibrationReport.h"
#include "support/net/NetPeer.h"
#include "support/net/TestPki.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace gantrel::core::process::brecalibration {
namespace {

using ::gantrel::test::arvion::CalibrationFrame;
using ::gantrel::test::arvion::CalibrationScript;
using ::gantrel::test::arvion::calibrationLiveData;
using ::gantrel::test::arvion::playUserCalibration;
using ::gantrel::test::brecalibration::BreCalibrationBench;
using State = TSCalibration::State;

// The name is the folder, 36 characters of lower-case hex digits or dashes, a dash, ten digits and
// the suffix. The pattern does not check where the dashes stand; the object store test does that
// for the UUID part.
const QRegularExpression kReportName(QStringLiteral("^process_271/[0-9a-f-]{36}-\\d{10}\\.json$"));

// Keeps the order and the repeats of the error store, so comparing with a list checks the number
// and the sequence of errors as well as their codes.
QStringList codesOf(const std::vector<ProcessError>& errors)
{
    QStringList codes;
    for (const auto& e : errors)
        codes << e.getGlobalCode();
    return codes;
}

// Counts over everything the unit has received so far, including what a process sends when it is
// created. Tests that care about one phase take a count beforehand or use sentAfterStart.
std::size_t framesOf(::gantrel::test::arvion::SimulatedTorvelUnit& unit, std::uint8_t group, std::uint8_t item)
{
    return unit.receivedFrames(group, item).size();
}

// Whether [group, item] came in after the last [5,16].
bool sentAfterStart(::gantrel::test::arvion::SimulatedTorvelUnit& unit, std::uint8_t group, std::uint8_t item)
{
    // The frames are walked in order of arrival, and each start clears what was seen. With [5,17],
    // [5,16], [5,17] the answer for [5,17] is true; with [5,17], [5,16] it is false, because that
    // cancel came before the start.
    const auto frames = unit.receivedFrames();
    bool started = false, seen = false;
    for (const QByteArray& f : frames) {
        // A frame of fewer than two bytes has no group and item to compare, and at() must not be
        // called beyond the end.
        if (f.size() < 2)
            continue;
        if (f.at(0) == 5 && f.at(1) == 16) {
            started = true;
            seen = false;
        } else if (started && f.at(0) == group && f.at(1) == item) {
            seen = true;
        }
    }
    return seen;
}

class TSCalibrationTest : public testing::Test
{
protected:
    BreCalibrationBench bench;
};

TEST_F(TSCalibrationTest, ErrorTableAndTexts)
{
    using E = TSCalibrationError::E;
    struct Row
    {
        E e;
        const char* code;
        const char* message;
    };
    // A global code is the process number 271 followed by the error number in three digits, so
    // error number 4 gives 271004. The loop also takes each number back through getByCode to its
    // enumerator.
    const Row rows[] = {{E::EXIT_BY_USER, "271000", "Exit by user"},
                        {E::UNKNOWN, "271001", "Unknown error occurred"},
                        {E::TORVEL_BUSY, "271002", "The torvel is busy try again"},
                        {E::OPERATION_TIMEOUT, "271003", "The calibration process timed out"},
                        {E::CALIBRATION_FAILED, "271004", "The calibration process failed with state"}};
    for (const Row& r : rows) {
        const TSCalibrationError error(r.e);
        EXPECT_EQ(error.getGlobalCode(), r.code);
        EXPECT_EQ(error.getMessage(), r.message);
        EXPECT_EQ(error.getLevel(), ProcessError::ErrorLevel::SEVERE);
        EXPECT_EQ(error.getCategory(), -1);
        EXPECT_EQ(TSCalibrationError::getByCode(error.getErrorNumber()), r.e);
    }
    // Numbers outside the table give an empty result. 5 is the first one after CALIBRATION_FAILED.
    EXPECT_FALSE(TSCalibrationError::getByCode(5));
    EXPECT_FALSE(TSCalibrationError::getByCode(-1));
    // The text ends with a colon and a space even without details. Each detail then follows as a
    // dash, its text, a comma and a space, which is why the next expected string ends in "-NA, ".
    EXPECT_EQ(TSCalibrationError(E::TORVEL_BUSY).toString(), "Error 271002: The torvel is busy try again: ");
    EXPECT_EQ(TSCalibrationError(E::CALIBRATION_FAILED, {"NA"}).toString(),
              "Error 271004: The calibration process failed with state: -NA, ");
    // The factory calibrationFailed() is not the enumerator CALIBRATION_FAILED: it gives 271006 at
    // level ERROR, while the enumerator gives 271004 at level SEVERE. The factory codes 271006 and
    // 271007 have no row in the table above.
    EXPECT_EQ(TSCalibrationError::calibrationFailed().getGlobalCode(), "271006");
    EXPECT_EQ(TSCalibrationError::calibrationFailed().getLevel(), ProcessError::ErrorLevel::ERROR);
    EXPECT_EQ(TSCalibrationError::motorTimeOut().getGlobalCode(), "271007");
    EXPECT_EQ(TSCalibrationError::motorTimeOut().getMessage(), "motor time out");
}

// The outcome of one run per way the unit can behave.
TEST_F(TSCalibrationTest, ScenarioTable)
{
    using F = CalibrationFrame;
    // One way the unit can behave and what the run must leave behind: the exact list of error
    // codes, whether a report went out, and the state recorded just before FINISHED.
    struct Case
    {
        const char* name;
        std::function<void(::gantrel::test::arvion::SimulatedTorvelUnit&)> play;
        QStringList codes;
        bool uploaded;
        State lastBeforeFinished;
    };
    // Runs that fail while still in WAITING_SYSTEM_STATE upload nothing. Runs that get to
    // IN_PROGRESS or beyond upload a report even when they failed. A unit that never gets ready
    // gives 271002, whereas one that is ready but does not react to the start gives 271003.
    const Case cases[] = {
        {"already operational, DONE without errors", [](auto& u) { playUserCalibration(u); }, {}, true, State::CALIBRATION_DONE},
        {"DONE with offset high and motor time-out",
         [](auto& u) {
             // Both flags are set, 0x40 | 0x20 = 0x60, yet one error is expected: offset high
             // takes precedence and the motor time-out is not reported beside it. The time-out
             // alone, 0x20, gives 271007 in a later case.
             playUserCalibration(u, {4, 0x40 | 0x20, 0, 550});
         },
         {"271006"},
         true,
         State::CALIBRATION_DONE},
        {"DONE with the inclination flag",
         [](auto& u) {
             // The flag sits in the third value here, not the second, and leads to the same 271006
             // as offset high.
             playUserCalibration(u, {4, 0, 0x02, 550});
         },
         {"271006"},
         true,
         State::CALIBRATION_DONE},
        {"DONE with motor time-out only",
         [](auto& u) {
             playUserCalibration(u, {4, 0x20, 0, 550});
         },
         {"271007"},
         true,
         State::CALIBRATION_DONE},
        {"DONE with calibration not needed only",
         [](auto& u) {
             // This flag adds no error, so the run counts as successful and its report must carry
             // no "Errors".
             playUserCalibration(u, {4, 0x80, 0, 550});
         },
         {},
         true,
         State::CALIBRATION_DONE},
        {"never operational",
         [](auto& u) { u.setLiveData(calibrationLiveData({F{F::START}})); },
         {"271002"},
         false,
         State::WAITING_SYSTEM_STATE},
        {"start request ignored",
         [](auto& u) { u.setLiveData(calibrationLiveData({F{}})); },
         {"271003"},
         false,
         State::WAITING_SYSTEM_STATE},
        {"dropped to operational during IN_PROGRESS",
         [](auto& u) {
             playUserCalibration(u);
             // Changes only what the unit plays after a [5,18] request, so the run passes normally
             // up to that point. Then one IN_PROGRESS frame is followed by a default frame, which
             // takes the unit out of calibration before it was done.
             u.setLiveDataOnRequest(
                 5, 18, calibrationLiveData({F{F::USER_CALIBRATION, F::IN_PROGRESS, 0, 0, 600, 0x0B, 4}, F{}}));
         },
         {"271004"},
         true,
         State::IN_PROGRESS},
        {"no live data at all", [](auto& u) { u.setLiveData({}); }, {"271002"}, false, State::WAITING_SYSTEM_STATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own bench, so frames, state changes and uploads from an earlier case
        // cannot count towards this one.
        BreCalibrationBench local;
        c.play(local.unit());
        auto process = local.makeProcess();
        ASSERT_TRUE(process->start());
        ASSERT_TRUE(local.finishedAndRecorded(process));
        EXPECT_EQ(codesOf(process->getAllErrors()), c.codes);
        const auto changes = local.changes();
        // The check below reads the second entry from the end, so the run must stop here if there
        // are fewer than two.
        ASSERT_GE(changes.size(), 2u);
        EXPECT_EQ(changes.back().state, State::FINISHED);
        EXPECT_EQ(changes[changes.size() - 2].state, c.lastBeforeFinished);
        const auto uploads = local.uploads();
        // An ASSERT, because uploads[0] is read below when a report is expected.
        ASSERT_EQ(uploads.size(), c.uploaded ? 1u : 0u);
        if (c.uploaded) {
            EXPECT_TRUE(kReportName.match(uploads[0].name).hasMatch()) << uploads[0].name.toStdString();
            const QJsonObject json = QJsonDocument::fromJson(uploads[0].content.toUtf8()).object();
            // Success and the "Errors" key exclude each other: an empty code list means success
            // and no key, any code means the opposite.
            EXPECT_EQ(json.value("success").toBool(), c.codes.isEmpty());
            EXPECT_EQ(json.contains("Errors"), !c.codes.isEmpty());
        }
        // The unit's calibration is cancelled at the end of every run that got to ask for it.
        if (framesOf(local.unit(), 5, 16) > 0) {
            // A plain count of [5,17] would not do, since a new process already sends one when it
            // is created. The wait allows for the frame reaching the unit after the process has
            // finished.
            EXPECT_TRUE(::gantrel::test::eventually([&] { return sentAfterStart(local.unit(), 5, 17); }));
        }
        EXPECT_FALSE(local.heartBeat());
    }
}

TEST_F(TSCalibrationTest, NeverOperationalGivesOneBusyErrorAndCancelsOnTheUnit)
{
    bench.unit().setLiveData(calibrationLiveData({CalibrationFrame{CalibrationFrame::START}}));
    auto process = bench.makeProcess();
    // The new process's own cancel has reached the unit.
    ASSERT_TRUE(::gantrel::test::eventually([&] { return framesOf(bench.unit(), 5, 17) == 1; }));
    // The wait above pins this number. Without it, the creation's cancel could arrive late and be
    // taken for the one that the end of the run sends.
    const std::size_t cancelsBefore = 1;
    ASSERT_TRUE(process->start());
    ASSERT_TRUE(bench.finishedAndRecorded(process));
    const auto errors = process->getAllErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].getGlobalCode(), "271002");
    // 1 + 1 = 2: one cancel from the creation and exactly one from the failed run, even though
    // that run never asked for a calibration.
    EXPECT_TRUE(::gantrel::test::eventually([&] { return framesOf(bench.unit(), 5, 17) == cancelsBefore + 1; }));
    EXPECT_TRUE(::gantrel::test::eventually([&] { return framesOf(bench.unit(), 4, 2) >= 1; }));
    // The unit never became operational, so the start request must not have been sent at all.
    EXPECT_EQ(framesOf(bench.unit(), 5, 16), 0u);
}

TEST_F(TSCalibrationTest, HeartBeatRunsExactlyWhileTheProcessIsOutOfIdle)
{
    playUserCalibration(bench.unit());
    auto process = bench.makeProcess();
    // Creating the process leaves it in IDLE, and the heart-beat must not start before start() is
    // called.
    EXPECT_FALSE(bench.heartBeat());
    ASSERT_TRUE(process->start());
    ASSERT_TRUE(bench.finishedAndRecorded(process));
    const auto changes = bench.changes();
    QStringList seen;
    for (const auto& c : changes) {
        seen << TSCalibration::toString(c.state);
        // Each recorded change carries the heart-beat as it was at that moment. It must be on in
        // every state of the run and already off when FINISHED is recorded.
        EXPECT_EQ(c.heartBeat, c.state != State::FINISHED) << TSCalibration::toString(c.state).toStdString();
    }
    // The full path of a successful run. IDLE is absent because the process is in it before the
    // first change.
    EXPECT_EQ(seen,
              (QStringList{"WAITING_SYSTEM_STATE", "WAIT_PRECONDITIONS", "WAIT_USER_PEDALING", "WAIT_CONFIRM_MOTOR_RUN",
                           "IN_PROGRESS", "OFFSET_CHECKING", "CALIBRATION_DONE", "FINISHED"}));
    // One start for the whole run: the heart-beat is not restarted from state to state.
    EXPECT_EQ(bench.heartBeatStarts(), 1);
}

TEST_F(TSCalibrationTest, UserStopWhilePedalingStoresBothStopsAndUploadsNothing)
{
    // The process must still be in WAIT_USER_PEDALING when stopProcess() is called. The first
    // value is 40 here, against 4 in the other scripts of this file.
    playUserCalibration(bench.unit(), {40, 0, 0, 550});
    auto process = bench.makeProcess();
    ASSERT_TRUE(process->start());
    ASSERT_TRUE(::gantrel::test::eventually([&] { return process->getCurrentState() == State::WAIT_USER_PEDALING; }));
    // Taken just before the stop, because [4,2] may have been sent earlier. The check at the end
    // therefore asks for more than this count and not for a fixed number.
    const std::size_t liveStops = framesOf(bench.unit(), 4, 2);
    process->stopProcess();
    ASSERT_TRUE(bench.finishedAndRecorded(process));
    // A stop by the user leaves two entries in this order, the general 000000 and then the
    // process's own 271000.
    EXPECT_EQ(codesOf(process->getAllErrors()), (QStringList{"000000", "271000"}));
    EXPECT_TRUE(::gantrel::test::eventually([&] { return sentAfterStart(bench.unit(), 5, 17); }));
    EXPECT_TRUE(::gantrel::test::eventually([&] { return framesOf(bench.unit(), 4, 2) > liveStops; }));
    // Errors are stored but no report goes out, unlike a calibration that fails on the unit while
    // in progress.
    EXPECT_TRUE(bench.uploads().empty());
    EXPECT_FALSE(bench.heartBeat());
}

TEST_F(TSCalibrationTest, TwoRunsOnOneInstance)
{
    // The first run must end with an error, here the motor time-out. Otherwise the empty error
    // store after the second run would prove nothing.
    playUserCalibration(bench.unit(), {4, 0x20, 0, 550});
    auto process = bench.makeProcess();
    ASSERT_TRUE(process->start());
    ASSERT_TRUE(bench.finishedAndRecorded(process));
    EXPECT_EQ(codesOf(process->getAllErrors()), QStringList{"271007"});
    // The second run starts from FINISHED with an empty error store and its own heart-beat.
    playUserCalibration(bench.unit());
    // Drops the first run's changes, so the WAITING_SYSTEM_STATE found below can only come from
    // the second run.
    bench.clearChanges();
    ASSERT_TRUE(process->start());
    ASSERT_TRUE(bench.finishedAndRecorded(process));
    EXPECT_TRUE(process->getAllErrors().empty());
    const auto changes = bench.changes();
    EXPECT_TRUE(std::any_of(changes.begin(), changes.end(),
                            [](const auto& c) { return c.state == State::WAITING_SYSTEM_STATE; }));
    EXPECT_EQ(changes.back().state, State::FINISHED);
    // clearChanges() does not reset this count or the uploads, so both cover the two runs
    // together: 1 + 1 = 2.
    EXPECT_EQ(bench.heartBeatStarts(), 2);
    const auto uploads = bench.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    // Each report needs its own name, even from the same instance.
    EXPECT_NE(uploads[0].name, uploads[1].name);
}

TEST_F(TSCalibrationTest, InitReplacesTheInstanceAndCancelsOnTheUnit)
{
    auto first = bench.makeProcess();
    EXPECT_EQ(TSCalibration::getInstance(), first);
    EXPECT_EQ(first->getCurrentState(), State::IDLE);
    EXPECT_TRUE(::gantrel::test::eventually([&] { return framesOf(bench.unit(), 5, 17) >= 1; })); // onCreate's cancel
    // The two creations account for two [5,17] frames. The third one awaited below has to come
    // from the end of the first process.
    auto second = bench.makeProcess();
    EXPECT_EQ(TSCalibration::getInstance(), second);
    EXPECT_NE(first, second);
    // The first one was destroyed: cancel again and a live-data stop.
    EXPECT_TRUE(::gantrel::test::eventually([&] { return framesOf(bench.unit(), 5, 17) >= 3; }));
}

TEST_F(TSCalibrationTest, ReportIsReadByPythonJson)
{
    // Only 0x40 is set, so the failed report holds a single error, 271006, and can be compared as
    // a whole.
    playUserCalibration(bench.unit(), {4, 0x40, 0, 550});
    auto process = bench.makeProcess();
    ASSERT_TRUE(process->start());
    ASSERT_TRUE(bench.finishedAndRecorded(process));
    const auto uploads = bench.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    const QString failed = uploads[0].content;
    // A successful report from its parts: no "Errors", warnings dropped.
    data::BreCalibrationReport good{data::GantrelReport(), data::BreBikeReport(data::TorvelRecords{})};
    // The only entry is a warning. The report must leave it out, and with nothing left the
    // "Errors" key must be missing altogether, not present as an empty list.
    good.setErrorList({ProcessError(9, ProcessCode::BRE_TORQUE_CALIBRATION, -1, ProcessError::ErrorLevel::WARNING, "w")});
    good.setSuccess(true);
    // Each pair is a JSON text and a Python condition on the parsed object j. Comparing set(j)
    // with the four names also catches a key too many.
    core::test::expectJsonHolds({
        {failed, "j['version'] == 1 and j['success'] is False"},
        {failed, "j['Errors'] == [{'Code': '271006', 'Level': 'ERROR', 'Description': 'calibration failed'}]"},
        {failed, "isinstance(j['Gantrel'], dict) and isinstance(j['Bike'], dict)"},
        {good.toJsonString(),
         "j['success'] is True and 'Errors' not in j and set(j) == {'version','success','Gantrel','Bike'}"},
    });
}

// The report's name and text as the object store receives them (the S3 stand-in of the
// network tests, which checks the request's signature itself).
TEST_F(TSCalibrationTest, ReportArrivesAtTheObjectStoreUnderItsName)
{
    using helpers::ProcessLogUploader;
    using helpers::http::HttpsOps;
    ::gantrel::test::net::TestPki pki;
    ASSERT_TRUE(pki.ok()) << pki.diagnostics().toStdString();
    HttpsOps::setTrustSourcesForTesting(HttpsOps::TrustSources{HttpsOps::DEFAULT_SYSTEM_BUNDLE, pki.rootCa()});
    auto store = ::gantrel::test::net::NetPeer::python(
        ::gantrel::test::net::S3_STANDIN_PY, {"--cert", pki.server().cert, "--key", pki.server().key, "--access-key",
                                              "AKIDTEST", "--secret", "calibration-secret", "--region", "eu-central-1"});
    ASSERT_TRUE(store->ok()) << store->output().toStdString();
    // Credentials enciphered as the installation keeps them (openssl: PBKDF2-SHA512, AES-256-CBC).
    const auto openssl = [](const QStringList& args, const QByteArray& input) {
        QProcess p;
        p.start("openssl", args);
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(30000);
        return p.readAllStandardOutput().trimmed();
    };
    ProcessLogUploader::Settings s;
    s.keyPassword = "a calibration password";
    s.keySalt = "0123456789abcdefghij0123456789abcdefghij0123456789";
    // The key is derived from the same password and salt that the uploader gets in its settings,
    // so that it can decipher the credentials. openssl prints the 32 bytes as hex pairs joined by
    // colons; without the colons they are the 64 digits that -K expects.
    const QByteArray key = openssl({"kdf", "-keylen", "32", "-kdfopt", "digest:SHA512", "-kdfopt", "pass:" + s.keyPassword,
                                    "-kdfopt", "salt:" + s.keySalt, "-kdfopt", "iter:40000", "PBKDF2"},
                                   {})
                               .replace(":", "");
    // 16 bytes, the AES block size. openssl takes it as hex, whereas the stored credentials carry
    // it in base64.
    const QByteArray iv(16, '\x07');
    const QByteArray cipher = openssl({"enc", "-aes-256-cbc", "-K", QString::fromLatin1(key), "-iv",
                                       QString::fromLatin1(iv.toHex()), "-base64", "-A"},
                                      "AKIDTEST:calibration-secret");
    // The stored form is the initialisation vector and the cipher text, both in base64, joined by
    // a colon. Base64 has no colon of its own, so the two parts can be split again.
    s.encipheredCredentials = QString::fromLatin1(iv.toBase64()) + ":" + QString::fromLatin1(cipher);
    s.bucket = "process-logs";
    s.endpoint = store->base();
    ProcessLogUploader::setDevelopmentBuild(false);

    std::mutex mutex;
    QStringList names;
    auto settings = bench.settings();
    // Notes the name and then does the real upload. The lock covers only the append, so it is not
    // held during the network transfer. The lambda refers to mutex, names and s, which must
    // outlive its last call.
    settings.uploader = [&](const QString& content, const QString& name) {
        {
            std::lock_guard lock(mutex);
            names << name;
        }
        return ProcessLogUploader::uploadLog(content, name, s);
    };
    playUserCalibration(bench.unit());
    auto process = bench.makeProcess(settings, true);
    ASSERT_TRUE(process->start());
    ASSERT_TRUE(bench.finishedAndRecorded(process));
    std::lock_guard lock(mutex);
    // The name is used as an index and in the address below, so exactly one upload must have been
    // recorded.
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(kReportName.match(names[0]).hasMatch()) << names[0].toStdString();
    // Reads the object back from the store by bucket and name, which shows that it was kept under
    // that name and not merely sent.
    const QString stored = HttpsOps::get(store->url("/process-logs/" + names[0]), std::chrono::seconds(10));
    core::test::expectJsonHolds({{stored, "j['success'] is True and j['version'] == 1"}});
    // The UUID part is one in its standard text form.
    const QString uuid = names[0].mid(12, 36);
    // Python parses the text and prints it in standard form, so equality means that the dashes and
    // the lower case were already right. The name pattern alone would accept 36 dashes.
    EXPECT_EQ(core::test::runPython("import uuid,sys; print(str(uuid.UUID(sys.stdin.read().strip())))", uuid.toUtf8()),
              QStringList{uuid});
    // The trust sources are static, so tests that run later in this program would otherwise still
    // use this test's root.
    HttpsOps::setTrustSourcesForTesting(std::nullopt);
}

} // namespace
} // namespace gantrel::core::process::brecalibration
