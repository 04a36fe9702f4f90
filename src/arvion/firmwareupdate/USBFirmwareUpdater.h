#pragma once
// Writes a firmware image into the Torvel unit through its USB HID bootloader: waits for the
// bootloader's start request ('C'), sends the image in 32-byte blocks, each in a 37-byte packet
// with a CRC-16/XMODEM, resends on negative or missing acknowledgements, ends with EOT, and
// reports progress and the outcome to its listener.
//
// Created per upload and run once, either on a thread of its own (start) or on the caller's
// worker thread (run). Reads and writes go straight to the bootloader's UsbHidModel; the
// request engine of the unit's application is not involved.
//
// Every wait is bounded: a 3000 ms watchdog per counted (re)send (a deadline the loop checks
// between reads, so no timer thread), a quiet resend after 100 ms without a matching answer, at
// most 10 counted resends per block (a NAK or an answer for the block whose code is neither ACK,
// NAK nor CAN: each restarts the watchdog, so each must count) and 10 EOT attempts. A stop (stop(), requestStop() or the running
// WorkerThread's stop request) ends the upload at the next read as failed; so does a write the
// device refuses (the model's report length must hold 37 bytes after the report id) and a
// block answer too short to carry its block number.
#include "connectivity/UsbHidModel.h"
#include "utility/ProgressNotifier.h"
#include "utility/WorkerThread.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace gantrel::utility {
class FirmwareUpdaterNotifier;
class OutputConsole;
} // namespace gantrel::utility

namespace gantrel::arvion::firmwareupdate {

class USBFirmwareUpdater
{
public:
    // Protocol bytes (XMODEM values); NCG is the bootloader's start request, the letter C.
    static constexpr std::uint8_t SOH = 0x01;
    static constexpr std::uint8_t EOT = 0x04;
    static constexpr std::uint8_t ACK = 0x06;
    static constexpr std::uint8_t NAK = 0x15;
    static constexpr std::uint8_t CAN = 0x18;
    static constexpr std::uint8_t NCG = 0x43;

    static constexpr std::size_t kBlockSize = 32;
    static constexpr std::size_t kPacketSize = 37;
    static constexpr int kMaxBlockNumber = 255;
    // Counted resends of one block (NAKs and unknown answer codes), and EOT attempts, that end
    // the upload.
    static constexpr int kMaxErrors = 10;

    struct Timings
    {
        // Watchdog of the start request, of each counted packet send and of each EOT.
        std::chrono::milliseconds watchdog{3000};
        // Silence after a send before the same packet is written again, uncounted.
        std::chrono::milliseconds quietResend{100};
        // Pause after a failed read, so that a gone device does not make the loop spin.
        std::chrono::milliseconds readErrorPause{10};
    };

    // The HID model is not owned and outlives the updater; the listener is kept for the
    // updater's life and called on the updater's thread only (none: nobody is told). The
    // console is the one installed now.
    USBFirmwareUpdater(connectivity::UsbHidModel& hid, QByteArray firmware,
                       std::shared_ptr<utility::ProgressNotifier> listener);
    USBFirmwareUpdater(connectivity::UsbHidModel& hid, QByteArray firmware,
                       std::shared_ptr<utility::ProgressNotifier> listener, Timings timings);
    // Stops and joins a thread started by start().
    ~USBFirmwareUpdater();
    USBFirmwareUpdater(const USBFirmwareUpdater&) = delete;
    USBFirmwareUpdater& operator=(const USBFirmwareUpdater&) = delete;

    // Runs run() on a thread of the updater's own; false (nothing started) when one was
    // started before.
    bool start();
    // Asks the upload to end and waits for the updater's thread; the listener hears
    // updateFinished(false) unless the upload had already ended.
    void stop();
    // Asks the upload to end without waiting (for a caller that runs run() on its own thread).
    void requestStop() noexcept { m_stopRequested.store(true); }
    // Waits for the thread started by start() to end.
    void join();

    // The upload: the checks (an image, an open device), then update() naming the image by its
    // size. Always ends with exactly one updateFinished; a failed transfer first tells a
    // FirmwareUpdaterNotifier listener its reason (transferFailed).
    void run();
    // Names the source on the debug console and runs xModemSend; a failure escaping from it is reported.
    void update(const QString& source);
    // The transfer; true when the bootloader acknowledged EOT.
    bool xModemSend();

    // 1 while run() works, otherwise 0.
    int state() const noexcept { return m_state.load(); }

private:
    // Starts (or restarts) the watchdog from `now`.
    void timeoutTimerStart(std::chrono::steady_clock::time_point now);
    void timeoutTimerStop() noexcept { m_deadline.reset(); }
    bool timedOut() const;
    bool stopRequested() const noexcept;
    // One bootloader answer into m_answer: its length, 0 on a time-out or a failed read.
    std::size_t readAnswer();
    // The same with this wait (0: a look at what has arrived).
    std::size_t readAnswer(int timeoutMs);
    void buildPacket(std::size_t offset, std::uint8_t number);
    bool writePacket();
    bool writeEot();
    // The failure report: the message, updateFinished(false), then "Firmware Update Failed"
    // unless withFailedLines is false. Always false.
    bool fail(const QString& message, bool withFailedLines = true);
    // The failure of a refused write, with the device's path.
    QString writeFailure() const;
    // updateFinished once per upload.
    void finish(bool complete);
    void reportProgress(double fraction);

    // A line to the console's message (error) output and to standard output (error).
    void consoleMessage(const QString& text) const;
    // A line of the transfer's internals: the console's debug output only (debug mode), as an
    // error or a message.
    void debugLine(const QString& text, bool error = false) const;
    void consoleError(const QString& text) const;

    connectivity::UsbHidModel& m_hid;
    const QByteArray m_firmware;
    const std::shared_ptr<utility::ProgressNotifier> m_listener;
    const Timings m_timings;
    const std::shared_ptr<utility::OutputConsole> m_console;
    // The listener again when it also takes the reason of a failure (transferFailed).
    const std::shared_ptr<utility::FirmwareUpdaterNotifier> m_failureListener;

    // The watchdog: the time it fires, while it runs.
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    std::array<std::uint8_t, kPacketSize> m_packet{};
    std::array<std::uint8_t, connectivity::UsbHidModel::kReadBufferSize> m_answer{};

    std::atomic<int> m_state{0};
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_finished{false}; // updateFinished reported
    utility::WorkerThread m_thread;
};

} // namespace gantrel::arvion::firmwareupdate
