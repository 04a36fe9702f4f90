#include "connectivity/socketcan/CanChannel.h"

#include "connectivity/socketcan/SocketCanError.h"

#include <linux/can.h>
#include <linux/can/raw.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace gantrel::connectivity::socketcan {

CanChannel::CanChannel(int fd) : m_fd(fd) {}

CanChannel::~CanChannel()
{
    close();
}

std::size_t CanChannel::read(void* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, size, MSG_DONTWAIT);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        throw SocketCanError(std::strerror(errno), errno);
    }
}

int CanChannel::write(const void* frame, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::send(m_fd, frame, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n == static_cast<ssize_t>(size))
            return 0;
        if (n >= 0)
            return EIO;
        if (errno != EINTR)
            return errno;
    }
}

void CanChannel::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::unique_ptr<CanChannel> CanChannel::openRaw(const std::string& interfaceName, bool fdFrames)
{
    const int fd = ::socket(PF_CAN, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, CAN_RAW);
    if (fd < 0) {
        const int error = errno;
        throw SocketCanError("Cannot open a CAN socket: " + std::string(std::strerror(error)), error);
    }
    auto channel = std::make_unique<CanChannel>(fd);
    const unsigned index = ::if_nametoindex(interfaceName.c_str());
    if (index == 0) {
        const int error = errno;
        throw SocketCanError("No network interface " + interfaceName + ": " + std::strerror(error), error);
    }
    if (fdFrames) {
        const int on = 1;
        if (::setsockopt(fd, SOL_CAN_RAW, CAN_RAW_FD_FRAMES, &on, sizeof on) < 0) {
            const int error = errno;
            throw SocketCanError("Cannot enable CAN FD frames on " + interfaceName + ": " + std::strerror(error), error);
        }
    }
    const can_err_mask_t errorMask = CAN_ERR_MASK;
    if (::setsockopt(fd, SOL_CAN_RAW, CAN_RAW_ERR_FILTER, &errorMask, sizeof errorMask) < 0) {
        const int error = errno;
        throw SocketCanError("Cannot set the error filter on " + interfaceName + ": " + std::strerror(error), error);
    }
    sockaddr_can address{};
    address.can_family = AF_CAN;
    address.can_ifindex = static_cast<int>(index);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
        const int error = errno;
        throw SocketCanError("Cannot bind a CAN socket to " + interfaceName + ": " + std::strerror(error), error);
    }
    return channel;
}

} // namespace gantrel::connectivity::socketcan
