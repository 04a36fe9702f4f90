#pragma once

#include "connectivity/CANif.h"
#include "connectivity/kvaser/Canlib.h"
#include "connectivity/kvaser/Message.h"
#include "utility/RepeatableCountDownLatch.h"
#include "utility/WorkerThread.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace gantrel::connectivity::kvaser {

// A CAN interface on one Kvaser CANlib channel (used where the system does not offer Kvaser
// adapters as SocketCAN interfaces). Writers queue frames; one worker moves them to the
// library and hands received frames to the listeners. It cannot change its configuration.
class KvaserCan : public CANif
{
public:
    struct Timings
    {
        std::chrono::milliseconds poll{1};
    };

    // Opens channel (from 0) for the configuration, as a CAN FD channel when fd is set; nullptr
    // (with a console error line) when the binding is missing or the channel does not open.
    static std::shared_ptr<KvaserCan> open(int channel, CanConfig config, bool fd);
    // As open, but a failure raises a CanSetUpError saying what failed, for a caller that shows it.
    static std::shared_ptr<KvaserCan> setUp(int channel, CanConfig config, bool fd);
    static void setTimings(const Timings& timings);

    ~KvaserCan() override;

    bool writeImpl(const CANMessage& message) override;
    bool disconnect() override;
    bool isConnected() const override { return m_running; }
    CANInterfaceType getCanType() const override { return CANInterfaceType::KVASER; }
    CanConfig getCurrentCanConfig() const override { return m_config; }
    bool supportsConfig(CanConfig config) const override;
    // "KvaserCan" + the channel counted from 1.
    std::string toString() const override;

    // The queued form of a frame; nullopt for more than 8 data bytes.
    static std::optional<Message> toMessage(const CANMessage& message);
    // The message of a record the library read (at most 8 bytes, 64 on an FD channel, whatever
    // length it reports); nullopt for remote and error frames.
    static std::optional<CANMessage> fromRecord(long id, const std::uint8_t (&data)[64], unsigned length,
                                                unsigned flags, bool fd);

    KvaserCan(std::shared_ptr<Canlib> library, int channel, Canlib::CanHandle handle, CanConfig config, bool fd);

private:
    void run(std::stop_token stop);
    bool serviceChannel();

    const std::shared_ptr<Canlib> m_library;
    const int m_channel;
    const Canlib::CanHandle m_handle;
    const CanConfig m_config;
    const bool m_fd;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_closed{false};
    Timings m_timings;
    std::mutex m_queueMutex;
    std::deque<Message> m_queue;
    utility::RepeatableCountDownLatch<bool> m_wake;
    utility::WorkerThread m_worker;
};

} // namespace gantrel::connectivity::kvaser
