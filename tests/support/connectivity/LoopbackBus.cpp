#include "support/connectivity/LoopbackBus.h"

#include "support/connectivity/LoopbackCANif.h"

#include <algorithm>
#include <mutex>

namespace gantrel::test {

std::shared_ptr<LoopbackBus> LoopbackBus::create()
{
    return std::shared_ptr<LoopbackBus>(new LoopbackBus());
}

void LoopbackBus::transmit(const LoopbackCANif* sender, const connectivity::CANMessage& message)
{
    std::shared_lock lock(m_mutex);
    for (LoopbackCANif* end : m_ends)
        if (end != sender)
            end->receiveFromBus(message);
}

std::size_t LoopbackBus::endCount() const
{
    std::shared_lock lock(m_mutex);
    return m_ends.size();
}

bool LoopbackBus::waitUntilDelivered(std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::shared_lock lock(m_mutex);
    for (LoopbackCANif* end : m_ends) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!end->waitUntilDelivered(std::max(left, std::chrono::milliseconds(0))))
            return false;
    }
    return true;
}

void LoopbackBus::join(LoopbackCANif* end)
{
    std::unique_lock lock(m_mutex);
    m_ends.push_back(end);
}

void LoopbackBus::leave(LoopbackCANif* end)
{
    std::unique_lock lock(m_mutex);
    m_ends.erase(std::remove(m_ends.begin(), m_ends.end(), end), m_ends.end());
}

} // namespace gantrel::test
