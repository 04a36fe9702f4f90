#pragma once
// The first-generation unit model (the Torvel). Observable: fires "changed" when the unit is
// found or lost.

#include "arvion/torvel/TorvelWriteFrames.h"
#include "arvion/torvel/properties/RidingBehaviourData.h"
#include "utility/Observable.h"
#include "utility/OutputConsole.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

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

    // What the model knows of the unit's state.
    struct Status {
        // Major version plus minor version in hundredths (2.02, 2.11, 2.2); 0 until the unit's
        // system information has been received.
        double firmwareVersion = 0.0;
    };
    Status getStatus() const
    {
        std::lock_guard lock(m_mutex);
        return m_status;
    }
    void setFirmwareVersion(double version)
    {
        std::lock_guard lock(m_mutex);
        m_status.firmwareVersion = version;
    }

    // The riding-behaviour record, present for the life of the model.
    properties::RidingBehaviourData& getRidingBehaviourData() { return m_ridingBehaviour; }
    const properties::RidingBehaviourData& getRidingBehaviourData() const { return m_ridingBehaviour; }

    // Queues the write request [3,5] of the riding-behaviour settings and returns at once
    // (TorvelWriteFrames::ridingBehaviourFrame lays it out; 44 bytes).
    void writeRidingBehaviourData(std::int32_t maxPower1, std::int32_t torque1, std::int32_t rampUp1,
                                  std::int32_t maxPower2, std::int32_t torque2, std::int32_t rampUp2,
                                  std::int32_t maxPower3, std::int32_t torque3, std::int32_t rampUp3,
                                  std::int32_t reactivity1, std::int32_t reactivity2,
                                  std::int32_t reactivity3)
    {
        QByteArray request = TorvelWriteFrames::ridingBehaviourFrame(
            maxPower1, torque1, rampUp1, maxPower2, torque2, rampUp2, maxPower3, torque3, rampUp3, reactivity1,
            reactivity2, reactivity3);
        if (auto console = utility::OutputConsole::instance())
            console->debugMessage(QStringLiteral("Write Riding Behaviour Configuration"));
        std::lock_guard lock(m_mutex);
        m_pendingRequests.push_back(std::move(request));
    }
    static constexpr int kRidingBehaviourRequestSize = TorvelWriteFrames::kRidingBehaviourSize;

    // The transport takes the queued requests in order.
    std::vector<QByteArray> takePendingRequests()
    {
        std::lock_guard lock(m_mutex);
        std::vector<QByteArray> out(m_pendingRequests.begin(), m_pendingRequests.end());
        m_pendingRequests.clear();
        return out;
    }

private:
    std::atomic<bool> m_connected{false};
    mutable std::mutex m_mutex;
    std::optional<QString> m_softwareVersion;
    Status m_status;
    properties::RidingBehaviourData m_ridingBehaviour;
    std::deque<QByteArray> m_pendingRequests;
};

} // namespace gantrel::arvion::torvel
