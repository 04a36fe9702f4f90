#pragma once
// A simulated first-generation drive unit (the Torvel) behind a scripted HID device: it speaks
// the unit's side of the XMODEM-style link (receives the tool's requests, sends its answers as
// transfers of its own), answers each request with the payloads a test set for its
// [group, item], streams live data between [4,1] and [4,2], acknowledges battery firmware
// chunks, and can drop, delay or shorten any answer. On the restart request [5,1] it calls a
// hook (for instance to switch to a simulated bootloader).
//
// It runs no thread for the link: it is driven by the link's own reads and writes, so an
// answer starts only when the link is idle (half duplex, as on the unit). The restart hook runs
// on a thread of the unit's own, joined by the next restart and by the destructor (so a hook
// must not wait for the link's thread to end).
//
// Pluggable into the device scanner: plug info() with FakeUsbBus::plugHid and hand this device
// out from the scanner's makeHidDevice for that path.
#include "support/connectivity/ScriptedHidDevice.h"
#include "utility/WorkerThread.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gantrel::test::arvion {

class SimulatedTorvelUnit : public ScriptedHidDevice
{
public:
    struct Timings
    {
        std::chrono::milliseconds livePeriod{50};  // between two streamed live-data answers
        std::chrono::milliseconds waitLimit{5000}; // default limit of the wait helpers
    };

    static constexpr std::uint16_t kVendorId = 0x10C4;
    static constexpr std::uint16_t kApplicationProductId = 0x1001;
    static constexpr std::uint16_t kBootloaderProductId = 0x1000;

    // One answer message: group, item, payload. `delay` holds it back after the request,
    // `drop` never sends it, `length` cuts the whole message (group and item included) to that
    // many bytes. The link carries whole 32-byte blocks, so a receiver sees a cut message only
    // when the cut removes a block.
    struct Reply
    {
        std::uint8_t group = 0;
        std::uint8_t item = 0;
        QByteArray payload;
        std::chrono::milliseconds delay{0};
        bool drop = false;
        std::optional<int> length;

        QByteArray message() const;
    };
    static Reply answer(std::uint8_t group, std::uint8_t item, const QByteArray& payload,
                        std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        return Reply{group, item, payload, delay, false, std::nullopt};
    }

    // Decides the answers to one received request frame; none: the unit's own rules apply.
    using RequestHandler = std::function<std::optional<std::vector<Reply>>(const QByteArray& frame)>;

    explicit SimulatedTorvelUnit(std::string path = "/sim/torvel", std::uint16_t productId = kApplicationProductId,
                                 std::string product = "Torvel v2.21");
    SimulatedTorvelUnit(std::string path, std::uint16_t productId, std::string product, Timings timings);
    ~SimulatedTorvelUnit() override;

    const Timings& timings() const { return m_timings; }

    // --- what the unit answers ---------------------------------------------------------------
    // The answers to every request [group, item] (replacing earlier ones); none: no answer.
    void setAnswers(std::uint8_t group, std::uint8_t item, std::vector<Reply> replies);
    // One answer with this payload.
    void setAnswer(std::uint8_t group, std::uint8_t item, const QByteArray& payload);
    void clearAnswers(std::uint8_t group, std::uint8_t item);
    // Sends a message of its own (a late answer, an unasked record), after `delay`.
    void push(const Reply& reply);
    // Takes over the answers to every request (battery chunks and live data included) while set.
    void setRequestHandler(RequestHandler handler);
    // Live-data payloads streamed after [4,1] in turn; the last one repeats (internal states
    // are played as a series of frames). Empty: [4,1] is not answered.
    void setLiveData(std::vector<QByteArray> payloads);
    bool isStreaming() const;
    // State sequences (a user calibration, for instance): when the request [group, item]
    // arrives, the streamed live data becomes this series from its first payload (the last one
    // repeating), whatever the request's answers are.
    void setLiveDataOnRequest(std::uint8_t group, std::uint8_t item, std::vector<QByteArray> payloads);
    // Whether battery chunks [16,1] are acknowledged with their number (default true).
    void setAcknowledgeBatteryChunks(bool acknowledge);
    // While on, a riding-behaviour write [3,5] becomes the unit's answer to the read [3,6], as
    // the unit keeps what it was given (default off).
    void setKeepsRidingBehaviour(bool keeps);
    // Called (on the unit's own thread) when the restart request [5,1] arrives.
    void setRestartHook(std::function<void()> hook);

    // --- what the unit received ---------------------------------------------------------------
    // Every request frame in order of arrival, cut to the frame's length (the link pads the
    // last block with 0xFF).
    std::vector<QByteArray> receivedFrames() const;
    // The frames of one [group, item].
    std::vector<QByteArray> receivedFrames(std::uint8_t group, std::uint8_t item) const;
    // Waits until `count` frames of [group, item] have arrived (at most the limit).
    bool waitForFrames(std::uint8_t group, std::uint8_t item, std::size_t count);
    bool waitForFrames(std::uint8_t group, std::uint8_t item, std::size_t count, std::chrono::milliseconds limit);
    // Waits until every answer queued so far has been handed over (at most the limit).
    bool waitUntilSent(std::chrono::milliseconds limit);
    std::size_t sentMessages() const;
    // The length of a request frame of this [group, item] (reads are two bytes).
    static int frameLength(std::uint8_t group, std::uint8_t item);

    // HidDevice: a read is where the unit starts a transfer of its own while the link is idle.
    int read(std::span<std::uint8_t> buffer, int timeoutMs) override;
    // A new session (the device opened again after a close, as after a plug): the link starts
    // idle, as on a unit that left the bus. A transfer cut off when the last session ended is
    // lost, with the handshake reports meant for that session; the answers still to give stay.
    bool open() override;

private:
    enum class LinkState { Idle, Receiving, SendStart, Sending, SendEnd };
    // A message to send with its block packets, built once: queueing a block or the whole message
    // again copies no bytes.
    struct Message
    {
        QByteArray bytes;
        std::vector<QByteArray> packets; // at least one (an empty message sends one padding block)
    };
    using MessagePtr = std::shared_ptr<const Message>;
    static MessagePtr makeMessage(const QByteArray& bytes);
    struct Pending
    {
        MessagePtr message;
        std::chrono::steady_clock::time_point due;
    };
    // A reply as set, ready to send (none when it is dropped).
    struct Prepared
    {
        MessagePtr message;
        std::chrono::milliseconds delay{0};
    };
    static std::vector<Prepared> prepare(const std::vector<Reply>& replies);
    // Live-data messages ([4,1] + payload) built once from their payloads.
    static std::vector<MessagePtr> liveMessages(const std::vector<QByteArray>& payloads);

    void onWrite(const QByteArray& report);
    void handleRequest(const QByteArray& frame);
    // Under the unit's lock: records the frame and queues its answers; hands out the restart
    // hook to run when the frame is [5,1].
    void answerRequest(const QByteArray& frame, std::function<void()>& restart);
    // Starts the next due answer when the link is idle; true when the unit is idle with nothing
    // queued, due later or streamed (no input can come before the next read).
    bool startTransferIfIdle();
    void queueBlock();
    void enqueue(const Reply& reply, std::chrono::steady_clock::time_point now);
    void enqueue(const Prepared& reply, std::chrono::steady_clock::time_point now);

    const Timings m_timings;
    mutable std::mutex m_unitMutex;
    std::condition_variable m_unitChanged;
    // Written under m_unitMutex; read without it only by read()'s check for a transfer in flight.
    std::atomic<LinkState> m_state{LinkState::Idle};
    // Receiving.
    QByteArray m_incoming;
    std::uint8_t m_expectedBlock = 1;
    // Sending.
    std::deque<Pending> m_outgoing;
    MessagePtr m_sending;
    std::size_t m_block = 0; // index of the block in flight
    std::size_t m_sent = 0;
    // Behaviour.
    std::map<int, std::vector<Prepared>> m_answers;
    RequestHandler m_handler;
    std::vector<MessagePtr> m_liveData;
    std::map<int, std::vector<MessagePtr>> m_liveDataOnRequest;
    std::size_t m_liveIndex = 0;
    bool m_streaming = false;
    std::chrono::steady_clock::time_point m_nextLive{};
    bool m_ackChunks = true;
    bool m_keepsRidingBehaviour = false;
    std::function<void()> m_restartHook;
    std::vector<QByteArray> m_received;
    utility::WorkerThread m_hookThread;
};

} // namespace gantrel::test::arvion
