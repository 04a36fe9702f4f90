#pragma once
// A simulated DFU bootloader of the Quorra display on the master side of a pseudo-terminal
// pair: the code under test opens the slave side as the bootloader's USB serial device. It
// decodes the SLIP-framed requests, keeps a command object and a stream of data objects with
// their offsets and CRC-32s, sends the receipt notifications, and keeps the executed init
// packet and firmware, so tests compare them byte for byte.
//
// Faults on demand: fall silent, reject one opcode with a result code, report wrong CRCs, lose
// bytes before an offset check, report another MTU or object size, hang up after some writes.
#include "support/connectivity/PtyPair.h"
#include "utility/WorkerThread.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace gantrel::test::quorra {

class SimulatedDfuPeer
{
public:
    struct Options
    {
        std::uint16_t mtu = 131;
        std::uint32_t commandMaxSize = 512;
        std::uint32_t dataMaxSize = 4096;
        std::uint32_t version = 0x01058000;
        std::uint32_t variant = 4; // GLIMRA_HUB
        bool receiptNotifications = true;
        // A check right after a receipt notification is answered only just before the answer
        // to the next check (the late second answer a serial link can deliver).
        bool lateSecondAnswer = false;
    };

    SimulatedDfuPeer();
    explicit SimulatedDfuPeer(Options options);
    ~SimulatedDfuPeer();

    // The slave side's path, to be opened as the serial device.
    QString devicePath() const { return m_pty.slavePath(); }

    // --- knobs ----------------------------------------------------------------------------
    void setSilent(bool silent);
    void setRejection(std::uint8_t opcode, std::uint8_t result); // result 0x01 clears it
    void setCorruptCrc(bool corrupt);
    // Before each of the next `times` offset checks, the last `bytes` written are lost.
    void loseBeforeChecks(std::uint32_t bytes, int times);
    void setPingAnswer(std::uint8_t id);
    // Closes the pty (as an unplugged device) once this many write packets came.
    void hangUpAfterWrites(int writes);

    // --- what it saw ----------------------------------------------------------------------
    QByteArray initPacket() const; // the executed command object
    QByteArray firmware() const;   // the executed data objects, in order
    int requests(std::uint8_t opcode) const;
    int writes() const;
    int checks() const;
    bool aborted() const;

private:
    void run(std::stop_token token);
    void handleFrame(const std::vector<std::uint8_t> &packet);
    void reply(std::uint8_t opcode, std::uint8_t result, const std::vector<std::uint8_t> &payload = {});
    std::uint32_t crcOf(const QByteArray &bytes) const;

    const Options m_options;
    PtyPair m_pty;

    mutable std::mutex m_mutex;
    bool m_silent = false;
    std::map<std::uint8_t, std::uint8_t> m_rejections;
    bool m_corruptCrc = false;
    std::uint32_t m_loseBytes = 0;
    int m_loseTimes = 0;
    std::uint8_t m_pingAnswer = 0;
    bool m_pingOverride = false;
    int m_hangUpAfter = -1;

    int m_currentType = 0; // 1 command, 2 data, 0 none
    QByteArray m_command;  // the command object being written
    QByteArray m_data;     // every data byte received, the current object included
    qsizetype m_dataCommitted = 0;
    QByteArray m_initPacket;
    std::uint32_t m_prn = 0;
    int m_writesSinceNotice = 0;
    bool m_noticeJustSent = false;              // no write since the last receipt notification
    std::vector<std::uint8_t> m_deferredAnswer; // held back by lateSecondAnswer
    std::map<std::uint8_t, int> m_requests;
    int m_writes = 0;
    int m_checks = 0;
    bool m_aborted = false;
    bool m_hungUp = false;

    utility::WorkerThread m_thread;
};

} // namespace gantrel::test::quorra
