#pragma once
// The first-generation unit model (the Torvel). Observable: fires "changed" when the unit is
// found or lost.

#include "utility/Observable.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <optional>

namespace gantrel::arvion::torvel {

class Torvel : public utility::Observable
{
public:
    bool isConnected() const { return m_connected.load(); }
    // The unit's software-version text from its system information; empty until read.
    std::optional<QString> softwareVersion() const
    {
        std::lock_guard lock(m_mutex);
        return m_softwareVersion;
    }

private:
    std::atomic<bool> m_connected{false};
    mutable std::mutex m_mutex;
    std::optional<QString> m_softwareVersion;
};

} // namespace gantrel::arvion::torvel
