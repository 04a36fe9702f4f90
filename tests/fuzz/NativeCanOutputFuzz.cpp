// What the system tells the SocketCAN set-up: any text as the output of "ip -det link show" (and
// its exit code), and any /proc/modules text as the loaded-module list. The state, the bus
// configuration and the module checks read it without reading past a line or throwing, and the
// search for virtual interfaces finds only names it asked about.
// fuzz-links: gantrel_connectivity
#include "SilentConsole.h"

#include "connectivity/USBDeviceType.h"
#include "connectivity/socketcan/CommandRunner.h"
#include "connectivity/socketcan/LinuxSocketCan.h"
#include "connectivity/socketcan/NativeCanUtils.h"
#include "connectivity/socketcan/SystemCommandRunner.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gantrel::connectivity::socketcan::CommandRunner;
using gantrel::connectivity::socketcan::LinuxSocketCan;
using gantrel::connectivity::socketcan::NativeCanUtils;
using gantrel::connectivity::socketcan::SystemCommandRunner;

// Answers every command with the input's output text and serves its module list.
class InputRunner : public CommandRunner
{
public:
    int exitCode = 0;
    std::vector<std::string> lines;
    std::vector<std::string> modules;

    Result run(const std::vector<std::string> &, const std::string &, std::chrono::milliseconds) override
    {
        Result r;
        r.exitCode = exitCode;
        r.lines = lines;
        return r;
    }
    std::optional<std::vector<std::string>> loadedKernelModules() override { return modules; }
};

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    gantrel::fuzz::SilentConsole::install();
    if (size < 1)
        return 0;
    // The first byte: the exit code's low bit; the rest up to the first NUL is the ip output, the
    // part after it the /proc/modules text.
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    const std::size_t split = text.find('\0');
    auto runner = std::make_shared<InputRunner>();
    runner->exitCode = data[0] & 1;
    runner->lines = splitLines(text.substr(0, split));
    std::istringstream modules(split == std::string::npos ? std::string() : text.substr(split + 1));
    runner->modules = SystemCommandRunner::moduleNames(modules);
    for (const std::string &name : runner->modules)
        if (name.empty() || name.find_first_of(" \t\n") != std::string::npos)
            std::abort();
    NativeCanUtils::setCommandRunner(runner);

    (void)NativeCanUtils::detectInterfaceState("can0");
    (void)NativeCanUtils::detectCurrentConfig("can0");
    (void)NativeCanUtils::detectVirtualCanInterfaceState("vcan0");
    (void)NativeCanUtils::detectVirtualCanCurrentConfig("vcan0");
    (void)NativeCanUtils::isKernelModuleLoaded(gantrel::connectivity::USBDeviceType::USBDeviceVendor::PEAK);
    for (const auto &[name, config] : LinuxSocketCan::detectVirtualInterfaces())
        if (name.rfind("vcan", 0) != 0 || name.size() != 5)
            std::abort();
    return 0;
}
