/*
 * Plays the bus side of CAN sockets over Unix socket pairs. Each opening gives one descriptor to a
 * CanChannel and keeps the other in m_busEnds; sending and receiving use the newest one kept. The
 * mutex guards that list and the details of the last opening, and is released before a send or a
 * wait, so a new opening is not held up by a test waiting for a record. The opener holds a pointer
 * to this object, which must therefore outlive it.
 */
#include "support/connectivity/FakeCanSocket.h"

#include "connectivity/socketcan/SocketCanError.h"

#include <linux/can.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace gantrel::test {

using connectivity::socketcan::CanChannel;

FakeCanSocket::~FakeCanSocket()
{
    for (int fd : m_busEnds)
        ::close(fd);
}

connectivity::socketcan::CanChannelOpener FakeCanSocket::opener()
{
    return [this](const std::string& name, bool fdFrames) {
        int pair[2];
        // SOCK_SEQPACKET keeps record boundaries, so one send arrives as one frame and its size
        // can tell the two layouts apart.
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
            throw connectivity::socketcan::SocketCanError(std::strerror(errno), errno);
        std::lock_guard lock(m_mutex);
        m_busEnds.push_back(pair[1]);
        ++m_openings;
        m_lastName = name;
        m_lastFd = fdFrames;
        return std::make_unique<CanChannel>(pair[0]);
    };
}

connectivity::socketcan::CanChannelOpener FakeCanSocket::failingOpener()
{
    return [](const std::string&, bool) -> std::unique_ptr<CanChannel> {
        // EAFNOSUPPORT is what socket() reports for an address family the kernel lacks.
        throw connectivity::socketcan::SocketCanError(
            "Cannot open a CAN socket: " + std::string(std::strerror(EAFNOSUPPORT)), EAFNOSUPPORT);
    };
}

int FakeCanSocket::busFd() const
{
    std::lock_guard lock(m_mutex);
    return m_busEnds.empty() ? -1 : m_busEnds.back();
}

void FakeCanSocket::closeBusEnds()
{
    std::lock_guard lock(m_mutex);
    for (int fd : m_busEnds)
        ::close(fd);
    // Without this the destructor would close the same numbers again, and by then they could
    // belong to other open files.
    m_busEnds.clear();
}

int FakeCanSocket::openings() const
{
    std::lock_guard lock(m_mutex);
    return m_openings;
}

std::string FakeCanSocket::lastName() const
{
    std::lock_guard lock(m_mutex);
    return m_lastName;
}

bool FakeCanSocket::lastFdFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_lastFd;
}

bool FakeCanSocket::sendToInterface(const void* record, std::size_t size)
{
    int fd;
    {
        std::lock_guard lock(m_mutex);
        if (m_busEnds.empty())
            return false;
        fd = m_busEnds.back();
    }
    // MSG_NOSIGNAL makes a write to a closed peer return an error, and so false, where SIGPIPE
    // would end the process.
    return ::send(fd, record, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

std::optional<std::vector<std::uint8_t>> FakeCanSocket::receiveFromInterface(std::chrono::milliseconds timeout)
{
    int fd;
    {
        std::lock_guard lock(m_mutex);
        if (m_busEnds.empty())
            return std::nullopt;
        fd = m_busEnds.back();
    }
    pollfd p{fd, POLLIN, 0};
    // A timeout (0) and an error (negative) both give an empty result. A negative timeout would
    // wait without limit.
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0)
        return std::nullopt;
    // The 16 spare bytes let an overlong record show its excess size instead of being cut to that
    // of a valid FD frame.
    std::vector<std::uint8_t> buffer(sizeof(canfd_frame) + 16);
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n <= 0)
        return std::nullopt;
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

std::vector<std::uint8_t> FakeCanSocket::classicFrame(std::uint32_t idWord, std::vector<std::uint8_t> data)
{
    can_frame frame{};
    frame.can_id = idWord;
    frame.len = static_cast<std::uint8_t>(data.size());
    if (!data.empty())
        std::memcpy(frame.data, data.data(), std::min<std::size_t>(data.size(), sizeof frame.data));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&frame);
    // The whole struct is returned whatever the data length: 16 bytes here, 72 in fdFrame, with
    // zeros behind short data.
    return {bytes, bytes + sizeof frame};
}

std::vector<std::uint8_t> FakeCanSocket::fdFrame(std::uint32_t idWord, std::vector<std::uint8_t> data, std::uint8_t flags)
{
    canfd_frame frame{};
    frame.can_id = idWord;
    frame.len = static_cast<std::uint8_t>(data.size());
    frame.flags = flags;
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!data.empty())
        std::memcpy(frame.data, data.data(), std::min<std::size_t>(data.size(), sizeof frame.data));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&frame);
    return {bytes, bytes + sizeof frame};
}

} // namespace gantrel::test
