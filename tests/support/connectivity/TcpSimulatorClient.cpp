/*
 * Connects a loopback TCP socket and carries CAN frames over it as newline-ended text lines.
 * Callers send through writeImpl(), while a reader thread splits the incoming stream into lines
 * and dispatches the decoded frames. The two sides share the socket and the atomic connected flag,
 * which either disconnect() or the end of the reader clears.
 */
#include "support/connectivity/TcpSimulatorClient.h"

#include "connectivity/tcp/CANBroadcastServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>

namespace gantrel::test {

using connectivity::CANMessage;
using connectivity::tcp::CANBroadcastServer;

std::shared_ptr<TcpSimulatorClient> TcpSimulatorClient::connect(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return nullptr;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return std::make_shared<TcpSimulatorClient>(fd);
}

// The reader starts during member initialization, so m_reader must stay declared after the members
// its loop uses.
TcpSimulatorClient::TcpSimulatorClient(int fd)
    : CANif(1), m_fd(fd), m_reader("sim-tcp-client", [this](std::stop_token token) { readLoop(token); })
{
}

TcpSimulatorClient::~TcpSimulatorClient()
{
    // The shutdown wakes a reader blocked in recv(), which a stop request alone would not do. The
    // descriptor is closed after the join, so the thread cannot touch a reused number.
    disconnect();
    m_reader.requestStop();
    if (m_reader.joinable())
        m_reader.join();
    ::close(m_fd);
}

bool TcpSimulatorClient::writeImpl(const CANMessage &message)
{
    if (!m_connected.load())
        return false;
    // One byte more than the longest line, for the newline.
    std::array<char, CANBroadcastServer::kMaxLineLength + 1> line{};
    const std::size_t n = CANBroadcastServer::encodeCanMessage(message, line);
    line[n] = '\n';
    // send() may take part of a line; holding the lock until all of it is out keeps lines from
    // different threads from mixing.
    std::lock_guard lock(m_writeMutex);
    std::size_t done = 0;
    while (done < n + 1) {
        const ssize_t w = ::send(m_fd, line.data() + done, n + 1 - done, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += static_cast<std::size_t>(w);
    }
    dispatchOutgoing(message);
    return true;
}

bool TcpSimulatorClient::disconnect()
{
    // The exchange lets one caller alone perform the shutdown.
    if (m_connected.exchange(false))
        ::shutdown(m_fd, SHUT_RDWR);
    return true;
}

void TcpSimulatorClient::readLoop(std::stop_token token)
{
    std::string pending;
    std::array<char, 4096> buffer{};
    while (!token.stop_requested()) {
        const ssize_t r = ::recv(m_fd, buffer.data(), buffer.size(), 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        pending.append(buffer.data(), static_cast<std::size_t>(r));
        std::size_t start = 0;
        // TCP keeps no line boundaries. If "abc\nde" arrives, "abc" is decoded, start becomes 4,
        // and "de" remains for the next recv(). Lines that do not decode are skipped.
        for (std::size_t nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n', start)) {
            const std::string_view line(pending.data() + start, nl - start);
            if (const auto frame = CANBroadcastServer::decodeCanMessage(line))
                dispatch(*frame);
            start = nl + 1;
        }
        pending.erase(0, start);
    }
    m_connected.store(false);
}

} // namespace gantrel::test
