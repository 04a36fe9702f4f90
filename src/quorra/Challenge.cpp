#include "quorra/Challenge.h"

#include "connectivity/CANMessage.h"

#include <zlib.h>

namespace gantrel::quorra {

namespace {
std::uint32_t le32(std::span<const std::uint8_t> b)
{
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8)
           | (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
} // namespace

Challenge::Challenge(Clock clock) : m_clock(std::move(clock)) {}

Challenge::Challenge(Clock clock, Timings timings) : m_clock(std::move(clock)), m_timings(timings) {}

Challenge &Challenge::global()
{
    static Challenge instance;
    return instance;
}

std::int64_t Challenge::now() const
{
    return m_clock ? m_clock() : connectivity::CANMessage::currentTimeMillis();
}

Challenge::Values Challenge::get()
{
    std::lock_guard lock(m_mutex);
    if (m_current == 0 && m_previous == 0)
        return {0, 0, m_latest};
    const std::int64_t age = now() - m_challengeTime;
    if (age > m_timings.previousValidMs) {
        m_current = 0;
        m_previous = 0;
    } else if (age > m_timings.currentValidMs) {
        // Repeats on every call in this window: the second call moves the cleared 0 along.
        m_previous = m_current;
        m_current = 0;
    }
    return {m_current, m_previous, m_latest};
}

bool Challenge::set(std::span<const std::uint8_t> data, std::int64_t time)
{
    if (data.size() != 8)
        return false;
    const std::uint32_t value = le32(data.first(4));
    const std::uint32_t crcField = le32(data.subspan(4, 4));
    const auto crc = static_cast<std::uint32_t>(::crc32(0L, data.data(), 4));
    if (crc != crcField)
        return false;
    std::lock_guard lock(m_mutex);
    m_challengeTime = time;
    m_latest = value;
    m_previous = m_current;
    m_current = value;
    return true;
}

void Challenge::resetForTesting(Clock clock)
{
    std::lock_guard lock(m_mutex);
    m_clock = std::move(clock);
    m_current = m_previous = m_latest = 0;
    m_challengeTime = 0;
}

} // namespace gantrel::quorra
