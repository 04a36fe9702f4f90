#include "support/connectivity/RecordingListener.h"

namespace gantrel::test {

void RecordingListener::receiveCANMessage(const connectivity::CANMessage& message)
{
    // Notified under the lock: a test that saw the count and then destroys the listener does
    // not race with the end of this call.
    std::lock_guard lock(m_mutex);
    m_frames.push_back(message);
    m_changed.notify_all();
}

bool RecordingListener::waitForCount(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_frames.size() >= count; });
}

std::vector<connectivity::CANMessage> RecordingListener::waitFor(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, timeout, [&] { return m_frames.size() >= count; });
    return m_frames;
}

std::vector<connectivity::CANMessage> RecordingListener::frames() const
{
    std::lock_guard lock(m_mutex);
    return m_frames;
}

std::size_t RecordingListener::count() const
{
    std::lock_guard lock(m_mutex);
    return m_frames.size();
}

void RecordingListener::clear()
{
    std::lock_guard lock(m_mutex);
    m_frames.clear();
}

} // namespace gantrel::test
