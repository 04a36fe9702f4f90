#pragma once

#include "connectivity/CanConfig.h"
#include "connectivity/USBDeviceType.h"
#include "connectivity/socketcan/CommandRunner.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gantrel::connectivity::socketcan {

// Reads and sets up SocketCAN network interfaces and the kernel modules of CAN adapters with
// the system's "ip" and "modprobe". Commands are argument vectors, never shell lines; changing
// commands run under "pkexec" (the privilege prompt), one prompt per set-up. Nothing throws:
// every failure prints one line and gives the negative result.
class NativeCanUtils
{
public:
    enum class InterfaceState { UP, DOWN, UNKNOWN, VCAN_NOT_PRESENT };

    struct Timings
    {
        std::chrono::milliseconds queryTimeout{10'000};
        // A changing command waits for the privilege prompt, which the user may leave open.
        std::chrono::milliseconds setUpTimeout{300'000};
    };

    static InterfaceState detectInterfaceState(const std::string& name);
    static CanConfig detectCurrentConfig(const std::string& name);
    static bool initializeInterface(const std::string& name, CanConfig config, bool takeDownFirst, bool fdCapable);

    static InterfaceState detectVirtualCanInterfaceState(const std::string& name);
    static CanConfig detectVirtualCanCurrentConfig(const std::string& name);
    static bool initializeVirtualCanInterface(const std::string& name, CanConfig config, bool loadModule,
                                              bool createInterface, bool takeDownFirst);

    // `reportUnreadable` false: a module list that cannot be read gives false without a line
    // (the periodic look for virtual interfaces, which sets nothing up).
    static bool isVirtualCanKernelModuleLoaded(bool reportUnreadable = true);
    static bool isKernelModuleLoaded(USBDeviceType::USBDeviceVendor vendor);
    static bool loadKernelModule(USBDeviceType::USBDeviceVendor vendor);

    // "peak_usb", "kvaser_usb", or nothing for vendors without a CAN kernel module.
    static std::optional<std::string> kernelModuleOf(USBDeviceType::USBDeviceVendor vendor);

    // The kernel's rule for a network interface name (dev_valid_name): not empty, at most 15
    // bytes, not "." or "..", no '/', ':' or white space. We also refuse a leading '-' (it
    // would read as an option) and '#', quotes and backslashes (special to "ip -batch").
    static bool isValidInterfaceName(const std::string& name);

    // The "ip" commands (argument vectors starting with "ip") of one set-up, in order.
    static std::vector<std::vector<std::string>> interfaceSetUpCommands(const std::string& name, CanConfig config,
                                                                        bool takeDownFirst, bool fdCapable);
    static std::vector<std::vector<std::string>> virtualInterfaceSetUpCommands(const std::string& name, CanConfig config,
                                                                               bool createInterface, bool takeDownFirst);

    // Why the last set-up command run on the calling thread failed, in the command's own words
    // ("RTNETLINK answers: Invalid argument"); empty when it did not fail.
    static std::string lastSetUpFailure();

    // The runner that all operations use; tests put a scripted one in place.
    static std::shared_ptr<CommandRunner> commandRunner();
    static void setCommandRunner(std::shared_ptr<CommandRunner> runner);
    static void setTimings(const Timings& timings);

    // "[a, b, c]", the form in which commands appear in the failure lines.
    static std::string listForm(const std::vector<std::string>& argv);

private:
    static bool runPrivileged(const std::vector<std::vector<std::string>>& ipCommands);
    static bool isModuleLoaded(const std::string& module, bool reportUnreadable = true);
    static bool checkName(const std::string& name);
};

} // namespace gantrel::connectivity::socketcan
