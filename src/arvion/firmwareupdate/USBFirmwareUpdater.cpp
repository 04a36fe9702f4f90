#include "arvion/firmwareupdate/USBFirmwareUpdater.h"

#include "connectivity/UsbHidIOError.h"
#include "connectivity/xmodem/ChecksumCalculator.h"
#include "utility/FirmwareUpdaterNotifier.h"
#include "utility/OutputConsole.h"
#include "utility/ThisThread.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

namespace gantrel::arvion::firmwareupdate {

namespace {

using utility::OutputConsole;

// A block answer too short to carry its block number and complement.
class ShortAnswerError : public std::runtime_error
{
public:
    explicit ShortAnswerError(std::size_t length)
        : std::runtime_error("xModemSend(): answer of " + std::to_string(length)
                             + " bytes from controller, block number missing")
    {
    }
};

constexpr std::size_t kBlockAnswerLength = 3; // code, block number, complement

std::uint8_t complementOf(std::uint8_t number)
{
    return static_cast<std::uint8_t>(USBFirmwareUpdater::kMaxBlockNumber - number);
}

} // namespace

USBFirmwareUpdater::USBFirmwareUpdater(connectivity::UsbHidModel& hid, QByteArray firmware,
                                       std::shared_ptr<utility::ProgressNotifier> listener)
    : USBFirmwareUpdater(hid, std::move(firmware), std::move(listener), Timings{})
{
}

USBFirmwareUpdater::USBFirmwareUpdater(connectivity::UsbHidModel& hid, QByteArray firmware,
                                       std::shared_ptr<utility::ProgressNotifier> listener, Timings timings)
    : m_hid(hid)
    , m_firmware(std::move(firmware))
    , m_listener(std::move(listener))
    , m_timings(timings)
    , m_console(OutputConsole::instance())
    , m_failureListener(std::dynamic_pointer_cast<utility::FirmwareUpdaterNotifier>(m_listener))
{
}

USBFirmwareUpdater::~USBFirmwareUpdater()
{
    stop();
}

bool USBFirmwareUpdater::start()
{
    if (m_thread.joinable())
        return false;
    m_thread = utility::WorkerThread("TorvelFwUpload", [this] { run(); });
    return true;
}

void USBFirmwareUpdater::stop()
{
    requestStop();
    m_thread.requestStop();
    join();
}

void USBFirmwareUpdater::join()
{
    if (m_thread.joinable() && m_thread.id() != std::this_thread::get_id())
        m_thread.join();
}

bool USBFirmwareUpdater::stopRequested() const noexcept
{
    return m_stopRequested.load() || utility::ThisThread::isInterrupted();
}

void USBFirmwareUpdater::run()
{
    m_state.store(1);
    if (m_firmware.isEmpty()) {
        OutputConsole::toStandardError(QStringLiteral("No Firmware File Provided!"));
        m_state.store(0);
        finish(false);
        consoleError(QStringLiteral("Firmware Update Failed"));
        return;
    }
    const auto device = m_hid.device();
    if (!device || !device->isOpen()) {
        m_state.store(0);
        finish(false);
        consoleError(QStringLiteral("Cannot Connect to Device"));
        return;
    }
    update(QStringLiteral("firmware image of %1 bytes").arg(m_firmware.size()));
    timeoutTimerStop();
    m_state.store(0);
}

void USBFirmwareUpdater::update(const QString& source)
{
    debugLine(QStringLiteral("Firmware Upload invoked. File to upload: ") + source);
    try {
        (void)xModemSend();
    } catch (const std::exception& e) {
        if (m_failureListener && !m_finished.load())
            m_failureListener->transferFailed(QString::fromUtf8(e.what()));
        finish(false);
        consoleError(QStringLiteral("Firmware Update Failed"));
        OutputConsole::toStandardError(QStringLiteral("USBFirmwareUpdater: ") + QString::fromUtf8(e.what()));
    }
}

bool USBFirmwareUpdater::xModemSend()
{
    using Clock = std::chrono::steady_clock;
    reportProgress(0.0);
    OutputConsole::toStandardOutput(QStringLiteral("FirmwareUpdate from stream"));

    // The start request.
    std::size_t length = readAnswer();
    timeoutTimerStart(std::chrono::steady_clock::now());
    while (length == 0 || m_answer[0] != NCG) {
        if (stopRequested())
            return fail(QStringLiteral("xModemSend(): Transmission interrupted!"));
        if (timedOut())
            return fail(QStringLiteral("xModemSend(): TIMEOUT! Didn't receive NCG from controller!"));
        length = readAnswer();
    }
    timeoutTimerStop();
    debugLine(QStringLiteral("xModemSend(): Received firmware update request from controller (NCG)"));

    // The blocks.
    const auto total = static_cast<std::size_t>(m_firmware.size());
    const std::size_t wholeBlocks = total / kBlockSize;
    std::uint8_t number = 1;
    std::size_t acknowledged = 0;
    for (std::size_t offset = 0; offset < total; offset += kBlockSize) {
        buildPacket(offset, number);
        // Counted resends of this block: NAKs and answers with an unknown code alike, so that a
        // bootloader that never acknowledges cannot keep the block going.
        int errors = 0;
        if (!writePacket())
            return fail(writeFailure());
        // The answer is mostly there at once: the first read after the send only looks, and the
        // send time (which starts the resend timer and the watchdog) is taken when that look
        // finds no answer to this block, a moment after the send; an answered look needs no
        // clock.
        Clock::time_point lastSend{};
        bool timerStarted = false;
        bool firstLook = true;
        bool acked = false;
        while (!acked) {
            if (stopRequested())
                return fail(QStringLiteral("xModemSend(): Transmission interrupted!"));
            length = firstLook ? readAnswer(0) : readAnswer();
            firstLook = false;
            const bool startRequest = length > 0 && m_answer[0] == NCG;
            if (startRequest)
                OutputConsole::toStandardOutput(QStringLiteral("Clearing input buffer..."));
            else if (length > 0 && length < kBlockAnswerLength)
                throw ShortAnswerError(length);
            if (!startRequest && length >= kBlockAnswerLength && m_answer[1] == number
                && m_answer[2] == complementOf(number)) {
                timeoutTimerStop();
                const std::uint8_t code = m_answer[0];
                if (code == ACK) {
                    acked = true;
                    continue;
                }
                if (code == CAN)
                    return fail(QStringLiteral("xModemSend(): Receiver canceled transmission!"), false);
                if (code == NAK) {
                    OutputConsole::toStandardError(QStringLiteral("NAK -> Send again!"));
                    if (++errors >= kMaxErrors)
                        return fail(QStringLiteral("xModemSend(): Too many errors caught. Transmission canceled!"));
                } else if (++errors >= kMaxErrors) {
                    return fail(QStringLiteral("xModemSend(): Too many errors caught. Transmission canceled! "
                                               "Controller answered 0x%1, neither ACK, NAK nor CAN")
                                    .arg(static_cast<unsigned>(code), 2, 16, QLatin1Char('0')));
                }
                // A NAK or an unknown code: a counted resend.
                if (!writePacket())
                    return fail(writeFailure());
                lastSend = Clock::now();
                timeoutTimerStart(lastSend);
                timerStarted = true;
                continue;
            }
            if (!timerStarted) {
                lastSend = Clock::now();
                timeoutTimerStart(lastSend);
                timerStarted = true;
            }
            // Nothing for this block (a start request included, so that a bootloader that only
            // asks to start cannot hold the upload): a quiet resend after a silence, bounded by
            // the watchdog.
            const auto now = Clock::now();
            if (now - lastSend > m_timings.quietResend) {
                OutputConsole::toStandardError(QStringLiteral("No response from controller - Send again!"));
                if (!writePacket())
                    return fail(writeFailure());
                lastSend = now;
            }
            if (timedOut())
                return fail(
                    QStringLiteral("xModemSend(): TIMEOUT! Transmission canceled! Controller didn't send ACK/NAK"));
        }
        number = number == kMaxBlockNumber ? 0 : static_cast<std::uint8_t>(number + 1);
        ++acknowledged;
        // Without a whole block (an image under 32 bytes) its one block is all of it.
        reportProgress(wholeBlocks == 0 ? 1.0 : static_cast<double>(acknowledged) / static_cast<double>(wholeBlocks));
    }

    // The end of the transfer.
    for (int attempts = 0;;) {
        if (!writeEot())
            return fail(writeFailure());
        timeoutTimerStart(std::chrono::steady_clock::now());
        bool again = false;
        while (!again) {
            if (stopRequested())
                return fail(QStringLiteral("xModemSend(): Transmission interrupted!"));
            length = readAnswer();
            if (length > 0) {
                const std::uint8_t code = m_answer[0];
                if (code == ACK) {
                    timeoutTimerStop();
                    finish(true);
                    consoleMessage(QStringLiteral("Firmware Update Completed"));
                    return true;
                }
                if (code == CAN)
                    return fail(
                        QStringLiteral("Receiver CANCELED transmission, make sure to have selected a correct binary"));
                if (code == NAK) {
                    again = true;
                    continue;
                }
            }
            if (timedOut()) {
                consoleError(QStringLiteral("TIMEOUT! EOT not accepted by controller, try again..."));
                again = true;
            }
        }
        timeoutTimerStop();
        if (++attempts >= kMaxErrors)
            return fail(QStringLiteral("xModemSend(): Too many errors caught. Couldn't end transmission!"));
    }
}

void USBFirmwareUpdater::timeoutTimerStart(std::chrono::steady_clock::time_point now)
{
    m_deadline = now + m_timings.watchdog;
}

bool USBFirmwareUpdater::timedOut() const
{
    return m_deadline && std::chrono::steady_clock::now() >= *m_deadline;
}

std::size_t USBFirmwareUpdater::readAnswer()
{
    return readAnswer(m_hid.getReadTimeout());
}

std::size_t USBFirmwareUpdater::readAnswer(int timeoutMs)
{
    try {
        return m_hid.deviceRead(m_answer, timeoutMs);
    } catch (const connectivity::UsbHidIOError&) {
        // A failed read counts as no answer.
        (void)utility::ThisThread::sleepFor(m_timings.readErrorPause);
        return 0;
    }
}

void USBFirmwareUpdater::buildPacket(std::size_t offset, std::uint8_t number)
{
    m_packet[0] = SOH;
    m_packet[1] = number;
    m_packet[2] = complementOf(number);
    const auto* image = reinterpret_cast<const std::uint8_t*>(m_firmware.constData());
    const std::size_t count = std::min(kBlockSize, static_cast<std::size_t>(m_firmware.size()) - offset);
    const auto data = m_packet.begin() + 3;
    if (count == kBlockSize) {
        // Every block but the last: a copy of fixed size, done in place.
        std::memcpy(m_packet.data() + 3, image + offset, kBlockSize);
    } else {
        std::copy_n(image + offset, count, data);
        std::fill(data + static_cast<std::ptrdiff_t>(count), data + kBlockSize, std::uint8_t{0xFF});
    }
    const int crc = connectivity::xmodem::ChecksumCalculator::crcCalc(
        std::span<const std::uint8_t>(m_packet.data() + 3, kBlockSize), static_cast<int>(kBlockSize));
    m_packet[3 + kBlockSize] = static_cast<std::uint8_t>(crc >> 8);
    m_packet[4 + kBlockSize] = static_cast<std::uint8_t>(crc & 0xFF);
}

bool USBFirmwareUpdater::writePacket()
{
    return m_hid.deviceWrite(std::span<const std::uint8_t>(m_packet));
}

bool USBFirmwareUpdater::writeEot()
{
    const std::uint8_t report[] = {EOT};
    return m_hid.deviceWrite(std::span<const std::uint8_t>(report));
}

QString USBFirmwareUpdater::writeFailure() const
{
    const auto device = m_hid.device();
    return QStringLiteral("xModemSend(): Cannot write to the bootloader ")
           + (device ? QString::fromStdString(device->getPath()) : QStringLiteral("(no device)")) + QLatin1Char('!');
}

bool USBFirmwareUpdater::fail(const QString& message, bool withFailedLines)
{
    // The transfer's own wording ("xModemSend(): ...") is for debugging; the technician sees the
    // reason in the update window and the outcome on the console.
    if (message.startsWith(QLatin1String("xModemSend()")))
        debugLine(message, true);
    else
        consoleError(message);
    if (m_failureListener && !m_finished.load())
        m_failureListener->transferFailed(message);
    finish(false);
    if (withFailedLines)
        consoleError(QStringLiteral("Firmware Update Failed"));
    return false;
}

void USBFirmwareUpdater::finish(bool complete)
{
    if (!m_finished.exchange(true) && m_listener)
        m_listener->updateFinished(complete);
}

void USBFirmwareUpdater::reportProgress(double fraction)
{
    if (m_listener)
        m_listener->updateProgress(std::clamp(fraction, 0.0, 1.0));
}

void USBFirmwareUpdater::consoleMessage(const QString& text) const
{
    if (m_console)
        m_console->printMessage(text);
    OutputConsole::toStandardOutput(text);
}

void USBFirmwareUpdater::debugLine(const QString& text, bool error) const
{
    if (!m_console)
        return;
    if (error)
        m_console->debugError(text);
    else
        m_console->debugMessage(text);
}

void USBFirmwareUpdater::consoleError(const QString& text) const
{
    if (m_console)
        m_console->printError(text);
    OutputConsole::toStandardError(text);
}

} // namespace gantrel::arvion::firmwareupdate
