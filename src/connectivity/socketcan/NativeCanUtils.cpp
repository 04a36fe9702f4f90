/*
 * Runs "ip" and "modprobe" through a process-wide CommandRunner and turns their text output into
 * interface states and configurations. A query checks the name, runs "ip -det link show", joins
 * the output into one text and looks in it for a keyword or the flag list. A set-up checks the
 * name, builds an ordered list of "ip" commands and feeds them to one privileged batch, leaving
 * the reason of a failure in a per-thread string for lastSetUpFailure. The runner and the timeouts
 * are shared by all threads behind one mutex, which is held while they are copied or replaced but
 * not while a command runs.
 */
#include "connectivity/socketcan/NativeCanUtils.h"

#include "connectivity/ConsoleLine.h"

#include "connectivity/socketcan/SystemCommandRunner.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <mutex>
#include <optional>

namespace gantrel::connectivity::socketcan {

namespace {

// The mutex guards both the runner and the timings; read or change them only with it held.
struct RunnerSlot
{
    std::mutex mutex;
    std::shared_ptr<CommandRunner> runner = std::make_shared<SystemCommandRunner>();
    NativeCanUtils::Timings timings;
};

RunnerSlot& slot()
{
    // A function-local static is built on first use, and C++ makes that safe when several threads
    // arrive at once. It also avoids depending on the initialisation order of other source files.
    static RunnerSlot s;
    return s;
}

// Returns a copy, so a caller works with one consistent set of timeouts even if setTimings runs
// meanwhile.
NativeCanUtils::Timings timings()
{
    std::lock_guard lock(slot().mutex);
    return slot().timings;
}

std::string trim(const std::string& text)
{
    // Text that is empty or all white space has no first character to keep and gives an empty
    // string, so the second search below always finds something.
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

// Every line trimmed and followed by one blank, as one text.
std::string joinOutput(const std::vector<std::string>& lines)
{
    // The blank after each line keeps its last word apart from the first word of the next: "mtu
    // 16" and "link/can" become "mtu 16 link/can ".
    std::string joined;
    for (const auto& line : lines)
        joined += trim(line) + " ";
    return joined;
}

// Cut at every single blank; empty words stay, trailing empty words are dropped.
std::vector<std::string> splitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::string current;
    for (char c : text) {
        // Two blanks in a row yield an empty word: "a  b" gives "a", "" and "b". Callers that read
        // the word after a keyword therefore rely on exactly one blank between the two.
        if (c == ' ') {
            words.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last word has no blank behind it and is added here. When the text ends in a blank, as
    // joinOutput's does, this adds an empty word that the loop below drops again.
    words.push_back(current);
    while (!words.empty() && words.back().empty())
        words.pop_back();
    return words;
}

std::string upper(std::string text)
{
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char holding a non-ASCII byte can have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::vector<std::string> showCommand(const std::string& name)
{
    return {"ip", "-det", "link", "show", "dev", name};
}

// The value after the first word equal (in any case) to key that matches one of the answers.
CanConfig configFromWord(const std::vector<std::string>& words, const std::string& key, const std::string& fdAnswer,
                         const std::string& classicAnswer)
{
    // The key must be passed in lower case, since only the word from the output is lowered.
    if (words.size() < 2)
        return CanConfig::NOT_DEFINED;
    // The bound i + 1 keeps the value lookup inside the list. Whole words are compared, so
    // "dbitrate" does not count as "bitrate", and a key followed by some other value does not end
    // the search.
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (lower(words[i]) != key)
            continue;
        if (words[i + 1] == fdAnswer)
            return CanConfig::FD;
        if (words[i + 1] == classicAnswer)
            return CanConfig::CLASSIC;
    }
    return CanConfig::NOT_DEFINED;
}

// While ran is false the command gave no usable result, and exitCode and output just hold their
// defaults. A command that ran and failed has ran true and a non-zero exitCode.
struct QueryResult
{
    bool ran = false;
    int exitCode = -1;
    std::string output;
};

QueryResult runQuery(const std::vector<std::string>& argv)
{
    QueryResult q;
    // commandRunner() hands out a shared pointer, so the runner stays alive for this call even if
    // another thread replaces it.
    const auto result = NativeCanUtils::commandRunner()->run(argv, {}, timings().queryTimeout);
    if (result.failure) {
        ConsoleLine::error() << "Command: " << NativeCanUtils::listForm(argv)
                             << " execution failed : " << *result.failure;
        return q;
    }
    q.ran = true;
    q.exitCode = result.exitCode;
    q.output = joinOutput(result.lines);
    return q;
}

void printQueryFailure(const std::vector<std::string>& argv, int exitCode, ConsoleLine::Kind out)
{
    ConsoleLine(out) << "Command: " << NativeCanUtils::listForm(argv) << " execution failed + exitCode: " << exitCode;
}

// "ip -det link show dev <name>" (for a name already checked); nothing when the command could
// not run.
std::optional<QueryResult> queryLink(const std::string& name)
{
    // A missing result means the command did not run, which runQuery has already printed. Exit
    // codes are passed on unjudged, because detectVirtualCanInterfaceState gives exit code 1 a
    // meaning of its own.
    auto q = runQuery(showCommand(name));
    if (!q.ran)
        return std::nullopt;
    return q;
}

// The output of a query that exited with 0; another exit code is reported on out.
std::optional<std::string> outputOf(const QueryResult& q, const std::string& name, ConsoleLine::Kind out)
{
    if (q.exitCode != 0) {
        printQueryFailure(showCommand(name), q.exitCode, out);
        return std::nullopt;
    }
    return q.output;
}

// Runs one set-up command; a failure to run or a non-zero exit is reported under display.
// Why the last set-up command of this thread failed, as the command said it.
thread_local std::string t_lastSetUpFailure;

bool runSetUpCommand(const std::vector<std::string>& argv, const std::string& input, const std::string& display)
{
    // Cleared before the run, so a successful command leaves no reason from an earlier one behind.
    t_lastSetUpFailure.clear();
    const auto result = NativeCanUtils::commandRunner()->run(argv, input, timings().setUpTimeout);
    if (result.failure) {
        ConsoleLine::error() << "Command: " << display << " execution failed : " << *result.failure;
        // The program behind "pkexec" is named in front of the reason: with argv "pkexec",
        // "modprobe", "vcan" a timeout reads "modprobe: timed out after 300000 ms" under the
        // default timings.
        t_lastSetUpFailure = argv.size() > 1 ? argv[1] + ": " + *result.failure : *result.failure;
        return false;
    }
    if (result.exitCode != 0) {
        ConsoleLine::message() << "Command: " << display << " execution failed: exitCode: " << result.exitCode << "  "
                               << (result.lines.empty() ? std::string("null") : result.lines.front());
        // The command's own complaint (standard error first), else its exit code.
        if (!result.errorLines.empty())
            t_lastSetUpFailure = result.errorLines.front();
        else if (!result.lines.empty())
            t_lastSetUpFailure = result.lines.front();
        else
            t_lastSetUpFailure = "exit code " + std::to_string(result.exitCode);
        return false;
    }
    return true;
}

// The link's output when the query ran and succeeded.
std::optional<std::string> linkOutput(const std::string& name, ConsoleLine::Kind failureOut)
{
    const auto q = queryLink(name);
    if (!q)
        return std::nullopt;
    return outputOf(*q, name, failureOut);
}

} // namespace

std::string NativeCanUtils::lastSetUpFailure()
{
    // The text is thread-local, so ask on the thread that ran the set-up and before it runs
    // another one.
    return t_lastSetUpFailure;
}

std::shared_ptr<CommandRunner> NativeCanUtils::commandRunner()
{
    std::lock_guard lock(slot().mutex);
    return slot().runner;
}

void NativeCanUtils::setCommandRunner(std::shared_ptr<CommandRunner> runner)
{
    std::lock_guard lock(slot().mutex);
    // A null runner restores the system one, so commandRunner() does not return null after this
    // call.
    slot().runner = runner ? std::move(runner) : std::make_shared<SystemCommandRunner>();
}

void NativeCanUtils::setTimings(const Timings& value)
{
    std::lock_guard lock(slot().mutex);
    slot().timings = value;
}

std::string NativeCanUtils::listForm(const std::vector<std::string>& argv)
{
    std::string text = "[";
    for (size_t i = 0; i < argv.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += argv[i];
    }
    return text + "]";
}

bool NativeCanUtils::isValidInterfaceName(const std::string& name)
{
    // The limit of 16 includes the terminating zero byte in the kernel's name buffer, so 15
    // characters pass and 16 are refused.
    if (name.empty() || name.size() >= 16 || name == "." || name == "..")
        return false;
    if (name.front() == '-')
        return false;
    for (unsigned char c : name) {
        // An embedded zero byte would cut the name short once it is passed on as a C string. White
        // space and quotes matter because runPrivileged joins the words of a command into one text
        // line without quoting them.
        if (c == '/' || c == ':' || std::isspace(c) || c == '#' || c == '"' || c == '\'' || c == '\\' || c == '\0')
            return false;
    }
    return true;
}

bool NativeCanUtils::checkName(const std::string& name)
{
    if (isValidInterfaceName(name))
        return true;
    ConsoleLine::error() << "Invalid network interface name: \"" << name << "\"";
    return false;
}

NativeCanUtils::InterfaceState NativeCanUtils::detectInterfaceState(const std::string& name)
{
    if (!checkName(name))
        return InterfaceState::UNKNOWN;
    const auto output = linkOutput(name, ConsoleLine::Kind::Message);
    if (!output)
        return InterfaceState::UNKNOWN;
    const auto words = splitWords(*output);
    if (words.size() < 2)
        return InterfaceState::UNKNOWN;
    // Looks for "state UP" or "state DOWN" among the words. Another value, such as "state
    // UNKNOWN", does not end the search, and without a match the result is UNKNOWN.
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] != "state")
            continue;
        const auto next = upper(words[i + 1]);
        if (next == "UP")
            return InterfaceState::UP;
        if (next == "DOWN")
            return InterfaceState::DOWN;
    }
    return InterfaceState::UNKNOWN;
}

CanConfig NativeCanUtils::detectCurrentConfig(const std::string& name)
{
    if (!checkName(name))
        return CanConfig::NOT_DEFINED;
    const auto output = linkOutput(name, ConsoleLine::Kind::Error);
    if (!output)
        return CanConfig::NOT_DEFINED;
    // These are the bit rates that interfaceSetUpCommands sets, so change both places together. An
    // interface running at another rate, say 125000, gives NOT_DEFINED.
    return configFromWord(splitWords(*output), "bitrate", "500000", "250000");
}

NativeCanUtils::InterfaceState NativeCanUtils::detectVirtualCanInterfaceState(const std::string& name)
{
    if (!checkName(name))
        return InterfaceState::UNKNOWN;
    const auto q = queryLink(name);
    if (!q)
        return InterfaceState::UNKNOWN;
    // Exit code 1 is taken as "no such interface" and is tested before outputOf, so an absent
    // virtual interface prints no failure line.
    if (q->exitCode == 1)
        return InterfaceState::VCAN_NOT_PRESENT;
    const auto output = outputOf(*q, name, ConsoleLine::Kind::Message);
    if (!output)
        return InterfaceState::UNKNOWN;
    // The flags in angle brackets are read here instead of the "state" word, because a virtual
    // link that is up commonly reports its state as UNKNOWN.
    const auto open = output->find('<');
    if (open == std::string::npos)
        return InterfaceState::UNKNOWN;
    const auto close = output->find('>', open + 1);
    if (close == std::string::npos)
        return InterfaceState::UNKNOWN;
    // For "<NOARP,UP,LOWER_UP>" this cuts out "NOARP,UP,LOWER_UP", which contains "UP". A list
    // with neither "UP" nor "DOWN", such as "NOARP", falls through to UNKNOWN.
    const auto flags = upper(output->substr(open + 1, close - open - 1));
    if (flags.find("UP") != std::string::npos)
        return InterfaceState::UP;
    if (flags.find("DOWN") != std::string::npos)
        return InterfaceState::DOWN;
    return InterfaceState::UNKNOWN;
}

CanConfig NativeCanUtils::detectVirtualCanCurrentConfig(const std::string& name)
{
    if (!checkName(name))
        return CanConfig::NOT_DEFINED;
    const auto output = linkOutput(name, ConsoleLine::Kind::Message);
    if (!output)
        return CanConfig::NOT_DEFINED;
    // A virtual interface has no bit rate, so its frame size tells the configuration: 72 bytes is
    // a canfd_frame and 16 a can_frame, matching virtualInterfaceSetUpCommands.
    return configFromWord(splitWords(*output), "mtu", "72", "16");
}

std::vector<std::vector<std::string>> NativeCanUtils::interfaceSetUpCommands(const std::string& name, CanConfig config,
                                                                             bool takeDownFirst, bool fdCapable)
{
    // Whatever is not FD is set up as classic here; initializeInterface turns NOT_DEFINED away
    // beforehand.
    const bool fdBus = config == CanConfig::FD;
    std::vector<std::vector<std::string>> commands;
    // The kernel refuses a new bit rate while the interface is up, so taking it down must come
    // before the configuring command.
    if (takeDownFirst)
        commands.push_back({"ip", "link", "set", name, "down"});
    std::vector<std::string> configure = {"ip",   "link", "set",     name,
                                          "type", "can",  "bitrate", fdBus ? "500000" : "250000"};
    // This depends on the adapter and not on the bus: a capable adapter on a classic bus still
    // gets "fd on", with 250000 and a data rate of 1000000 instead of 500000 and 2000000.
    if (fdCapable)
        configure.insert(configure.end(), {"dbitrate", fdBus ? "2000000" : "1000000", "fd", "on"});
    configure.insert(configure.end(), {"listen-only", "off", "restart-ms", "50"});
    if (fdBus)
        configure.insert(configure.end(), {"sample-point", "0.85", "dsample-point", "0.85"});
    commands.push_back(std::move(configure));
    commands.push_back({"ip", "link", "set", name, "txqueuelen", "65535"});
    // Comes last, so the interface goes up with its bit rates and queue length already in place.
    commands.push_back({"ip", "link", "set", name, "up"});
    return commands;
}

std::vector<std::vector<std::string>> NativeCanUtils::virtualInterfaceSetUpCommands(const std::string& name,
                                                                                    CanConfig config,
                                                                                    bool createInterface,
                                                                                    bool takeDownFirst)
{
    std::vector<std::vector<std::string>> commands;
    // The interface must exist before the later commands can name it.
    if (createInterface)
        commands.push_back({"ip", "link", "add", "dev", name, "type", "vcan"});
    if (takeDownFirst)
        commands.push_back({"ip", "link", "set", name, "down"});
    // The kernel refuses to change the MTU of a vcan interface that is up, which is why the "down"
    // command precedes this one and "up" follows it.
    commands.push_back({"ip", "link", "set", name, "mtu", config == CanConfig::FD ? "72" : "16", "qlen", "65535"});
    commands.push_back({"ip", "link", "set", name, "up"});
    return commands;
}

// All "ip" commands of one set-up go to a single privileged "ip -batch -", which stops at the
// first failing command as an "&&" chain would, and asks for authentication once.
bool NativeCanUtils::runPrivileged(const std::vector<std::vector<std::string>>& ipCommands)
{
    const std::vector<std::string> argv = {"pkexec", "ip", "-batch", "-"};
    std::string input;
    std::string shown;
    for (const auto& command : ipCommands) {
        std::string line;
        // Starts at 1 because a batch line leaves out the program name: "ip", "link", "set",
        // "vcan0", "up" becomes "link set vcan0 up".
        for (size_t i = 1; i < command.size(); ++i)
            line += (i > 1 ? " " : "") + command[i];
        input += line + "\n";
        shown += (shown.empty() ? "" : "; ") + line;
    }
    // The printed form adds the batch lines, since argv alone would not show which commands were
    // sent.
    return runSetUpCommand(argv, input, listForm(argv) + " (" + shown + ")");
}

bool NativeCanUtils::initializeInterface(const std::string& name, CanConfig config, bool takeDownFirst, bool fdCapable)
{
    if (!checkName(name) || config == CanConfig::NOT_DEFINED)
        return false;
    return runPrivileged(interfaceSetUpCommands(name, config, takeDownFirst, fdCapable));
}

bool NativeCanUtils::initializeVirtualCanInterface(const std::string& name, CanConfig config, bool loadModule,
                                                   bool createInterface, bool takeDownFirst)
{
    if (!checkName(name) || config == CanConfig::NOT_DEFINED)
        return false;
    // Loading the module is a privileged command of its own, run before the batch; if it fails, no
    // interface command is tried.
    if (loadModule) {
        const std::vector<std::string> argv = {"pkexec", "modprobe", "vcan"};
        if (!runSetUpCommand(argv, {}, listForm(argv)))
            return false;
    }
    return runPrivileged(virtualInterfaceSetUpCommands(name, config, createInterface, takeDownFirst));
}

bool NativeCanUtils::isModuleLoaded(const std::string& module, bool reportUnreadable)
{
    // An unreadable module list counts as "not loaded", so false does not prove that the module is
    // absent.
    const auto modules = commandRunner()->loadedKernelModules();
    if (!modules) {
        if (reportUnreadable)
            ConsoleLine::error() << "Failed to retrieve loaded kernel modules.";
        return false;
    }
    return std::find(modules->begin(), modules->end(), module) != modules->end();
}

bool NativeCanUtils::isVirtualCanKernelModuleLoaded(bool reportUnreadable)
{
    return isModuleLoaded("vcan", reportUnreadable);
}

std::optional<std::string> NativeCanUtils::kernelModuleOf(USBDeviceType::USBDeviceVendor vendor)
{
    if (vendor == USBDeviceType::USBDeviceVendor::PEAK)
        return "peak_usb";
    if (vendor == USBDeviceType::USBDeviceVendor::KVASER)
        return "kvaser_usb";
    return std::nullopt;
}

bool NativeCanUtils::isKernelModuleLoaded(USBDeviceType::USBDeviceVendor vendor)
{
    const auto module = kernelModuleOf(vendor);
    // A vendor without a module gives false without reading the module list.
    return module && isModuleLoaded(*module);
}

bool NativeCanUtils::loadKernelModule(USBDeviceType::USBDeviceVendor vendor)
{
    const auto module = kernelModuleOf(vendor);
    if (!module)
        return false;
    const std::vector<std::string> argv = {"pkexec", "modprobe", *module};
    // Calls the runner directly and not through runSetUpCommand, so the text of lastSetUpFailure
    // is left as it was.
    const auto result = commandRunner()->run(argv, {}, timings().setUpTimeout);
    if (result.failure) {
        ConsoleLine::error() << "Command: " << listForm(argv) << " execution failed : " << *result.failure;
        return false;
    }
    if (result.exitCode != 0) {
        ConsoleLine::error() << "Failed to load kernel module" << *module << ". exit code:" << result.exitCode << " - "
                             << (result.lines.empty() ? std::string("null") : result.lines.front());
        return false;
    }
    return true;
}

} // namespace gantrel::connectivity::socketcan
