#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace gantrel::connectivity::socketcan {

// One open raw CAN channel: a socket that carries one struct can_frame or canfd_frame per
// datagram. Reads never block. Used only by its interface's thread, which also closes it.
class CanChannel
{
public:
    // Takes ownership of an open socket descriptor.
    explicit CanChannel(int fd);
    ~CanChannel();
    CanChannel(const CanChannel&) = delete;
    CanChannel& operator=(const CanChannel&) = delete;

    // Bytes of the frame read into buffer, or 0 when no frame is waiting. Throws SocketCanError
    // on any other failure.
    std::size_t read(void* buffer, std::size_t size);
    // 0 when the whole frame was written, else the errno of the failure.
    int write(const void* frame, std::size_t size);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Opens a raw CAN socket bound to the named network interface: non-blocking, CAN FD frames
    // when asked, every error class delivered. Throws SocketCanError (e.g. where the kernel
    // has no CAN support, or no interface has that name).
    static std::unique_ptr<CanChannel> openRaw(const std::string& interfaceName, bool fdFrames);

private:
    int m_fd;
};

// How an interface gets its channel; tests hand in one end of a socket pair.
using CanChannelOpener = std::function<std::unique_ptr<CanChannel>(const std::string& interfaceName, bool fdFrames)>;

} // namespace gantrel::connectivity::socketcan
