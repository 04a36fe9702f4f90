#include "connectivity/socketcan/SystemCommandRunner.h"

#include <gtest/gtest.h>

#include "utility/WorkerThread.h"

#include <filesystem>
#include <future>

using namespace gantrel::connectivity::socketcan;
using namespace std::chrono_literals;

TEST(SystemCommandRunnerTest, RunsAnArgumentVectorWithInputAndExitCode)
{
    SystemCommandRunner runner;
    // Arguments reach the program as they are: no shell splits or expands them.
    auto r = runner.run({"printf", "%s|%s\\n", "a b", "$HOME;x"}, {}, 5s);
    ASSERT_FALSE(r.failure);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"a b|$HOME;x"}));

    r = runner.run({"cat"}, "one\ntwo\n", 5s);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"one", "two"}));

    r = runner.run({"false"}, {}, 5s);
    EXPECT_EQ(r.exitCode, 1);

    // Standard error is kept apart from the output, as the failing command's reason.
    r = runner.run({"sh", "-c", "echo out; echo 'RTNETLINK answers: Invalid argument' >&2; exit 2"}, {}, 5s);
    ASSERT_FALSE(r.failure);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"out"}));
    EXPECT_EQ(r.errorLines, (std::vector<std::string>{"RTNETLINK answers: Invalid argument"}));
}

TEST(SystemCommandRunnerTest, MissingProgramAndTimeOutAreFailures)
{
    SystemCommandRunner runner;
    auto r = runner.run({"gantrel-no-such-program"}, {}, 5s);
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.exitCode, -1);

    const auto start = std::chrono::steady_clock::now();
    r = runner.run({"sleep", "20"}, {}, 200ms);
    ASSERT_TRUE(r.failure);
    EXPECT_NE(r.failure->find("timed out"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(SystemCommandRunnerTest, ACommandThatLeavesItsInputUnreadDoesNotEndTheProgram)
{
    SystemCommandRunner runner;
    // More than a pipe holds, to a program that never reads: the write fails with EPIPE
    // instead of raising SIGPIPE on the test program.
    const auto r = runner.run({"true"}, std::string(1 << 20, 'x'), 5s);
    ASSERT_FALSE(r.failure) << *r.failure;
    EXPECT_EQ(r.exitCode, 0);
    // A command that keeps its input open without reading is ended by the time-out.
    const auto stuck = runner.run({"sleep", "20"}, std::string(1 << 20, 'x'), 200ms);
    ASSERT_TRUE(stuck.failure);
    EXPECT_NE(stuck.failure->find("timed out"), std::string::npos);
}

TEST(SystemCommandRunnerTest, TheWaitEndsWhenTheWorkerIsAskedToStop)
{
    SystemCommandRunner runner;
    std::promise<CommandRunner::Result> result;
    auto outcome = result.get_future();
    const auto start = std::chrono::steady_clock::now();
    gantrel::utility::WorkerThread worker("command-test", [&] {
        result.set_value(runner.run({"sleep", "20"}, {}, 60s));
    });
    worker.requestStop();
    ASSERT_EQ(outcome.wait_for(10s), std::future_status::ready);
    const auto r = outcome.get();
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(*r.failure, "interrupted");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(SystemCommandRunnerTest, ReadsTheModuleListOfThisKernel)
{
    SystemCommandRunner runner;
    const auto modules = runner.loadedKernelModules();
    // Containers may lack /proc/modules: the list is then unreadable, not empty.
    EXPECT_EQ(modules.has_value(), std::filesystem::exists("/proc/modules"));
}
