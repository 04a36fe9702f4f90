#pragma once
// The request/answer engine between the Torvel model and the unit, on the XMODEM link over the
// model's application HID handle. One send thread carries the requests one at a time, each
// waiting for its answers (a counted, time-limited response wait armed before the frame goes
// out); three routing threads decode the unit's messages into the model's records and release
// the waits. The heart-beat and the restart go straight to the link, past the queue. It also
// carries the battery firmware transfer, paced by the unit's chunk acknowledgements.
//
// Every thread is owned and joined: stopThread ends the link and fails what is still queued,
// the destructor also ends the routing threads and a battery transfer.
#include "arvion/torvel/TorvelWriteFrames.h"
#include "connectivity/XmodemObserver.h"
#include "connectivity/xmodem/XmodemModel.h"
#include "utility/FirmwareUpdaterNotifier.h"
#include "utility/WorkerThread.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace gantrel::arvion::torvel {
class Torvel;
}

namespace gantrel::arvion::torvel::usb {

class USBCommunicator : public connectivity::XmodemObserver
{
public:
    struct Timings
    {
        std::chrono::milliseconds answer{1000};            // most requests, per answer
        std::chrono::milliseconds diagnosis{15000};        // [7,8]
        std::chrono::milliseconds bmsErrorMemory{12000};   // [7,9], per part
        std::chrono::milliseconds batteryStart{6000};      // [16,2]
        std::chrono::milliseconds batteryFirstChunk{3500}; // ack of chunk 0, per sending
        std::chrono::milliseconds batteryChunk{1000};      // ack of a later chunk, per sending
        // The longest one request waits, however many answers keep coming: each counted answer
        // renews the waits above, so a unit that keeps sending parts or faults would otherwise
        // hold the queue for ever. Longer than every wait above and than a full memory read at
        // about a millisecond per report round trip (65,535 faults of two blocks each, or
        // 65,536 battery errors in parts of 78).
        std::chrono::milliseconds requestLimit{300000};
        connectivity::xmodem::XmodemModel::Timings link{};
    };

    // Battery chunk frames: [16, 1, n low, n high] + 500 image bytes (TorvelWriteFrames).
    static constexpr std::size_t kBatteryChunkSize = TorvelWriteFrames::kBatteryChunkSize;
    static constexpr std::size_t kBatteryFrameSize = TorvelWriteFrames::kBatteryChunkFrameSize;
    static constexpr std::size_t kHeartBeatSize = 7;
    // Messages waiting for a routing thread (copied out of the link's buffer).
    static constexpr std::size_t kDispatchSlots = 64;
    static constexpr int kDispatchThreads = 3;

    static constexpr std::uint32_t key(std::int8_t group, std::int8_t item)
    {
        return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(group)) << 8) | static_cast<std::uint8_t>(item);
    }

    // One response wait: how many answers of one [group, item] the send thread waits for. Each
    // counted answer renews the time-out; the routing may raise the expected count meanwhile.
    // The whole wait never lasts longer than its limit from its creation, however many answers
    // renew the time-out. It is under way from its creation (armed before the request goes out)
    // until lock returns.
    class MultiResponseLock
    {
    public:
        MultiResponseLock(std::int8_t group, std::int8_t item, std::chrono::milliseconds timeout, std::int32_t expected,
                          std::chrono::milliseconds limit = std::chrono::milliseconds::max());

        // Waits until all expected answers were counted (true), or until a whole time-out went
        // by without one or the limit passed (false, with the "Timeout!" line), or the waiting
        // WorkerThread is asked to stop (false). Answers counted before the call are kept. Ends
        // the wait.
        bool lock();
        // Ends the wait without waiting (a request that failed before its lock).
        void end() noexcept { m_underWay.store(false); }
        bool isUnderWay() const noexcept { return m_underWay.load(); }
        // Counts one answer and renews the time-out.
        void release();
        void setExpected(std::int32_t expected);
        void raiseExpected();

        std::int8_t group() const { return m_group; }
        std::int8_t item() const { return m_item; }
        std::uint32_t key() const { return USBCommunicator::key(m_group, m_item); }
        std::int32_t expected() const { return m_expected.load(); }
        std::int32_t received() const { return m_received.load(); }
        std::chrono::milliseconds timeout() const { return m_timeout; }
        std::chrono::milliseconds limit() const { return m_limit; }

    private:
        const std::int8_t m_group;
        const std::int8_t m_item;
        const std::chrono::milliseconds m_timeout;
        const std::chrono::milliseconds m_limit;
        const std::chrono::steady_clock::time_point m_created;
        std::atomic<std::int32_t> m_expected;
        std::atomic<std::int32_t> m_received{0};
        std::atomic<bool> m_underWay{true};
        std::mutex m_mutex;
        std::condition_variable_any m_changed;
        std::chrono::steady_clock::time_point m_lastActivity; // under m_mutex
        bool m_parked = false;                                // under m_mutex: lock sleeps in m_changed
    };

    // How long an idle thread of the link polls for the next hand-over before it sleeps: an
    // answer that comes within it costs no wake-up (one routing thread at a time, and the send
    // thread's answer wait, poll so).
    static constexpr std::chrono::microseconds kHandOverSpin{50};

    explicit USBCommunicator(Torvel& torvel);
    USBCommunicator(Torvel& torvel, Timings timings);
    ~USBCommunicator() override;
    USBCommunicator(const USBCommunicator&) = delete;
    USBCommunicator& operator=(const USBCommunicator&) = delete;

    // Resets the log count, starts the link and the send thread; running afterwards. A link
    // that runs already is stopped first (its queued requests complete false).
    void init();
    // Stops the link and the send thread; queued requests complete false. Returns when the
    // link's and the send thread have ended.
    void stopThread();
    bool isRunning() const { return m_running.load(); }
    // Whether the link's loop runs (it ends on its own when the device fails).
    bool isLinkRunning() const { return m_xmodem.state() == connectivity::xmodem::XmodemModel::State::RUNNING; }

    // Queues one request (at least group and item). The result completes true when no answer
    // is awaited or all arrived, false on time-out, when the link is not running or stops.
    std::future<bool> updateSendQueue(const QByteArray& frame);

    // The link's receiver: copies exactly this transfer's bytes and routes them on a routing
    // thread (waits for a free slot when all are taken).
    void handleData(std::span<const std::uint8_t> data) override;
    void dispatch(std::span<const std::uint8_t> message);
    // One routing task on the calling thread: the decoder of the message's [group, item] fills
    // its record, then the request's wait is counted (what the routing threads run).
    void route(std::span<const std::uint8_t> message);

    // The response wait of a request, none for requests without an answer.
    std::shared_ptr<MultiResponseLock> generateResponseLock(std::int8_t group, std::int8_t item) const;

    // [6,7] + the first five data bytes (zero-filled), straight to the link.
    void sendHeartBeat(std::span<const std::uint8_t> data);
    void sendHeartBeat(const QByteArray& data);

    std::future<bool> startLiveData(const QString& requester);
    void stopLiveData(const QString& requester);
    // [5,1]: straight to the link when direct, otherwise queued.
    void usbRestartTorvel(bool direct);

    // The log answers the last [7,4] announced.
    std::int32_t numberOfLogs() const { return m_numberOfLogs.load(); }

    // --- battery firmware transfer --------------------------------------------------------
    // Reports progress 0, then converts and sends the image on a thread of its own; the
    // notifier learns the progress and the outcome. A second transfer while one runs fails.
    void updateBatteryFirmwareUSB(const QByteArray& file, std::shared_ptr<utility::FirmwareUpdaterNotifier> notifier);
    // Queues chunk `number` ([16,1] + number + the 500 bytes).
    std::future<bool> writeBatteryFWChunk(std::int32_t number, std::span<const std::uint8_t, kBatteryChunkSize> chunk);
    // The transfer image of a battery firmware text: the 16-bit count of non-empty lines, then
    // the hex pairs of each trimmed line after its record mark. None when a character after a
    // record mark is not a hexadecimal digit, there is no line, or more lines than 16 bits count.
    static std::optional<QByteArray> batteryHEX2Bytes(const QByteArray& file);
    // One byte from two hexadecimal digits, high first; none for a non-hex digit.
    static std::optional<std::uint8_t> CharToByte(char high, char low);
    // Whether a battery transfer is running.
    bool batteryTransferRunning() const { return m_batteryRunning.load(); }

private:
    struct SendTask
    {
        QByteArray frame;
        std::promise<bool> result;
    };
    // A message waiting for a routing thread. Its key and length come first, so that they and
    // the start of the message share one cache line.
    struct alignas(64) Slot
    {
        std::uint32_t key = 0; // [group, item] of the message: one key is routed in arrival order
        std::uint32_t length = 0;
        std::array<std::uint8_t, connectivity::xmodem::XmodemModel::kReceiveCapacity> bytes{};
    };

    void stopLocked();
    void sendLoop(std::stop_token token);
    bool send(const QByteArray& frame);
    void dispatchLoop(std::stop_token token);
    std::shared_ptr<MultiResponseLock> findLock(std::uint32_t key) const;
    void failQueued();
    void runBatteryTransfer(const QByteArray& file, const std::shared_ptr<utility::FirmwareUpdaterNotifier>& notifier);
    // Queues the chunk of the image at `number`, calls `queued`, and waits up to `limit` for its
    // acknowledgement.
    bool sendChunkAndWait(const QByteArray& image, std::int32_t number, std::chrono::milliseconds limit,
                          const std::function<void()>& queued = {});
    void acknowledgeChunk(std::int32_t number);

    Torvel& m_torvel;
    const Timings m_timings;
    connectivity::xmodem::XmodemModel m_xmodem;
    std::atomic<bool> m_running{false};
    std::atomic<std::int32_t> m_numberOfLogs{0};

    // Lifecycle (init / stopThread): one at a time.
    std::mutex m_lifecycleMutex;
    utility::WorkerThread m_linkThread;
    utility::WorkerThread m_sendThread;

    // Send queue.
    std::mutex m_sendMutex;
    std::condition_variable_any m_sendReady;
    std::deque<std::shared_ptr<SendTask>> m_sendQueue;
    std::atomic<std::size_t> m_queuedRequests{0}; // m_sendQueue's size, for the send thread's poll

    // Latest wait per key.
    mutable std::mutex m_locksMutex;
    std::map<std::uint32_t, std::shared_ptr<MultiResponseLock>> m_responseLocks;

    // Routing: fixed slots, a free-slot mask and the ready slot indices in arrival order (no
    // allocation per message). A routing thread takes the oldest message whose key no other
    // thread is routing, so the parts of one answer (fault memory, battery error memory, logs)
    // fill their record in the order the unit sent them.
    //
    // Every hand-over moves the routing state between the receiving thread and a routing thread,
    // so it is packed into few cache lines: the lock, the free slots, the keys being routed and
    // the counts share the first; the ready list is the second; the arrival count that an idle
    // thread polls, with the sleepers' counts, the third.
    std::size_t takeReadyLocked();
    bool busyLocked(std::uint32_t key) const;
    // Whether a ready message's key is not being routed (a thread may take it).
    bool routableLocked() const;
    static_assert(kDispatchSlots <= 64, "the free slots are one 64-bit mask");
    static constexpr std::uint64_t kAllSlotsFree = kDispatchSlots == 64 ? ~std::uint64_t{0}
                                                                        : (std::uint64_t{1} << kDispatchSlots) - 1;
    alignas(64) std::mutex m_dispatchMutex;
    std::uint64_t m_freeSlots = kAllSlotsFree;                // bit i: slot i is free
    std::array<std::uint32_t, kDispatchThreads> m_busyKeys{}; // at most one per routing thread
    std::uint8_t m_busyCount = 0;
    std::uint8_t m_readyCount = 0;
    bool m_dispatchStopping = false;
    // Idle routing threads: at most one polls m_arrivals for kHandOverSpin before it sleeps; only
    // sleeping threads need a notification, and the receiver waits for a slot only when all are
    // taken.
    bool m_spinning = false;
    alignas(64) std::array<std::uint8_t, kDispatchSlots> m_ready{};
    alignas(64) std::atomic<std::uint32_t> m_arrivals{0};
    int m_parked = 0;
    int m_slotWaiters = 0;
    static constexpr std::size_t kNoSlot = kDispatchSlots;
    std::condition_variable_any m_dispatchReady;
    std::condition_variable_any m_slotFree;
    std::vector<Slot> m_slots;
    std::vector<utility::WorkerThread> m_dispatchThreads;

    // Live-data requesters.
    std::mutex m_liveMutex;
    std::set<QString> m_liveDataRequesters;

    // Battery chunk acknowledgements: the chunk waited for and whether its ack came.
    std::mutex m_ackMutex;
    std::condition_variable_any m_ackChanged;
    std::int32_t m_awaitedChunk = -1;
    bool m_chunkAcknowledged = false;
    std::atomic<bool> m_batteryRunning{false};
    std::mutex m_batteryMutex;
    utility::WorkerThread m_batteryThread;
};

} // namespace gantrel::arvion::torvel::usb
