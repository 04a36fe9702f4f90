#pragma once
// The integration cable's serial bootloader for tests: the Python emulator kic_bootloader.py
// (python3-serial) on one end of a socat pty pair; the tool opens the other end. It records the
// wire (every frame the emulator received and every answer it wrote) and dumps its memory.
#include "support/connectivity/SocatPtyPair.h"
#include "support/connectivity/SpawnedProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace gantrel::test::kovanta {

class KicBootloaderPeer
{
public:
    // One line of the wire: received (true: written by the tool) and the bytes.
    struct Wire
    {
        bool fromTool;
        QByteArray bytes;
        friend bool operator==(const Wire &, const Wire &) = default;
    };

    // The emulator's script (tests/support/kovanta/kic_bootloader.py) and options as it takes
    // them (--nack-command 31, --split, ...).
    explicit KicBootloaderPeer(const QString &script, const QStringList &options = {});
    ~KicBootloaderPeer();
    KicBootloaderPeer(const KicBootloaderPeer &) = delete;
    KicBootloaderPeer &operator=(const KicBootloaderPeer &) = delete;

    // Both ends are there and the emulator runs; otherwise why() tells.
    bool ok() const { return m_ok; }
    QString why() const { return m_why; }
    // The end the tool opens.
    QString toolEnd() const { return m_pty.endA(); }

    std::vector<Wire> wire() const;
    // The frames the tool wrote, in order.
    std::vector<QByteArray> received() const;
    // Waits until the tool has written `count` frames; false on time-out.
    bool waitForReceived(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // The emulator's memory; nothing when it does not answer.
    std::optional<QByteArray> dump(std::uint32_t address, int length);

private:
    void collect();

    SocatPtyPair m_pty;
    std::unique_ptr<SpawnedProcess> m_process;
    bool m_ok = false;
    QString m_why;
    mutable std::mutex m_mutex;
    std::vector<Wire> m_wire;
    std::vector<QByteArray> m_dumps;
    bool m_stop = false;
    std::thread m_reader;
};

} // namespace gantrel::test::kovanta
