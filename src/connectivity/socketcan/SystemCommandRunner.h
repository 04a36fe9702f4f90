#pragma once

#include "connectivity/socketcan/CommandRunner.h"

#include <istream>
#include <string>
#include <vector>

namespace gantrel::connectivity::socketcan {

// CommandRunner on the real system: posix_spawnp with pipes, the module list from /proc/modules.
// A command that exits without reading its input never ends the program (SIGPIPE); the wait
// for it ends at the time-out or when the calling worker thread is asked to stop, and the
// command is then killed.
class SystemCommandRunner : public CommandRunner
{
public:
    Result run(const std::vector<std::string>& argv, const std::string& standardInput,
               std::chrono::milliseconds timeout) override;
    std::optional<std::vector<std::string>> loadedKernelModules() override;

    // The module names of a /proc/modules text: the first word of every line.
    static std::vector<std::string> moduleNames(std::istream& list);
};

} // namespace gantrel::connectivity::socketcan
