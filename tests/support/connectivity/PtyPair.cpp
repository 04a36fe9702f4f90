#include "support/connectivity/PtyPair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace gantrel::test {

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits up to waitMs for fd to become readable and appends one read's bytes to out; false when
// nothing came (time-out, end of file or error).
bool readChunk(int fd, int waitMs, QByteArray& out)
{
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, waitMs) <= 0)
        return false;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0)
        return false;
    out.append(buffer, n);
    return true;
}

} // namespace

PtyPair::PtyPair()
{
    char name[256] = {};
    struct termios raw
    {
    };
    cfmakeraw(&raw);
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair()
{
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

bool PtyPair::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (m_master >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return m_master >= 0;
}

QByteArray PtyPair::read(std::size_t atLeast, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    QByteArray out = std::exchange(m_pending, {});
    while (m_master >= 0 && static_cast<std::size_t>(out.size()) < atLeast) {
        if (!readChunk(m_master, remainingMs(deadline), out))
            break;
    }
    return out;
}

QByteArray PtyPair::readUntil(char terminator, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    QByteArray out = std::exchange(m_pending, {});
    while (m_master >= 0 && !out.contains(terminator)) {
        if (!readChunk(m_master, remainingMs(deadline), out))
            break;
    }
    const qsizetype end = out.indexOf(terminator);
    if (end >= 0) {
        m_pending = out.mid(end + 1);
        out.truncate(end + 1);
    }
    return out;
}

QByteArray PtyPair::drain(std::chrono::milliseconds quiet)
{
    QByteArray out = std::exchange(m_pending, {});
    while (m_master >= 0) {
        if (!readChunk(m_master, static_cast<int>(quiet.count()), out))
            break;
    }
    return out;
}

void PtyPair::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

} // namespace gantrel::test
