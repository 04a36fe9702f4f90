#include "ScriptedProcess.h"

#include <gtest/gtest.h>

#include <barrier>
#include <future>
#include <thread>

using namespace gantrel::core::test;
using Level = ProcessError::ErrorLevel;
using Status = ProcessStep::STEP_STATUS;

TEST(ProcessBaseThreadTest, RacingStartsGiveOneRun)
{
    constexpr int kRounds = 30;
    constexpr int kStarters = 4;
    for (int round = 0; round < kRounds; ++round) {
        StepScript s;
        s.number = 1;
        s.reports = {scriptError(3, Level::WARNING)};
        auto process = ProcessBase::create<ScriptedProcess>(std::vector<StepScript>{s}, true);
        std::atomic<int> started{0};
        std::barrier sync(kStarters);
        std::vector<std::thread> starters;
        for (int i = 0; i < kStarters; ++i)
            starters.emplace_back([&, i] {
                sync.arrive_and_wait();
                if (process->startProcess(i % 2 == 0, {}))
                    ++started;
            });
        for (auto& t : starters)
            t.join();
        ASSERT_TRUE(process->waitForRuns(1));
        ASSERT_TRUE(eventually([&] { return !process->isRunning(); }));
        // A start may find the first run already ended and run again; never two at once.
        EXPECT_GE(started.load(), 1);
        EXPECT_TRUE(process->waitForRuns(static_cast<std::size_t>(started.load())));
        EXPECT_EQ(process->ran().size(), static_cast<std::size_t>(started.load()));
    }
}

TEST(ProcessBaseThreadTest, StopsOverlapRunsReadsAndReports)
{
    StepScript waiting;
    waiting.number = 1;
    waiting.waitsForStop = true;
    StepScript reporting;
    reporting.number = 2;
    reporting.action = [](ProcessBase& p) {
        for (int i = 0; i < 50; ++i)
            p.reportUniqueError(scriptError(40 + i % 5, Level::WARNING), {QString::number(i)});
    };
    auto process = ProcessBase::create<ScriptedProcess>(std::vector<StepScript>{reporting, waiting}, true);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            for (const ProcessError& e : process->getAllErrors())
                (void)e.toString();
            for (const auto& step : process->getSteps())
                (void)step->getStatus();
            (void)process->getCurrentStep();
        }
    });
    for (std::size_t run = 1; run <= 20; ++run) {
        ASSERT_TRUE(eventually([&] { return process->startProcess(false); }));
        std::thread stopper([&] { process->stopProcess(); });
        stopper.join();
        ASSERT_TRUE(process->waitForRuns(run));
    }
    done.store(true);
    reader.join();
    EXPECT_TRUE(eventually([&] { return !process->isRunning(); }));
    for (const QString& hook : process->hooks())
        EXPECT_EQ(hook, "interrupted");
}

// A run counts as running until its end hook has returned: a start from another thread while
// the hook still works is refused, and the next start after it runs.
TEST(ProcessBaseThreadTest, NoRunStartsWhileTheLastOneIsStillEnding)
{
    StepScript only;
    only.number = 1;
    auto process = ProcessBase::create<ScriptedProcess>(std::vector<StepScript>{only}, true);
    std::promise<void> inHook;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> ends{0};
    process->onEnd = [&](ScriptedProcess&) {
        if (ends.fetch_add(1) == 0) {
            inHook.set_value();
            released.wait();
        }
    };
    ASSERT_TRUE(process->startProcess(false));
    inHook.get_future().wait();
    bool startedMeanwhile = true;
    std::thread starter([&] { startedMeanwhile = process->startProcess(false); });
    starter.join();
    EXPECT_FALSE(startedMeanwhile);
    EXPECT_TRUE(process->isRunning());
    release.set_value();
    ASSERT_TRUE(process->waitForRuns(1));
    ASSERT_TRUE(eventually([&] { return !process->isRunning(); }));
    ASSERT_TRUE(process->startProcess(false));
    ASSERT_TRUE(process->waitForRuns(2));
    EXPECT_EQ(process->ran().size(), 2u);
}

TEST(ProcessBaseThreadTest, TheProgramsEndStopsEveryRunStillGoingWhileOthersComeAndGo)
{
    StepScript waiting;
    waiting.number = 1;
    waiting.waitsForStop = true;
    StepScript quick;
    quick.number = 1;
    std::vector<std::shared_ptr<ScriptedProcess>> inStep;
    for (int i = 0; i < 2; ++i) {
        inStep.push_back(ProcessBase::create<ScriptedProcess>(std::vector<StepScript>{waiting}, true));
        ASSERT_TRUE(inStep.back()->startProcess(false));
    }
    auto ended = ProcessBase::create<ScriptedProcess>(std::vector<StepScript>{quick}, true);
    ASSERT_TRUE(ended->startProcess(false));
    ASSERT_TRUE(ended->waitForRuns(1));
    ASSERT_TRUE(eventually([&] { return !ended->isRunning(); }));
    for (const auto& process : inStep)
        ASSERT_TRUE(eventually([&] { return !process->ran().empty(); }));

    // Processes made, run and dropped on another thread meanwhile.
    std::atomic<bool> done{false};
    std::thread churn([&] {
        while (!done.load()) {
            auto passing = ProcessBase::create<ScriptedProcess>(std::vector<StepScript>{quick}, true);
            if (passing->startProcess(false))
                (void)passing->waitForRuns(1);
        }
    });
    const bool allEnded = ProcessBase::stopAllRuns(std::chrono::seconds(10));
    done.store(true);
    churn.join();

    EXPECT_TRUE(allEnded);
    for (const auto& process : inStep) {
        EXPECT_FALSE(process->isRunning());
        EXPECT_EQ(process->hooks(), std::vector<QString>{QStringLiteral("interrupted")});
    }
    // A process without a run is left alone.
    EXPECT_FALSE(ended->isStopped());
    EXPECT_EQ(ended->hooks(), std::vector<QString>{QStringLiteral("success")});
}

TEST(ProcessBaseThreadTest, TheProgramsEndWaitsForARunOnlyWithinItsBound)
{
    StepScript waiting;
    waiting.number = 1;
    waiting.waitsForStop = true;
    auto process = ProcessBase::create<ScriptedProcess>(std::vector<StepScript>{waiting}, true);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    process->onEnd = [released](ScriptedProcess&) { released.wait(); };
    ASSERT_TRUE(process->startProcess(false));
    ASSERT_TRUE(eventually([&] { return !process->ran().empty(); }));

    // The end hook hangs: the wait gives up at its bound and says so.
    EXPECT_FALSE(ProcessBase::stopAllRuns(std::chrono::milliseconds(50)));
    EXPECT_TRUE(process->isRunning());
    release.set_value();
    EXPECT_TRUE(ProcessBase::stopAllRuns(std::chrono::seconds(10)));
    EXPECT_FALSE(process->isRunning());
    EXPECT_EQ(process->hooks(), std::vector<QString>{QStringLiteral("interrupted")});
}
