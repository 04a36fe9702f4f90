#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace gantrel::connectivity::socketcan {

// Runs the system commands of the SocketCAN set-up: a program with an argument vector (never a
// shell line), optional text on its standard input, and the list of loaded kernel modules.
// Replaceable so that tests can script the system's answers.
class CommandRunner
{
public:
    struct Result
    {
        // Set when the command could not be started, read or waited for; exitCode is then -1.
        std::optional<std::string> failure;
        int exitCode = -1;
        // Standard output, line by line, without line ends.
        std::vector<std::string> lines;
        // Standard error, the same way (where a failing command says why).
        std::vector<std::string> errorLines;
    };

    virtual ~CommandRunner() = default;

    virtual Result run(const std::vector<std::string>& argv, const std::string& standardInput,
                       std::chrono::milliseconds timeout) = 0;

    // Names of the loaded kernel modules, or nullopt when the list cannot be read.
    virtual std::optional<std::vector<std::string>> loadedKernelModules() = 0;
};

} // namespace gantrel::connectivity::socketcan
