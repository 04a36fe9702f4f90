/*
 * Answers commands from a table instead of starting processes. The scripting methods fill the
 * table; run records the call, then looks for an answer. One mutex guards scripts, call list and
 * modules, so a test can change or read them while another thread runs commands.
 */
#include "support/connectivity/FakeCommandRunner.h"

namespace gantrel::test {

void FakeCommandRunner::answer(const std::string& command, int exitCode, std::vector<std::string> lines,
                               std::vector<std::string> errorLines)
{
    std::lock_guard lock(m_mutex);
    Result r;
    r.exitCode = exitCode;
    r.lines = std::move(lines);
    r.errorLines = std::move(errorLines);
    // A later script for the same command replaces the earlier one, whether that was an answer or
    // a failure to start.
    m_answers[command] = std::move(r);
}

void FakeCommandRunner::failToStart(const std::string& command, const std::string& message)
{
    std::lock_guard lock(m_mutex);
    Result r;
    r.failure = message;
    m_answers[command] = std::move(r);
}

void FakeCommandRunner::answerOthers(int exitCode, std::vector<std::string> lines)
{
    std::lock_guard lock(m_mutex);
    Result r;
    r.exitCode = exitCode;
    r.lines = std::move(lines);
    m_others = std::move(r);
}

void FakeCommandRunner::setModules(std::optional<std::vector<std::string>> modules)
{
    std::lock_guard lock(m_mutex);
    m_modules = std::move(modules);
}

std::vector<FakeCommandRunner::Call> FakeCommandRunner::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void FakeCommandRunner::clearCalls()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

connectivity::socketcan::CommandRunner::Result FakeCommandRunner::run(const std::vector<std::string>& argv,
                                                                      const std::string& standardInput,
                                                                      std::chrono::milliseconds)
{
    std::lock_guard lock(m_mutex);
    // Recorded before the lookup, so commands without a script show up in calls too.
    m_calls.push_back({argv, standardInput});
    std::string key;
    // The arguments "ip" and "link" become "ip link". No quoting is added, so one argument "a b"
    // gives the same key as "a" and "b".
    for (const auto& a : argv)
        key += (key.empty() ? "" : " ") + a;
    // An exact script wins over the answer for others. It is copied out and stays in place, so
    // repeating the command gives the same result.
    if (const auto it = m_answers.find(key); it != m_answers.end())
        return it->second;
    if (m_others)
        return *m_others;
    Result r;
    r.failure = "No such file or directory";
    return r;
}

std::optional<std::vector<std::string>> FakeCommandRunner::loadedKernelModules()
{
    std::lock_guard lock(m_mutex);
    return m_modules;
}

} // namespace gantrel::test
