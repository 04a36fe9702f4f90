#include "connectivity/ConnectionTracker.h"

namespace gantrel::connectivity {

bool ConnectionTracker::evaluate(bool interfaceConnected, std::int64_t now, std::int64_t windowMs, const ChangeSink &sink)
{
    std::lock_guard lock(m_mutex);
    // Read under the lock, so that a claim never works from flags older than the last claim's.
    const bool connected = interfaceConnected && now - m_lastMessageTime.load() < windowMs;
    ModuleState next = ModuleState::DISCONNECTED;
    if (connected && m_bootloaderMode.load())
        next = ModuleState::BL_CONNECTED;
    else if (connected && m_fctTestMode.load())
        next = ModuleState::TEST_CONNECTED;
    else if (connected)
        next = ModuleState::APP_CONNECTED;
    const ModuleState old = m_state.load();
    if (old != next) {
        m_state.store(next);
        sink({old, next});
    }
    return connected;
}

} // namespace gantrel::connectivity
