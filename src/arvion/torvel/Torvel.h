#pragma once
// The first-generation unit model (the Torvel). Observable: fires "changed" when the unit is
// found or lost.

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

    // Queues the write request of the riding-behaviour settings and returns at once: group 3,
    // item 5, per mode (AUVEL, MERREN, BRAXO) ramp-up (1 byte), torque and max power (16 bits,
    // low byte first), then the three reactivities, then 24 bytes 0xFF; 44 bytes in all. Each
    // value is cut to its field width.
    void writeRidingBehaviourData(std::int32_t maxPower1, std::int32_t torque1, std::int32_t rampUp1,
                                  std::int32_t maxPower2, std::int32_t torque2, std::int32_t rampUp2,
                                  std::int32_t maxPower3, std::int32_t torque3, std::int32_t rampUp3,
                                  std::int32_t reactivity1, std::int32_t reactivity2,
                                  std::int32_t reactivity3)
    {
        QByteArray request;
        request.reserve(kRidingBehaviourRequestSize);
        request.append(char(3)).append(char(5));
        const auto word = [&request](std::int32_t v) {
            request.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
        };
        const std::int32_t modes[3][3] = {{rampUp1, torque1, maxPower1},
                                          {rampUp2, torque2, maxPower2},
                                          {rampUp3, torque3, maxPower3}};
        for (const auto& m : modes) {
            request.append(char(m[0] & 0xFF));
            word(m[1]);
            word(m[2]);
        }
        request.append(char(reactivity1 & 0xFF)).append(char(reactivity2 & 0xFF)).append(char(reactivity3 & 0xFF));
        request.append(QByteArray(24, char(0xFF)));
        if (auto console = utility::OutputConsole::instance())
            console->debugMessage(QStringLiteral("Write Riding Behaviour Configuration"));
        std::lock_guard lock(m_mutex);
        m_pendingRequests.push_back(std::move(request));
    }
    static constexpr int kRidingBehaviourRequestSize = 44;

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
