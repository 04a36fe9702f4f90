/*
 * Runs a command as a child process with pipes on its three standard streams, and reads the names
 * of loaded kernel modules from /proc/modules. A run spawns the child, then one loop on the
 * calling thread feeds its input and collects its output until it exits, the thread is interrupted
 * or the deadline passes. After the loop the child is reaped, the signal mask restored and the
 * text split into lines. Result.failure tells that the command gave no exit code; a non-zero exit
 * code is not a failure in that sense.
 */
#include "connectivity/socketcan/SystemCommandRunner.h"

#include "utility/ThisThread.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace gantrel::connectivity::socketcan {

namespace {

// Owns both ends of a pipe, index 0 for reading and 1 for writing; -1 marks an end that is not
// open. The destructor closes what is left, so the early returns of run leak nothing.
struct Pipe
{
    int fds[2] = {-1, -1};
    ~Pipe() { closeBoth(); }
    // Close-on-exec keeps these descriptors out of the started program, while the copies made by
    // dup2 stay open. Otherwise the child would hold a write end of its own input and never see
    // its end.
    bool open() { return ::pipe2(fds, O_CLOEXEC) == 0; }
    void close(int i)
    {
        if (fds[i] >= 0)
            ::close(fds[i]);
        // Resetting to -1 makes a second close harmless; the old number may by then belong to a
        // file another thread opened.
        fds[i] = -1;
    }
    void closeBoth()
    {
        close(0);
        close(1);
    }
};

// Empty lines are kept and carriage returns dropped: "a\r\n\nb" gives "a", "" and "b". A newline
// at the very end adds no extra line.
void splitLines(const std::string& text, std::vector<std::string>& lines)
{
    std::string current;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(current);
            current.clear();
        } else if (c != '\r') {
            current += c;
        }
    }
    if (!current.empty())
        lines.push_back(current);
}

// How often a wait looks at the stop request and the deadline.
constexpr long long kWaitSliceMs = 20;
// How much of a command's standard error is kept (its first lines say why it failed).
constexpr std::size_t kErrorOutputLimit = 64 * 1024;

} // namespace

CommandRunner::Result SystemCommandRunner::run(const std::vector<std::string>& argv, const std::string& standardInput,
                                               std::chrono::milliseconds timeout)
{
    Result result;
    if (argv.empty()) {
        result.failure = "empty command";
        return result;
    }
    Pipe out;
    Pipe err;
    Pipe in;
    if (!out.open() || !err.open() || !in.open()) {
        result.failure = std::strerror(errno);
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fds[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.fds[1], STDERR_FILENO);
    // The child starts with no signal blocked and SIGPIPE at its default, whatever this thread has.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &pipeOnly);
    // The mask and the default signals set above only take effect with these flags.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    // The pointers refer to the strings in argv, which outlive the spawn. The const_cast only
    // satisfies the C signature, and the list must end with a null pointer.
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    // The error comes back as the return value and not in errno, hence strerror(spawnError) below.
    const int spawnError = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawnError != 0) {
        result.failure = std::strerror(spawnError);
        return result;
    }
    // The parent gives up the child's ends. If it kept a write end of the output pipes, reading
    // them would never reach end of file and the loop would run into the deadline.
    in.close(0);
    out.close(1);
    err.close(1);
    // With no input the pipe is closed at once, so the child reads end of file. Otherwise writing
    // is non-blocking, because a child that does not read would stall this thread past its
    // deadline.
    if (standardInput.empty())
        in.close(1);
    else
        ::fcntl(in.fds[1], F_SETFL, ::fcntl(in.fds[1], F_GETFL) | O_NONBLOCK);

    // A child that exits before reading all its input makes the write fail with EPIPE; the
    // SIGPIPE it raises is blocked on this thread and taken back below, so it never ends the
    // program.
    sigset_t previousMask;
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previousMask);

    // The steady clock keeps the limit independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string output;
    std::string errorOutput;
    const char* data = standardInput.data();
    std::size_t left = standardInput.size();
    std::optional<std::string> stopped; // why the command was ended early
    bool outputOpen = true;
    bool errorOpen = true;
    int status = 0;
    bool exited = false;
    while (!exited) {
        if (utility::ThisThread::isInterrupted()) {
            stopped = "interrupted";
            break;
        }
        // Rounded down to whole milliseconds, so 0.6 ms left counts as 0 and ends the run.
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (remaining.count() <= 0) {
            stopped = "timed out after " + std::to_string(timeout.count()) + " ms";
            break;
        }
        // The exit is only asked for once both outputs are at their end and the input is closed,
        // so output still in the pipes is read first.
        if (!outputOpen && !errorOpen && in.fds[1] < 0) {
            // Output closed and input delivered: wait for the exit, still honouring the limits.
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                exited = true;
                break;
            }
            if (done < 0 && errno != EINTR) {
                stopped = std::string("wait failed: ") + std::strerror(errno);
                break;
            }
            ::poll(nullptr, 0, static_cast<int>(std::min<long long>(remaining.count(), kWaitSliceMs)));
            continue;
        }
        pollfd fds[3];
        nfds_t count = 0;
        if (outputOpen)
            fds[count++] = pollfd{out.fds[0], POLLIN, 0};
        if (errorOpen)
            fds[count++] = pollfd{err.fds[0], POLLIN, 0};
        if (in.fds[1] >= 0)
            fds[count++] = pollfd{in.fds[1], POLLOUT, 0};
        // Waits at most one slice, or less near the deadline: with 7 ms left it waits 7 and not
        // 20. This bounds how long an interrupt goes unnoticed.
        const int ready = ::poll(fds, count, static_cast<int>(std::min<long long>(remaining.count(), kWaitSliceMs)));
        if (ready < 0 && errno != EINTR) {
            stopped = std::string("poll failed: ") + std::strerror(errno);
            break;
        }
        // Nothing is ready or a signal cut the wait short; the limits are checked again before the
        // next poll.
        if (ready <= 0)
            continue;
        for (nfds_t i = 0; i < count; ++i) {
            // A hang-up or error also sets revents, so a pipe closed by the child still reaches
            // the read that reports its end.
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == out.fds[0]) {
                char buffer[4096];
                // One read per poll: the pipe is blocking, so a second read could hang, and poll
                // reports data that is left over.
                const ssize_t n = ::read(out.fds[0], buffer, sizeof buffer);
                if (n > 0)
                    output.append(buffer, static_cast<std::size_t>(n));
                else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                    outputOpen = false;
            } else if (fds[i].fd == err.fds[0]) {
                char buffer[4096];
                // Past the bound the bytes are still read but dropped, since a full pipe would
                // block the child. The size is checked before appending, so the text can exceed
                // the bound by up to 4095 bytes.
                const ssize_t n = ::read(err.fds[0], buffer, sizeof buffer);
                // Kept up to a bound: only its first lines are ever shown.
                if (n > 0 && errorOutput.size() < kErrorOutputLimit)
                    errorOutput.append(buffer, static_cast<std::size_t>(n));
                else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                    errorOpen = false;
            } else {
                // A write may take only part: if 65536 of 100000 bytes go through, left becomes
                // 34464 and data moves on to the rest.
                const ssize_t n = ::write(in.fds[1], data, left);
                if (n > 0) {
                    data += n;
                    left -= static_cast<std::size_t>(n);
                }
                // Done, or the command stopped reading: its exit code tells the rest.
                if (left == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                    in.close(1);
            }
        }
    }
    in.close(1);
    if (!exited) {
        ::kill(pid, SIGKILL);
        // Reaps the child so that no zombie remains, trying again when a signal interrupts the
        // wait.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Take back a SIGPIPE that a failed write raised on this thread, then restore the mask.
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE)) {
        // The zero timeout makes sigtimedwait take the pending signal without waiting. It has to
        // happen before the mask is restored, as unblocking would deliver the signal.
        const timespec zero{0, 0};
        sigtimedwait(&pipeOnly, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

    // The lines are filled in before the failure check, so a command that was stopped early still
    // returns what it had printed.
    splitLines(output, result.lines);
    splitLines(errorOutput, result.errorLines);
    if (stopped) {
        result.failure = stopped;
        return result;
    }
    // A child ended by a signal has no exit code, so it is reported as a failure, for example
    // "terminated by signal 15".
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else
        result.failure = "terminated by signal " + std::to_string(WTERMSIG(status));
    return result;
}

std::optional<std::vector<std::string>> SystemCommandRunner::loadedKernelModules()
{
    std::ifstream modules("/proc/modules");
    // No value means the list could not be opened, which isModuleLoaded tells apart from a list
    // without the module.
    if (!modules)
        return std::nullopt;
    return moduleNames(modules);
}

std::vector<std::string> SystemCommandRunner::moduleNames(std::istream& list)
{
    std::vector<std::string> names;
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream words(line);
        std::string name;
        // Only the first word of a line is the name: "vcan 16384 0 - Live" gives "vcan". Blank
        // lines are skipped.
        if (words >> name)
            names.push_back(name);
    }
    return names;
}

} // namespace gantrel::connectivity::socketcan
