#pragma once

#include "connectivity/CANMessage.h"
#include "connectivity/CANMessageListener.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace gantrel::test {

// A listener that keeps every frame it receives and lets a test wait for them.
class FrameCollector : public connectivity::CANMessageListener {
public:
    void receiveCANMessage(const connectivity::CANMessage& message) override;

    // Waits until at least count frames arrived (or the time-out passed); returns all so far.
    std::vector<connectivity::CANMessage> waitFor(std::size_t count,
                                                  std::chrono::milliseconds timeout = std::chrono::seconds(5));
    std::vector<connectivity::CANMessage> frames() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<connectivity::CANMessage> m_frames;
};

} // namespace gantrel::test
