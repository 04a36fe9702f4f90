#pragma once
// A pseudo-terminal pair for serial tests: the code under test opens the slave side by its
// path (as it would open a USB virtual COM port); the test plays the device on the master fd.
#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstddef>

namespace gantrel::test {

class PtyPair
{
public:
    // Opens the pair in raw mode; throws std::runtime_error when the system refuses.
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // E.g. "/dev/pts/7".
    QString slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    // Writes all bytes to the master side (as the device sending them).
    bool write(const QByteArray& bytes);
    // Reads from the master side (what the code under test wrote) until at least `atLeast`
    // bytes came or the time-out passed; returns what came.
    QByteArray read(std::size_t atLeast, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Reads until `terminator` has come (included in the result) or the time-out passed.
    QByteArray readUntil(char terminator, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Everything that arrives within `quiet` of silence.
    QByteArray drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(50));
    // Hangs up, as a device that is unplugged: the slave side then fails its reads.
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QByteArray m_pending; // read beyond a terminator, kept for the next read
};

} // namespace gantrel::test
