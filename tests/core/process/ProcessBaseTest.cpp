#include "ScriptedProcess.h"

#include "support/quorra/CapturingConsole.h"
#include "utility/ThisThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace gantrel::core::test;
using namespace gantrel::core::process;
using gantrel::utility::OutputConsole;
using Level = ProcessError::ErrorLevel;
using Status = ProcessStep::STEP_STATUS;
using Throw = StepScript::Throw;

namespace {

std::vector<Status> statuses(const ProcessBase& p)
{
    std::vector<Status> out;
    for (const auto& s : p.getSteps())
        out.push_back(s->getStatus());
    return out;
}

std::vector<QString> codes(const ProcessBase& p)
{
    std::vector<QString> out;
    for (const ProcessError& e : p.getAllErrors())
        out.push_back(e.getGlobalCode());
    return out;
}

StepScript step(std::int32_t number, const char* name, std::vector<ProcessError> reports = {}, Throw throws = Throw::NONE)
{
    StepScript s;
    s.number = number;
    s.name = QString::fromLatin1(name);
    s.reports = std::move(reports);
    s.throws = throws;
    return s;
}

std::shared_ptr<ScriptedProcess> runToEnd(std::vector<StepScript> script, bool continueOnFailure,
                                          std::vector<std::int32_t> skip = {})
{
    auto process = ProcessBase::create<ScriptedProcess>(std::move(script), true);
    EXPECT_TRUE(process->startProcess(continueOnFailure, skip));
    EXPECT_TRUE(process->waitForRuns(1));
    EXPECT_TRUE(eventually([&] { return !process->isRunning(); }));
    return process;
}

} // namespace

TEST(ProcessBaseTest, StepLoopFollowsLevelsContinuationAndSkips)
{
    const ProcessError warning = scriptError(10, Level::WARNING);
    const ProcessError error = scriptError(11, Level::ERROR);
    const ProcessError severe = scriptError(12, Level::SEVERE);
    const ProcessError exitByUser = scriptError(0, Level::WARNING);
    const ProcessError unknownWarning = scriptError(1, Level::WARNING);
    struct Case
    {
        const char* name;
        std::vector<StepScript> script; // steps numbered 1, 2, 3 named A, B, C
        bool continueOnFailure;
        std::vector<std::int32_t> skip;
        std::vector<Status> statuses;
        const char* hook;
        std::vector<QString> ran;
    };
    const std::vector<Case> cases = {
        {"all pass",
         {step(1, "A"), step(2, "B"), step(3, "C")},
         false,
         {},
         {Status::PASSED, Status::PASSED, Status::PASSED},
         "success",
         {"A", "B", "C"}},
        {"created out of order",
         {step(3, "C"), step(1, "A"), step(2, "B")},
         false,
         {},
         {Status::PASSED, Status::PASSED, Status::PASSED},
         "success",
         {"A", "B", "C"}},
        {"equal numbers keep creation order",
         {step(2, "B1"), step(1, "A"), step(2, "B2")},
         false,
         {},
         {Status::PASSED, Status::PASSED, Status::PASSED},
         "success",
         {"A", "B1", "B2"}},
        {"warning passes",
         {step(1, "A", {warning}), step(2, "B")},
         false,
         {},
         {Status::PASSED, Status::PASSED},
         "success",
         {"A", "B"}},
        {"error stops without continue",
         {step(1, "A", {error}), step(2, "B"), step(3, "C")},
         false,
         {},
         {Status::FAILED, Status::NA, Status::NA},
         "fail",
         {"A"}},
        {"error goes on with continue",
         {step(1, "A", {error}), step(2, "B"), step(3, "C")},
         true,
         {},
         {Status::FAILED, Status::PASSED, Status::PASSED},
         "fail",
         {"A", "B", "C"}},
        {"severe ends even with continue",
         {step(1, "A", {severe}), step(2, "B")},
         true,
         {},
         {Status::FAILED, Status::NA},
         "fail",
         {"A"}},
        {"unknown exception ends the run",
         {step(1, "A", {}, Throw::UNKNOWN), step(2, "B")},
         true,
         {},
         {Status::FAILED, Status::NA},
         "fail",
         {"A"}},
        {"interruption is a stop",
         {step(1, "A", {}, Throw::INTERRUPTED), step(2, "B")},
         true,
         {},
         {Status::STOPPED, Status::NA},
         "interrupted",
         {"A"}},
        {"number 0 stops at any level",
         {step(1, "A"), step(2, "B", {exitByUser}), step(3, "C")},
         true,
         {},
         {Status::PASSED, Status::STOPPED, Status::NA},
         "interrupted",
         {"A", "B"}},
        {"number 1 as warning ends at the next failure",
         {step(1, "A", {unknownWarning}), step(2, "B"), step(3, "C", {error}), step(4, "D")},
         true,
         {},
         {Status::PASSED, Status::PASSED, Status::FAILED, Status::NA},
         "fail",
         {"A", "B", "C"}},
        {"skipped steps",
         {step(1, "A"), step(2, "B", {error}), step(3, "C")},
         false,
         {2},
         {Status::PASSED, Status::SKIPPED, Status::PASSED},
         "success",
         {"A", "C"}},
        {"all skipped", {step(1, "A"), step(2, "B")}, false, {1, 2}, {Status::SKIPPED, Status::SKIPPED}, "success", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto process = runToEnd(c.script, c.continueOnFailure, c.skip);
        EXPECT_EQ(statuses(*process), c.statuses);
        EXPECT_EQ(process->hooks(), std::vector<QString>{QString::fromLatin1(c.hook)});
        EXPECT_EQ(process->ran(), c.ran);
        EXPECT_FALSE(process->isRunning());
        EXPECT_EQ(process->created(), 1);
    }
}

TEST(ProcessBaseTest, ThrownErrorsBecomeStoredErrors)
{
    StepScript thrower = step(1, "A", {}, Throw::PROCESS_ERROR);
    thrower.thrown = scriptError(7, Level::ERROR);
    auto process = runToEnd({thrower, step(2, "B", {}, Throw::UNKNOWN)}, true);
    EXPECT_EQ(codes(*process), (std::vector<QString>{"000001", "310007"}));
    EXPECT_EQ(statuses(*process), (std::vector<Status>{Status::FAILED, Status::FAILED}));
    // The shared error keeps no trace of the run.
    EXPECT_TRUE(ProcessError::UNKNOWN_ERROR().getDetails().empty());
}

TEST(ProcessBaseTest, RepeatedReportsAreStoredOncePerCodeAndStep)
{
    const ProcessError error = scriptError(20, Level::ERROR);
    StepScript first = step(1, "A");
    first.action = [&](ProcessBase& p) {
        p.reportError(error, {"one"});
        p.reportError(error, {"two"});
    };
    // Reported unique in a later step: found under the first step, so B does not fail.
    StepScript second = step(2, "B", {error});
    StepScript third = step(3, "C", {}, Throw::PROCESS_ERROR);
    third.thrown = error;
    StepScript fourth = step(4, "D", {}, Throw::PROCESS_ERROR);
    fourth.thrown = error;
    auto process = runToEnd({first, second, third, fourth}, true);

    EXPECT_EQ(statuses(*process), (std::vector<Status>{Status::FAILED, Status::PASSED, Status::FAILED, Status::FAILED}));
    const std::vector<ProcessError> errors = process->getAllErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].getDetails(), (std::set<QString>{"one", "two"}));
}

TEST(ProcessBaseTest, StopEndsTheWaitingStepAndTheHookCanStillWait)
{
    StepScript waiting = step(1, "A");
    waiting.waitsForStop = true;
    auto process = ProcessBase::create<ScriptedProcess>(std::vector<StepScript>{waiting, step(2, "B")}, true);
    ASSERT_TRUE(process->startProcess(false));
    ASSERT_TRUE(eventually([&] { return process->getSteps()[0]->getStatus() == Status::ONGOING; }));
    const auto before = std::chrono::steady_clock::now();
    process->stopProcess();
    ASSERT_TRUE(process->waitForRuns(1));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));

    EXPECT_EQ(process->hooks(), std::vector<QString>{"interrupted"});
    EXPECT_EQ(statuses(*process), (std::vector<Status>{Status::STOPPED, Status::NA}));
    EXPECT_EQ(codes(*process), std::vector<QString>{"000000"});
    EXPECT_TRUE(process->isStopped());
    // The stop ended the step's wait, not the end hook's.
    EXPECT_TRUE(process->hookCouldWait.load());
}

TEST(ProcessBaseTest, StartsDuringARunAreIgnoredAndANewRunClearsTheLast)
{
    StepScript waiting = step(1, "A", {scriptError(30, Level::WARNING)});
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    waiting.action = [released](ProcessBase&) { released.wait(); };
    auto process = ProcessBase::create<ScriptedProcess>(std::vector<StepScript>{waiting}, true);
    ASSERT_TRUE(process->startProcess(false));
    EXPECT_FALSE(process->startProcess(true, {1}));
    release.set_value();
    ASSERT_TRUE(process->waitForRuns(1));
    ASSERT_TRUE(eventually([&] { return !process->isRunning(); }));
    EXPECT_EQ(process->ran().size(), 1u);
    EXPECT_EQ(codes(*process), std::vector<QString>{"310030"});

    // Idle stop: marks the step, stores the stop, and the next start clears all of it.
    process->stopProcess();
    EXPECT_EQ(process->getSteps()[0]->getStatus(), Status::STOPPED);
    EXPECT_EQ(codes(*process), (std::vector<QString>{"000000", "310030"}));
    ASSERT_TRUE(process->startProcess(false, {1}));
    ASSERT_TRUE(process->waitForRuns(2));
    EXPECT_TRUE(codes(*process).empty());
    EXPECT_EQ(process->hooks().back(), "success");
}

// An error marked as ending its module's work keeps its level (a warning passes its step) and is
// told apart from the others; a number stored before keeps its code; the next start clears the marks.
TEST(ProcessBaseTest, EndingErrorsAreMarkedUntilTheNextStart)
{
    StepScript marking = step(1, "A", {scriptError(30, Level::WARNING), scriptError(31, Level::WARNING)});
    marking.action = [](ProcessBase& p) {
        p.reportEndingError(scriptError(31, Level::WARNING));
        p.reportEndingError(scriptError(32, Level::WARNING));
    };
    auto process = ProcessBase::create<ScriptedProcess>(std::vector<StepScript>{marking}, true);
    ASSERT_TRUE(process->startProcess(false));
    ASSERT_TRUE(process->waitForRuns(1));
    EXPECT_EQ(process->hooks().back(), "success");
    EXPECT_EQ(codes(*process), (std::vector<QString>{"310030", "310031", "310032"}));
    EXPECT_EQ(process->getEndingErrorCodes(), (std::set<QString>{"310031", "310032"}));

    ASSERT_TRUE(eventually([&] { return !process->isRunning(); }));
    ASSERT_TRUE(process->startProcess(false, {1}));
    ASSERT_TRUE(process->waitForRuns(2));
    EXPECT_TRUE(process->getEndingErrorCodes().empty());
}

TEST(ProcessBaseTest, AnEndHookMayStartTheNextRun)
{
    auto process = ProcessBase::create<ScriptedProcess>(std::vector<StepScript>{step(1, "A")}, true);
    std::atomic<int> restarts{0};
    process->onEnd = [&](ScriptedProcess& p) {
        if (restarts.fetch_add(1) == 0) {
            EXPECT_TRUE(p.startProcess(false));
        }
    };
    ASSERT_TRUE(process->startProcess(false));
    ASSERT_TRUE(process->waitForRuns(2));
    EXPECT_EQ(process->ran().size(), 2u);
}

TEST(ProcessBaseTest, ErrorsAreEchoedUnlessQuiet)
{
    auto console = std::make_shared<gantrel::test::quorra::CapturingConsole>(false);
    OutputConsole::resetForTesting();
    OutputConsole::init(console);
    const ProcessError error = scriptError(5, Level::ERROR);
    const ProcessError warning = scriptError(6, Level::WARNING);
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet);
        console->clear();
        StepScript s = step(1, "A");
        s.action = [&](ProcessBase& p) {
            p.reportError(error);
            p.reportError(warning);
            p.reportError(error, {"again"}); // a repeat is not echoed
        };
        auto process = ProcessBase::create<ScriptedProcess>(std::vector<StepScript>{s}, quiet);
        ASSERT_TRUE(process->startProcess(true));
        ASSERT_TRUE(process->waitForRuns(1));
        if (quiet) {
            EXPECT_TRUE(console->lines().isEmpty());
            EXPECT_TRUE(process->logLines().empty());
        } else {
            EXPECT_EQ(console->lines(), (QStringList{"E Error 310005: scripted", "M Warning 310006: scripted"}));
            const auto log = process->logLines();
            ASSERT_EQ(log.size(), 2u);
            EXPECT_EQ(log[0], std::make_pair(QString("Error 310005: scripted"), LOG_LEVEL::ERROR));
            EXPECT_EQ(log[1], std::make_pair(QString("Warning 310006: scripted"), LOG_LEVEL::INFO));
        }
    }
    // printMessage honours its channels.
    console->clear();
    auto process = ProcessBase::create<ScriptedProcess>(std::vector<StepScript>{step(1, "A")}, false);
    process->printMessage("to log only", true, ProcessBase::CHANNEL_LOG);
    process->printMessage("to console only", false, ProcessBase::CHANNEL_CONSOLE);
    EXPECT_EQ(console->lines(), QStringList{"M to console only"});
    ASSERT_EQ(process->logLines().size(), 1u);
    EXPECT_EQ(process->logLines()[0], std::make_pair(QString("to log only"), LOG_LEVEL::ERROR));
    OutputConsole::resetForTesting();
}

TEST(ProcessBaseTest, ObservationsRunUntilDestroy)
{
    class Model : public gantrel::utility::Observable
    {
    public:
        void changed() { fireChanged(); }
    };
    auto model = std::make_shared<Model>();
    auto process = ProcessBase::create<ScriptedProcess>(std::vector<StepScript>{step(1, "A")}, true);
    int calls = 0;
    process->observe(model, [&calls] { ++calls; });
    model->changed();
    EXPECT_EQ(calls, 1);
    process->destroy();
    EXPECT_EQ(process->destroyed(), 1);
    model->changed();
    EXPECT_EQ(calls, 1);
}

TEST(ProcessBaseTest, ChangedAnnouncesEveryStatus)
{
    auto process = ProcessBase::create<ScriptedProcess>(std::vector<StepScript>{step(1, "A"), step(2, "B")}, true);
    EXPECT_EQ(process->getCurrentStep(), process->getSteps()[0].get());

    std::mutex mutex;
    std::vector<std::pair<Status, Status>> seen;
    auto listener =
        gantrel::utility::PropertyChangeListener::fromFunction([&](const gantrel::utility::PropertyChangeEvent& e) {
            ASSERT_EQ(e.getPropertyName(), gantrel::utility::Observable::CHANGED);
            EXPECT_EQ(e.getOldValue(), QVariant(false));
            EXPECT_EQ(e.getNewValue(), QVariant(true));
            std::lock_guard lock(mutex);
            seen.emplace_back(process->getSteps()[0]->getStatus(), process->getSteps()[1]->getStatus());
        });
    process->addPropertyChangeListener(listener);
    ASSERT_TRUE(process->startProcess(false, {2}));
    ASSERT_TRUE(process->waitForRuns(1));
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return seen.size() == 4;
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(seen, (std::vector<std::pair<Status, Status>>{{Status::ONGOING, Status::NA},
                                                            {Status::PASSED, Status::NA},
                                                            {Status::PASSED, Status::SKIPPED},
                                                            {Status::PASSED, Status::SKIPPED}}));
}
