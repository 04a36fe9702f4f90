#include "support/connectivity/FrameCollector.h"

namespace gantrel::test {

void FrameCollector::receiveCANMessage(const connectivity::CANMessage& message)
{
    {
        std::lock_guard lock(m_mutex);
        m_frames.push_back(message);
    }
    m_arrived.notify_all();
}

std::vector<connectivity::CANMessage> FrameCollector::waitFor(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    m_arrived.wait_for(lock, timeout, [&] { return m_frames.size() >= count; });
    return m_frames;
}

std::vector<connectivity::CANMessage> FrameCollector::frames() const
{
    std::lock_guard lock(m_mutex);
    return m_frames;
}

} // namespace gantrel::test
