#include "connectivity/socketcan/SystemCommandRunner.h"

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

struct Pipe {
    int fds[2] = {-1, -1};
    ~Pipe() { closeBoth(); }
    bool open() { return ::pipe2(fds, O_CLOEXEC) == 0; }
    void close(int i)
    {
        if (fds[i] >= 0)
            ::close(fds[i]);
        fds[i] = -1;
    }
    void closeBoth()
    {
        close(0);
        close(1);
    }
};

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
    Pipe in;
    if (!out.open() || !in.open()) {
        result.failure = std::strerror(errno);
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fds[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.fds[1], STDOUT_FILENO);

    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    const int spawnError = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) {
        result.failure = std::strerror(spawnError);
        return result;
    }
    in.close(0);
    out.close(1);

    // Feed standard input, then close it so the command sees its end.
    const char* data = standardInput.data();
    size_t left = standardInput.size();
    while (left > 0) {
        const ssize_t n = ::write(in.fds[1], data, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break; // the command stopped reading; its exit code tells the rest
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    in.close(1);

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string output;
    bool timedOut = false;
    for (;;) {
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (remaining.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{out.fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(remaining.count(), 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = ::read(out.fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(buffer, static_cast<size_t>(n));
    }
    if (timedOut)
        ::kill(pid, SIGKILL);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    splitLines(output, result.lines);
    if (timedOut) {
        result.failure = "timed out after " + std::to_string(timeout.count()) + " ms";
        return result;
    }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else
        result.failure = "terminated by signal " + std::to_string(WTERMSIG(status));
    return result;
}

std::optional<std::vector<std::string>> SystemCommandRunner::loadedKernelModules()
{
    std::ifstream modules("/proc/modules");
    if (!modules)
        return std::nullopt;
    std::vector<std::string> names;
    std::string line;
    while (std::getline(modules, line)) {
        std::istringstream words(line);
        std::string name;
        if (words >> name)
            names.push_back(name);
    }
    return names;
}

} // namespace gantrel::connectivity::socketcan
