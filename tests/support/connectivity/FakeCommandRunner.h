#pragma once

#include "connectivity/socketcan/CommandRunner.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gantrel::test {

// Plays the system for the SocketCAN set-up: answers scripted per command (argument vector
// joined by blanks), records every command with its standard input, and serves a module list.
class FakeCommandRunner : public connectivity::socketcan::CommandRunner
{
public:
    struct Call
    {
        std::vector<std::string> argv;
        std::string standardInput;
    };

    // Scripts the answer to a command, e.g. answer("ip -det link show dev can0", 0, {"..."}),
    // with what it writes to standard error.
    void answer(const std::string& command, int exitCode, std::vector<std::string> lines = {},
                std::vector<std::string> errorLines = {});
    // Scripts a command that cannot be started.
    void failToStart(const std::string& command, const std::string& message);
    // Answer to every command without a script (default: cannot be started).
    void answerOthers(int exitCode, std::vector<std::string> lines = {});
    void setModules(std::optional<std::vector<std::string>> modules);

    std::vector<Call> calls() const;
    void clearCalls();

    Result run(const std::vector<std::string>& argv, const std::string& standardInput,
               std::chrono::milliseconds timeout) override;
    std::optional<std::vector<std::string>> loadedKernelModules() override;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Result> m_answers;
    std::optional<Result> m_others;
    std::optional<std::vector<std::string>> m_modules = std::vector<std::string>{};
    std::vector<Call> m_calls;
};

} // namespace gantrel::test
