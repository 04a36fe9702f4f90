#pragma once
// A CANMessageListener for tests that keeps every frame it receives and lets the test wait
// for a number of them.
#include "connectivity/CANMessage.h"
#include "connectivity/CANMessageListener.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace gantrel::test {

class RecordingListener : public connectivity::CANMessageListener
{
public:
    void receiveCANMessage(const connectivity::CANMessage& message) override;

    // Waits until at least `count` frames have arrived; false on time-out.
    bool waitForCount(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // The same wait; returns every frame received so far (fewer than count on time-out).
    std::vector<connectivity::CANMessage> waitFor(std::size_t count,
                                                  std::chrono::milliseconds timeout = std::chrono::seconds(5));
    std::vector<connectivity::CANMessage> frames() const;
    std::size_t count() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<connectivity::CANMessage> m_frames;
};

} // namespace gantrel::test
