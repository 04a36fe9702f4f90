#pragma once

#include "connectivity/peakcan/Peak.h"

#include <deque>
#include <mutex>
#include <optional>

namespace gantrel::connectivity::peakcan {

// A PCAN-Basic channel opened for classic CAN (250 kbit/s, CLASSIC only).
class PeakClassic final : public Peak
{
public:
    PeakClassic(std::shared_ptr<PCANLibrary> library, PCANLibrary::Handle channel);
    ~PeakClassic() override;

    bool initialize(CanConfig config) override;
    bool writeImpl(const CANMessage& message) override;
    bool supportsConfig(CanConfig config) const override { return config == CanConfig::CLASSIC; }

    // The record queued for a frame (message type 0 or extended, LEN = bytes).
    static CANMsg toRecord(const CANMessage& message);
    // The message of a received record; nullopt for status, error and remote frames.
    static std::optional<CANMessage> fromRecord(const CANMsg& record);

private:
    void serviceChannel() override;
    utility::RepeatableCountDownLatch<bool>& wakeLatch() const override;

    std::mutex m_queueMutex;
    std::deque<CANMsg> m_queue;
};

} // namespace gantrel::connectivity::peakcan
