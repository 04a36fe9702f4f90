#pragma once
// The connection state of one device module: when it was last heard, the mode flags of its last
// heart-beat, and the state that follows from them. evaluate() decides the state and claims a
// change for exactly one caller; the change is handed on under the tracker's lock, so changes
// reach the module's serial executor in the order they were claimed.
#include "connectivity/ModuleState.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace gantrel::connectivity {

class ConnectionTracker
{
public:
    struct Change
    {
        ModuleState oldState;
        ModuleState newState;
    };
    // Takes a claimed change; must only queue it (it runs under the tracker's lock).
    using ChangeSink = std::function<void(const Change &)>;

    ModuleState state() const { return m_state.load(); }
    std::int64_t lastMessageTime() const { return m_lastMessageTime.load(); }
    bool bootloaderMode() const { return m_bootloaderMode.load(); }
    bool fctTestMode() const { return m_fctTestMode.load(); }

    void heardAt(std::int64_t now) { m_lastMessageTime.store(now); }
    void forget() { m_lastMessageTime.store(0); }
    void setModes(bool bootloaderMode, bool fctTestMode)
    {
        m_bootloaderMode.store(bootloaderMode);
        m_fctTestMode.store(fctTestMode);
    }

    // Connected: the interface is connected and the module was heard less than windowMs ago.
    // A new state is stored and handed to sink; returns whether the module counts as connected.
    bool evaluate(bool interfaceConnected, std::int64_t now, std::int64_t windowMs, const ChangeSink &sink);

private:
    std::mutex m_mutex; // orders the claims; never held while a change runs
    std::atomic<ModuleState> m_state{ModuleState::DISCONNECTED};
    std::atomic<std::int64_t> m_lastMessageTime{0};
    std::atomic<bool> m_bootloaderMode{false};
    std::atomic<bool> m_fctTestMode{false};
};

} // namespace gantrel::connectivity
