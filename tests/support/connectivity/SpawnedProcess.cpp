/*
 * Spawns a child with pipes on its standard streams and drives it from the calling thread, with no
 * reader thread. Output therefore moves into the buffers only while a method calls collect(),
 * which waiting, reading and blocked writing all do. The child's end is noticed by reap(), which
 * stores the wait status once; running(), the signal methods and the destructor rely on that
 * status. A descriptor of -1 means closed or never opened, and a positive pid means the spawn
 * succeeded.
 */
#include "support/connectivity/SpawnedProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

extern char** environ;

namespace gantrel::test {

namespace {

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

SpawnedProcess::SpawnedProcess(const QString& program, const QStringList& arguments)
    : SpawnedProcess(program, arguments, Options{})
{
}

SpawnedProcess::SpawnedProcess(const QString& program, const QStringList& arguments, Options options)
{
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0)
        return;
    // With forwardOutput no output pipes are made, so out and err stay -1 and collect() finds
    // nothing to read.
    if (!options.forwardOutput && (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)) {
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            if (fd >= 0)
                ::close(fd);
        return;
    }

    // Everything the child needs is made here, before the spawn.
    std::vector<std::string> argStrings{program.toStdString()};
    for (const QString& a : arguments)
        argStrings.push_back(a.toStdString());
    // The pointers refer into argStrings, so they are taken after the vector is complete; a later
    // push_back could move the strings.
    std::vector<char*> argv;
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // For "PATH=/bin" the name is "PATH". Inherited entries that the options override are
        // dropped, so the child does not see the same variable twice.
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& [key, value] : options.environment)
            replaced = replaced || key.toStdString() == name;
        if (!replaced)
            envStrings.push_back(entry);
    }
    for (const auto& [key, value] : options.environment)
        envStrings.push_back(key.toStdString() + "=" + value.toStdString());
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy, so the child keeps its standard streams while the
    // original pipe ends close at exec.
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    if (!options.forwardOutput) {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    }
    const std::string directory = options.workingDirectory.toStdString();
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = -1;
    // posix_spawnp returns the error number itself instead of setting errno.
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);

    ::close(in[0]);
    // The parent must drop its copies of the child's ends, or reading would never reach end of
    // file after the child exits.
    if (!options.forwardOutput) {
        ::close(out[1]);
        ::close(err[1]);
    }
    m_in = in[1];
    m_out = out[0];
    m_err = err[0];
    if (rc != 0) {
        closeFd(m_in);
        closeFd(m_out);
        closeFd(m_err);
        return;
    }
    m_pid = pid;
    // collect() reads until a pipe is empty and write() must regain control when the pipe is full;
    // both need non-blocking descriptors.
    for (int fd : {m_in, m_out, m_err})
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

SpawnedProcess::~SpawnedProcess()
{
    closeFd(m_in);
    if (m_pid > 0 && !m_status) {
        ::kill(m_pid, SIGKILL);
        // Blocking is acceptable here because SIGKILL has just been sent; the wait keeps the child
        // from staying behind as a zombie.
        reap(true);
    }
    closeFd(m_out);
    closeFd(m_err);
}

SpawnedProcess::Result SpawnedProcess::run(const QString& program, const QStringList& arguments,
                                           std::chrono::milliseconds timeout, const QByteArray& input)
{
    return run(program, arguments, timeout, input, Options{});
}

SpawnedProcess::Result SpawnedProcess::run(const QString& program, const QStringList& arguments,
                                           std::chrono::milliseconds timeout, const QByteArray& input, Options options)
{
    SpawnedProcess process(program, arguments, std::move(options));
    Result result;
    if (!process.started())
        return result;
    if (!input.isEmpty())
        process.write(input);
    // Closing the input gives the child end of file, without which a program that reads to the
    // end, such as cat, would run until the timeout.
    process.closeInput();
    result.exitCode = process.waitForExit(timeout);
    result.output = process.takeOutput();
    result.errors = process.takeErrors();
    return result;
}

bool SpawnedProcess::running()
{
    reap(false);
    return m_pid > 0 && !m_status;
}

bool SpawnedProcess::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    // After closeInput() or a failed start m_in is -1, so the loop is skipped and the result is
    // false.
    while (m_in >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_in, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EAGAIN) {
            // The child reads slowly: keep its output flowing while waiting.
            collect(std::chrono::milliseconds(10));
        } else if (n < 0 && errno != EINTR) {
            return false;
        }
    }
    return m_in >= 0;
}

void SpawnedProcess::closeInput()
{
    closeFd(m_in);
}

std::optional<int> SpawnedProcess::waitForExit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running() && std::chrono::steady_clock::now() < deadline)
        collect(std::chrono::milliseconds(20));
    if (!m_status)
        return std::nullopt;
    // The loop can end through running() without another read, so the pipes are drained once more.
    collect(std::chrono::milliseconds(0)); // what the child wrote just before it ended
    if (!WIFEXITED(*m_status))
        return std::nullopt;
    return WEXITSTATUS(*m_status);
}

std::optional<QByteArray> SpawnedProcess::readLine(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // The buffer is checked before the deadline, so a complete line is returned even with a
        // zero timeout. With "ab\r\ncd" buffered, the call returns "ab" and leaves "cd"; an
        // unfinished line stays in the buffer on time-out.
        const qsizetype end = m_output.indexOf('\n');
        if (end >= 0) {
            QByteArray line = m_output.left(end);
            m_output.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            return line;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        collect(std::chrono::milliseconds(20));
    }
}

QByteArray SpawnedProcess::takeOutput()
{
    collect(std::chrono::milliseconds(0));
    return std::exchange(m_output, {});
}

QByteArray SpawnedProcess::takeErrors()
{
    collect(std::chrono::milliseconds(0));
    return std::exchange(m_errors, {});
}

void SpawnedProcess::terminate()
{
    // running() reaps first, so no signal goes to a pid that was already waited for and may belong
    // to another process.
    if (running())
        ::kill(m_pid, SIGTERM);
}

void SpawnedProcess::kill()
{
    if (running())
        ::kill(m_pid, SIGKILL);
}

void SpawnedProcess::collect(std::chrono::milliseconds wait)
{
    pollfd fds[2];
    nfds_t count = 0;
    for (int fd : {m_out, m_err})
        if (fd >= 0)
            fds[count++] = pollfd{fd, POLLIN, 0};
    // With both pipes closed or forwarded, this sleeps for the wait time, which keeps the loops in
    // waitForExit() and readLine() from spinning.
    if (count == 0) {
        if (wait.count() > 0)
            ::poll(nullptr, 0, static_cast<int>(wait.count()));
        return;
    }
    if (::poll(fds, count, static_cast<int>(wait.count())) <= 0)
        return;
    for (nfds_t i = 0; i < count; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        // A reference to the member, so that closeFd() below sets m_out or m_err to -1 and later
        // calls leave that pipe out.
        int& fd = fds[i].fd == m_out ? m_out : m_err;
        QByteArray& into = fds[i].fd == m_out ? m_output : m_errors;
        char buffer[4096];
        while (true) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                into.append(buffer, n);
                continue;
            }
            if (n == 0)
                closeFd(fd); // the child closed it
            // Reached at end of file, or on an error such as EAGAIN, which means the pipe is empty
            // for now.
            break;
        }
    }
}

void SpawnedProcess::reap(bool block)
{
    // A pid may be waited for only once; after that the system can reuse it.
    if (m_pid <= 0 || m_status)
        return;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    // With WNOHANG waitpid returns 0 while the child runs, which leaves m_status unset.
    if (r == m_pid)
        m_status = status;
}

} // namespace gantrel::test
