/*
 * Runs both directions of the link on whichever thread calls run(). Each turn of the loop first
 * looks for a transfer from the unit, then sends at most one queued array, so the two never
 * overlap. Other threads reach the loop through the mutex-guarded queue, the wake latch and the
 * atomic state. Every read lands in m_report, so an answer must be examined before the next read
 * replaces it. A protocol failure ends just the current transfer, whereas a device error or an
 * interrupt ends the loop and leaves the state STOPPED.
 */
#include "connectivity/xmodem/XmodemModel.h"

#include "connectivity/UsbHidIOError.h"
#include "connectivity/xmodem/ChecksumCalculator.h"
#include "utility/BoundedPoll.h"
#include "utility/InterruptedError.h"
#include "utility/OutputConsole.h"

#include <algorithm>
#include <thread>

namespace gantrel::connectivity::xmodem {

namespace {

constexpr int kSotAttempts = 100;
// Compared with a count that empty reads and NAKs share while one block is being sent.
constexpr int kBlockErrors = 20;
constexpr int kEmptyReads = 100;
constexpr int kEotErrors = 20;
// Bounds of our own on what the unit can make the link repeat, so that a misbehaving unit
// cannot hold the link thread for ever: unexpected answers to one block, and packets in a row
// that do not advance a receive.
constexpr int kUnexpectedAnswers = 100;
constexpr int kBadPacketsInARow = 20;

void out(const QString& text)
{
    utility::OutputConsole::message(text);
}

// The link's start and end: for a developer, not for the technician.
void trace(const QString& text)
{
    utility::OutputConsole::debug(text);
}

void err(const QString& text)
{
    utility::OutputConsole::error(text);
}

} // namespace

XmodemModel::XmodemModel(UsbHidModel& device, XmodemObserver& observer) : XmodemModel(device, observer, Timings{}) {}

XmodemModel::XmodemModel(UsbHidModel& device, XmodemObserver& observer, Timings timings)
    : m_device(device), m_observer(observer), m_timings(timings)
{
}

void XmodemModel::run()
{
    State expected = State::STOPPED;
    // The exchange lets one caller through. It fails in STOPPING as well as RUNNING, so a new
    // run() is possible once the previous loop has reached STOPPED.
    if (!m_state.compare_exchange_strong(expected, State::RUNNING)) {
        err("XMODEMMODEL: TRIED TO START RUNNING THREAD AGAIN!");
        return;
    }
    xModemCommunicator();
}

void XmodemModel::writeData(std::span<const std::uint8_t> data)
{
    {
        std::lock_guard lock(m_queueMutex);
        // The bytes are copied, so the caller may reuse its buffer as soon as this returns.
        m_queue.emplace_back(data.begin(), data.end());
        // Stored under the queue lock so that the count matches the queue, while the loop can test
        // it on every turn without locking.
        m_queued.store(m_queue.size());
    }
    m_wake.release(true);
}

void XmodemModel::writeData(const QByteArray& data)
{
    writeData(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                            static_cast<std::size_t>(data.size())));
}

std::size_t XmodemModel::queuedTransfers() const
{
    return m_queued.load();
}

void XmodemModel::stopThread()
{
    State expected = State::RUNNING;
    // A failed exchange writes the actual state into expected. STOPPED means there is nothing to
    // wait for; STOPPING means another caller has already asked, and this one waits for the same
    // end.
    if (!m_state.compare_exchange_strong(expected, State::STOPPING) && expected == State::STOPPED)
        return;
    m_wake.release(true); // end an idle wait at once
    std::unique_lock lock(m_stateMutex);
    if (!m_stopped.wait_for(lock, m_timings.stopTimeout, [this] { return m_state.load() == State::STOPPED; }))
        err("XMODEMMODEL: the link did not stop in time");
}

void XmodemModel::setStopped()
{
    {
        // Changing the state under the mutex keeps the notification from falling between
        // stopThread's check of the predicate and its sleep, which would leave it waiting until
        // the timeout.
        std::lock_guard lock(m_stateMutex);
        m_state.store(State::STOPPED);
    }
    m_stopped.notify_all();
}

void XmodemModel::xModemCommunicator()
{
    trace("Xmodem: START");
    try {
        bool busy = false; // the last turn moved a transfer
        while (m_state.load() == State::RUNNING) {
            // A unit that has just sent a transfer often has the next one ready (a fault
            // memory, a log read-out): read again at once instead of idling between them.
            const bool received = xModemRead();
            if (queuedTransfers() > 0) {
                // The result is ignored: a transfer that failed still counts as a busy turn, and
                // the loop goes on with the next queued array.
                xModemWrite();
                busy = true;
            } else if (received) {
                busy = true;
            } else {
                // Only the first idle turn after a busy one polls: an idle link costs no time.
                const bool queued = busy && utility::BoundedPoll::until(kHandOverPoll, [this] {
                                        return queuedTransfers() > 0 || m_state.load() != State::RUNNING;
                                    });
                busy = false;
                // A stop request also ends the poll, so the idle wait is skipped and the loop
                // condition sees the new state at once.
                if (!queued)
                    (void)m_wake.awaitResultInterruptible(m_timings.idleWait);
            }
        }
    } catch (const UsbHidIOError&) {
        setStopped();
        return;
    } catch (const utility::InterruptedError&) {
        setStopped();
        return;
    }
    setStopped();
    trace("Xmodem: STOPPED");
}

std::size_t XmodemModel::readReport()
{
    return m_device.deviceRead(m_report);
}

void XmodemModel::writeControl(std::uint8_t control)
{
    const std::uint8_t report[] = {control};
    (void)m_device.deviceWrite(std::span<const std::uint8_t>(report));
}

// A block counts when its number and complement add up to 0xFF (5 with 0xFA), the number is the
// one asked for, and the CRC over the data matches. The cheap checks come first. The caller passes
// the expected number, so the same test also recognises a repeat of the previous block.
bool XmodemModel::verifyPacketChecksum(std::uint8_t number, std::uint8_t complement, std::uint8_t expected,
                                       std::span<const std::uint8_t> data, int crc) const
{
    if (static_cast<std::uint8_t>(number + complement) != 0xFF)
        return false;
    if (number != expected)
        return false;
    return ChecksumCalculator::crcCalc(data, static_cast<int>(data.size())) == crc;
}

// Makes one read to see whether the unit opens a transfer, and returns false at once if not. After
// SOT it stays here, answering packet by packet, until EOT delivers the collected blocks or a
// limit, a CAN or an invalid header abandons them. The observer is called on this thread and sees
// nothing of an abandoned transfer.
bool XmodemModel::xModemRead()
{
    m_position = 0;
    const std::size_t first = readReport();
    if (first == 0)
        return false;
    switch (m_report[0]) {
    case SOH:
        out("Data 0: SOH - Nothing to do");
        return false;
    case EOT:
        out("Data 0: EOT - Nothing to do");
        return false;
    case CAN:
        out("Data 0: CAN - Nothing to do");
        return false;
    case SOT:
        writeControl(ACK_SOT);
        // Nothing of an earlier transfer may reach the observer with this one.
        m_receive.fill(0);
        break;
    default:
        // The byte is shown as a signed number: 0xF0 prints as -16.
        err(QStringLiteral("Data 0: %1").arg(static_cast<int>(static_cast<std::int8_t>(m_report[0]))));
        writeControl(NAK_SOT);
        err("NAKSOT");
        return false;
    }

    std::uint8_t expected = 1;
    bool acceptedAny = false;
    int badInARow = 0;
    while (true) {
        std::size_t n = 0;
        // The count of empty reads starts afresh for each packet, so a slow transfer survives as
        // long as no single gap reaches the limit.
        for (int empty = 0; n == 0;) {
            n = readReport();
            if (n == 0 && ++empty >= kEmptyReads) {
                err("xModemRead(): Timeout, didn't receive data from controller!");
                return false;
            }
        }
        const std::uint8_t header = m_report[0];
        if (header == EOT) {
            // The unit gets its answer before the observer runs, so the time the observer takes
            // does not delay the end handshake. The span points into m_receive, which the next SOT
            // clears; an observer that needs the bytes later must copy them.
            writeControl(ACK_EOT);
            // Exactly the blocks of this transfer.
            m_observer.handleData(std::span<const std::uint8_t>(m_receive.data(), m_position));
            return true;
        }
        if (header == CAN) {
            out("xmodem_download(): CAN (cancel) received from PC\n");
            return false;
        }
        if (header != SOH) {
            // Sign extension shows in the hex text: 0x21 prints as 21, but 0xF0 prints as
            // fffffff0.
            out(QStringLiteral("Header: %1")
                    .arg(static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(header))), 0, 16));
            writeControl(CAN);
            out("xmodem_download(): Header not valid! Abort!\n");
            return false;
        }

        // A block packet needs all 37 bytes; a shorter one is a broken packet.
        bool good = false;
        bool repeated = false;
        if (n >= kPacketSize) {
            const std::uint8_t number = m_report[1];
            const std::uint8_t complement = m_report[2];
            const auto data = std::span<const std::uint8_t>(m_report.data() + 3, kBlockSize);
            // The CRC travels high byte first: 0x12 followed by 0x34 gives 0x1234.
            const int crc = m_report[35] << 8 | m_report[36];
            good = verifyPacketChecksum(number, complement, expected, data, crc);
            // The unit repeats the previous block when our ACK got lost: acknowledge, keep nothing.
            repeated = !good && acceptedAny
                       && verifyPacketChecksum(number, complement, static_cast<std::uint8_t>(expected - 1), data, crc);
        }
        if (good) {
            // The buffer holds 32 blocks of 32 bytes. A 33rd would need 1056 bytes, so it is
            // refused before the copy.
            if (m_position + kBlockSize > m_receive.size()) {
                writeControl(CAN);
                err("xModemRead(): Transfer longer than 1024 bytes, cancelled!");
                return false;
            }
            std::copy_n(m_report.data() + 3, kBlockSize, m_receive.data() + m_position);
            m_position += kBlockSize;
            expected = static_cast<std::uint8_t>(expected + 1); // 255 wraps to 0
            acceptedAny = true;
            badInARow = 0;
            writeControl(ACK);
            continue;
        }
        // Repeated blocks count here too, so a unit that resends one block endlessly is cut off at
        // the 21st packet in a row without progress.
        if (++badInARow > kBadPacketsInARow) {
            writeControl(CAN);
            err("xModemRead(): Too many bad packets, transfer cancelled!");
            return false;
        }
        if (repeated) {
            writeControl(ACK);
            continue;
        }
        err("xmodem_download(): Broken packet received -> Start over\n");
        writeControl(NAK);
    }
}

// Takes the oldest array and carries it through start handshake, blocks and end handshake. The
// array leaves the queue before the first byte is sent, so a failed transfer is dropped, not
// retried.
bool XmodemModel::xModemWrite()
{
    std::vector<std::uint8_t> data;
    {
        // Held just for the removal, so callers can go on queuing during a long transfer.
        std::lock_guard lock(m_queueMutex);
        if (m_queue.empty())
            return false;
        data = std::move(m_queue.front());
        m_queue.pop_front();
        m_queued.store(m_queue.size());
    }

    // Start handshake.
    for (int sent = 0;;) {
        // Each SOT is followed by a single read; an empty read or any other answer leads to the
        // next SOT.
        writeControl(SOT);
        ++sent;
        if (readReport() > 0 && m_report[0] == ACK_SOT)
            break;
        if (sent >= kSotAttempts) {
            const auto device = m_device.device();
            const auto product = device ? device->getProductString() : std::nullopt;
            err(QString::fromStdString(product ? *product : std::string("null"))
                + QStringLiteral(": xModemWrite(): Didn't receive ACK for SOT from controller!"));
            return false;
        }
    }

    // Blocks: an array whose length is a multiple of 32 (or empty) ends with a block of 0xFF.
    std::uint8_t block = 1;
    // The <= yields the closing block: 64 bytes give offsets 0, 32 and 64, the last with no data.
    // With 40 bytes the second block carries 8 bytes and 24 of 0xFF.
    for (std::size_t offset = 0; offset <= data.size(); offset += kBlockSize) {
        std::array<std::uint8_t, kPacketSize> packet{};
        packet[0] = SOH;
        packet[1] = block;
        packet[2] = static_cast<std::uint8_t>(0xFF - block);
        const std::size_t count = std::min(kBlockSize, data.size() - offset);
        std::fill(packet.begin() + 3, packet.begin() + 3 + kBlockSize, 0xFF);
        std::copy_n(data.data() + offset, count, packet.begin() + 3);
        const int crc = ChecksumCalculator::crcCalc(std::span<const std::uint8_t>(packet.data() + 3, kBlockSize),
                                                    static_cast<int>(kBlockSize));
        packet[35] = static_cast<std::uint8_t>(crc >> 8);
        packet[36] = static_cast<std::uint8_t>(crc & 0xFF);

        std::uint16_t errors = 0;
        int unexpected = 0;
        bool acknowledged = false;
        // Each pass sends the same packet once. The inner loop reads on past empty reads and 'C'
        // without resending; a NAK or an unknown answer leaves it, and the packet goes out again
        // unless a limit is reached.
        while (errors < kBlockErrors && !acknowledged) {
            (void)m_device.deviceWrite(std::span<const std::uint8_t>(packet));
            while (true) {
                const std::size_t n = readReport();
                if (n > 0 && m_report[0] == C) {
                    out("Clearing input buffer...");
                    if (++unexpected >= kUnexpectedAnswers) {
                        errors = kBlockErrors; // the unit repeats 'C' for ever
                        break;
                    }
                    continue;
                }
                if (n == 0) {
                    // Empty reads alone may reach 100 before the transfer is given up, and an ACK
                    // before that still succeeds. Once the shared count is 20 or more, however,
                    // the next NAK ends the block instead of resending it.
                    if (++errors >= kEmptyReads) {
                        err("xModemWrite(): Too many errors caught. Transmission canceled! Controller didn't send ACK/NAK");
                        return false;
                    }
                    continue;
                }
                if (m_report[0] == ACK) {
                    acknowledged = true;
                } else if (m_report[0] == NAK) {
                    ++errors;
                } else if (m_report[0] == CAN) {
                    err("xModemWrite(): Receiver canceled transmission!");
                    return false;
                } else if (++unexpected >= kUnexpectedAnswers) {
                    errors = kBlockErrors; // the unit answers nothing we understand
                }
                break;
            }
        }
        if (!acknowledged) {
            err("xModemWrite(): Too many errors caught. Transmission canceled!");
            return false;
        }
        block = static_cast<std::uint8_t>(block + 1); // 255 wraps to 0
    }

    // End handshake.
    writeControl(EOT);
    // Empty reads and answers other than ACK_EOT and CAN share one count, and the 20th ends the
    // wait. EOT is repeated for NAK_EOT alone.
    for (int errors = 0;;) {
        const std::size_t n = readReport();
        if (n > 0 && m_report[0] == ACK_EOT)
            return true;
        if (n > 0 && m_report[0] == CAN) {
            err("xModemWrite(): Receiver CANCELED transmission, something went wrong!");
            return false;
        }
        if (++errors >= kEotErrors) {
            err("xModemWrite(): Too many errors caught. Couldn't end transmission!");
            return false;
        }
        if (n > 0 && m_report[0] == NAK_EOT)
            writeControl(EOT);
    }
}

} // namespace gantrel::connectivity::xmodem
