#pragma once
// A CAN interface without hardware for tests: frames written on one end (writeImpl) go to the
// sent-frame listeners of that end and are received by every other end of the same
// LoopbackBus, whose listeners get them through the ordinary CANif dispatch. createPair() gives
// two ends of a private bus (tool and simulated device); several ends may share one bus.
//
// Knobs: connected state, bus configuration, interface type, a write filter (drop or refuse
// frames), and optional recording of written frames. Nothing allocates per frame unless
// recording is on.
#include "connectivity/CANif.h"
#include "support/connectivity/LoopbackBus.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace gantrel::test {

class LoopbackCANif : public connectivity::CANif
{
public:
    enum class WriteOutcome {
        Deliver, // on the bus (the default)
        Drop,    // lost on the way: writeImpl says true, nobody receives it
        Refuse,  // writeImpl says false, nothing happens
    };
    using WriteFilter = std::function<WriteOutcome(const connectivity::CANMessage&)>;

    struct Options
    {
        connectivity::CanConfig config = connectivity::CanConfig::CLASSIC;
        connectivity::CANInterfaceType type = connectivity::CANInterfaceType::TCP_CAN;
        int dispatcherThreads = connectivity::CANif::defaultDispatcherThreads();
    };

    LoopbackCANif(std::shared_ptr<LoopbackBus> bus, Options options);
    explicit LoopbackCANif(std::shared_ptr<LoopbackBus> bus);
    ~LoopbackCANif() override;

    // Two ends of a new bus.
    static std::pair<std::shared_ptr<LoopbackCANif>, std::shared_ptr<LoopbackCANif>> createPair(Options options);
    static std::pair<std::shared_ptr<LoopbackCANif>, std::shared_ptr<LoopbackCANif>> createPair();

    bool writeImpl(const connectivity::CANMessage& message) override;
    bool disconnect() override;
    bool isConnected() const override { return m_connected.load(); }
    connectivity::CANInterfaceType getCanType() const override { return m_type; }
    connectivity::CanConfig getCurrentCanConfig() const override { return m_config.load(); }
    bool supportsConfig(connectivity::CanConfig config) const override;

    void setConnected(bool connected) { m_connected.store(connected); }
    void setCanConfig(connectivity::CanConfig config) { m_config.store(config); }
    void setWriteFilter(WriteFilter filter);
    void setRecording(bool on) { m_recording.store(on); }
    // The frames written on this end while recording was on, in write order.
    std::vector<connectivity::CANMessage> writtenFrames() const;
    // When each of writtenFrames() was written (same order), for checks of pacing that must
    // not depend on how late a dispatcher delivers.
    std::vector<std::chrono::steady_clock::time_point> writeTimes() const;
    // As if the frame had arrived from the bus on this end.
    void receiveFromBus(const connectivity::CANMessage& message);

    // Waits until every frame dispatched on this end so far has reached its listeners.
    bool waitUntilDelivered(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        return CANif::waitUntilDelivered(timeout);
    }

    const std::shared_ptr<LoopbackBus>& bus() const { return m_bus; }

private:
    std::shared_ptr<LoopbackBus> m_bus;
    const connectivity::CANInterfaceType m_type;
    std::atomic<connectivity::CanConfig> m_config;
    std::atomic<bool> m_connected{true};
    std::atomic<bool> m_recording{false};
    mutable std::mutex m_mutex; // guards the filter and the record
    WriteFilter m_filter;
    std::vector<connectivity::CANMessage> m_written;
    std::vector<std::chrono::steady_clock::time_point> m_writtenAt;
};

} // namespace gantrel::test
