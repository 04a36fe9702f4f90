#pragma once
// A CAN bus shared by every end of a loopback bus in a benchmark: a frame waits until the bus is
// free, then holds it for its bits (47 + 8 x data bytes, inter-frame space included, no stuff
// bits) at the given bit rate.
#include "connectivity/CANMessage.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace gantrel::bench {

inline double frameBits(std::size_t dataBytes)
{
    return 47.0 + 8.0 * static_cast<double>(dataBytes);
}

class PacedBus
{
public:
    explicit PacedBus(double bitsPerSecond) : m_nsPerBit(1e9 / bitsPerSecond) {}
    void occupy(const connectivity::CANMessage &frame)
    {
        std::chrono::steady_clock::time_point until;
        {
            std::lock_guard lock(m_mutex);
            const auto now = std::chrono::steady_clock::now();
            if (m_free < now)
                m_free = now;
            m_free += std::chrono::nanoseconds(static_cast<std::int64_t>(frameBits(frame.getLength()) * m_nsPerBit));
            until = m_free;
        }
        while (std::chrono::steady_clock::now() < until) {
        }
    }

private:
    const double m_nsPerBit;
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_free{};
};

} // namespace gantrel::bench
