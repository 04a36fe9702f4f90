#include "connectivity/socketcan/SystemCommandRunner.h"

#include <gtest/gtest.h>

#include <filesystem>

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

TEST(SystemCommandRunnerTest, ReadsTheModuleListOfThisKernel)
{
    SystemCommandRunner runner;
    const auto modules = runner.loadedKernelModules();
    // Containers may lack /proc/modules: the list is then unreadable, not empty.
    EXPECT_EQ(modules.has_value(), std::filesystem::exists("/proc/modules"));
}
