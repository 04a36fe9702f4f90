#pragma once
// The XMODEM-style link of the Torvel unit over one open UsbHidModel: a thread body that polls
// the device for a transfer the unit starts (start handshake, 37-byte blocks with CRC-16, end
// handshake), receives it into a 1024-byte buffer and hands exactly the transfer's blocks (its
// real length) to the observer, and sends the byte arrays that callers queue, one transfer each. Half duplex: one transfer at a time.
//
// Diagnostic lines go to the console facade (utility::OutputConsole). Every wait is bounded:
// empty reads, repeated or unexpected answers and bad packets each have a limit.
#include "connectivity/UsbHidModel.h"
#include "connectivity/XmodemObserver.h"
#include "utility/RepeatableCountDownLatch.h"

#include <QByteArray>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <span>
#include <vector>

namespace gantrel::connectivity::xmodem {

class XmodemModel
{
public:
    enum class State : int { STOPPED, RUNNING, STOPPING };

    // Control bytes.
    static constexpr std::uint8_t SOH = 0x01;
    static constexpr std::uint8_t EOT = 0x04;
    static constexpr std::uint8_t ACK = 0x06;
    static constexpr std::uint8_t NAK = 0x15;
    static constexpr std::uint8_t CAN = 0x18;
    static constexpr std::uint8_t SOT = 0x21;
    static constexpr std::uint8_t ACK_SOT = 0x22;
    static constexpr std::uint8_t NAK_SOT = 0x23;
    static constexpr std::uint8_t ACK_EOT = 0x25;
    static constexpr std::uint8_t NAK_EOT = 0x26;
    static constexpr std::uint8_t C = 0x43;

    static constexpr std::size_t kPacketSize = 37;
    static constexpr std::size_t kBlockSize = 32;
    static constexpr std::size_t kReceiveCapacity = 1024;
    // After a busy turn the link polls this long for a queued transfer before it idles: the next
    // request usually follows the last answer closely and then goes out without a wake-up.
    static constexpr std::chrono::microseconds kHandOverPoll{50};

    struct Timings
    {
        std::chrono::milliseconds idleWait{10};      // between turns while nothing is queued
        std::chrono::milliseconds stopTimeout{5000}; // how long stopThread waits for the loop
    };

    // Neither the device nor the observer is owned; both outlive the link.
    XmodemModel(UsbHidModel& device, XmodemObserver& observer);
    XmodemModel(UsbHidModel& device, XmodemObserver& observer, Timings timings);

    // The thread body: runs the transfer loop until stopped or the device fails. A second
    // start while running prints an error and returns.
    void run();
    // Queues one array to be sent as one transfer; returns at once.
    void writeData(std::span<const std::uint8_t> data);
    void writeData(const QByteArray& data);
    // Asks the loop to stop and waits until it has, at most stopTimeout (a device read under
    // way ends first); returns at once when it is not running.
    void stopThread();
    State state() const noexcept { return m_state.load(); }
    // One receive turn as the link's loop runs it (also for driving the decoder without a
    // thread): true when a transfer reached the observer. Device failures raise UsbHidIOError.
    bool receiveTransfer() { return xModemRead(); }
    std::size_t queuedTransfers() const;

private:
    void xModemCommunicator();
    bool xModemRead();
    bool xModemWrite();
    bool verifyPacketChecksum(std::uint8_t number, std::uint8_t complement, std::uint8_t expected,
                              std::span<const std::uint8_t> data, int crc) const;
    std::size_t readReport();
    void writeControl(std::uint8_t control);
    void setStopped();

    UsbHidModel& m_device;
    XmodemObserver& m_observer;
    const Timings m_timings;
    mutable std::mutex m_queueMutex;
    std::deque<std::vector<std::uint8_t>> m_queue;
    std::atomic<std::size_t> m_queued{0}; // m_queue's size, written under m_queueMutex, read without it
    std::array<std::uint8_t, kReceiveCapacity> m_receive{};
    std::size_t m_position = 0;
    std::array<std::uint8_t, UsbHidModel::kReadBufferSize> m_report{};
    utility::RepeatableCountDownLatch<bool> m_wake;
    std::atomic<State> m_state{State::STOPPED};
    std::mutex m_stateMutex; // with m_stopped: stopThread's wait for STOPPED
    std::condition_variable m_stopped;
};

} // namespace gantrel::connectivity::xmodem
