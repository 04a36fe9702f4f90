#pragma once
// A CAN bus in memory that LoopbackCANif ends join: a frame written on one end is received by
// every other end (never by the writer), as on a real bus.
#include "connectivity/CANMessage.h"

#include <chrono>
#include <memory>
#include <shared_mutex>
#include <vector>

namespace gantrel::test {

class LoopbackCANif;

class LoopbackBus : public std::enable_shared_from_this<LoopbackBus>
{
public:
    static std::shared_ptr<LoopbackBus> create();

    // Hands the frame to every end but the sender (nullptr: to every end). Does not allocate.
    void transmit(const LoopbackCANif* sender, const connectivity::CANMessage& message);

    std::size_t endCount() const;

    // Waits until every frame transmitted before the call has reached the listeners of every
    // end (frames those listeners send in turn are not waited for); false on time-out.
    bool waitUntilDelivered(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

private:
    friend class LoopbackCANif;
    LoopbackBus() = default;
    void join(LoopbackCANif* end);
    void leave(LoopbackCANif* end);

    mutable std::shared_mutex m_mutex;
    std::vector<LoopbackCANif*> m_ends;
};

} // namespace gantrel::test
