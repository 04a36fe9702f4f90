#pragma once

#include "connectivity/socketcan/CanChannel.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gantrel::test {

// Stands in for the kernel's raw CAN socket: a Unix SOCK_SEQPACKET socket pair whose
// datagrams are struct can_frame / canfd_frame records. The interface gets one end through
// opener(); the test plays the bus on the other.
class FakeCanSocket
{
public:
    FakeCanSocket() = default;
    ~FakeCanSocket();

    // An opener that hands out a new socket pair for each opening and keeps the bus end.
    connectivity::socketcan::CanChannelOpener opener();
    // An opener that fails like a kernel without CAN support.
    static connectivity::socketcan::CanChannelOpener failingOpener();

    int openings() const;
    // The bus end of the latest pair (-1 before the first opening).
    int busFd() const;
    // Closes the bus ends, as if the bus went away: the interface's next write fails.
    void closeBusEnds();
    // Sends a raw record to the interface on the latest pair.
    bool sendToInterface(const void* record, std::size_t size);
    // The next record the interface wrote, waiting at most timeout.
    std::optional<std::vector<std::uint8_t>> receiveFromInterface(std::chrono::milliseconds timeout);
    // Last opening's interface name and FD-frames flag.
    std::string lastName() const;
    bool lastFdFrames() const;

    // Records in the kernel's layout.
    static std::vector<std::uint8_t> classicFrame(std::uint32_t idWord, std::vector<std::uint8_t> data);
    static std::vector<std::uint8_t> fdFrame(std::uint32_t idWord, std::vector<std::uint8_t> data, std::uint8_t flags);

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_busEnds;
    int m_openings = 0;
    std::string m_lastName;
    bool m_lastFd = false;
};

} // namespace gantrel::test
