#pragma once
// The remote-support session's TLS socket to the service: its connection (the client
// certificate, exactly the one pinned certificate as trust, the host's name checked), the
// hand-shake line and the service's "OK <time>" answer that makes the pending socket the
// session's, the relay frames read from it and written to it, and the relays' traffic handed to
// the supporter through it.
//
// Threads: the sockets live on the networking instance's event-loop thread, where their data
// arrive and are read into frames; open, sendHandshake, close and write come from other threads
// and wait for that thread (never from it, but close and send); whether a socket is there is
// published for every thread.
//
// Frames written from other threads wait in an outbox of the writers' own buffers (a list of
// entries on the writers' stacks), which one queued call of the event-loop thread empties onto
// the session socket: a frame costs no allocation, and frames of several writers that meet there
// go out in one flush.
#include "connectivity/CANMessage.h"
#include "core/remote/FrameReader.h"

#include <QByteArray>
#include <QList>
#include <QSslConfiguration>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class QSslCertificate;
class QSslKey;
class QSslSocket;

namespace gantrel::core::remote {

class RemoteSessionSocket : public std::enable_shared_from_this<RemoteSessionSocket>
{
public:
    using Clock = std::function<std::int64_t()>;                         // milliseconds since the epoch
    using Receiver = std::function<void(std::span<const std::uint8_t>)>; // the session socket's data, as they come

    struct Options
    {
        QString host;
        quint16 port = 0;
        std::chrono::milliseconds connectTimeout{3000}; // the connection attempt
        std::chrono::milliseconds socketWait{3000};     // waited for that attempt
        std::chrono::milliseconds writeWait{3000};      // a frame written, the sockets closed
        Clock clock;                                    // empty: the system clock
    };

    // The socket's TLS options: the client certificate with its chain and key, the one pinned
    // certificate as the only authority (no system one), the peer verified.
    static QSslConfiguration tlsOptions(const QSslCertificate& certificate, const QList<QSslCertificate>& chain,
                                        const QSslKey& key, const QSslCertificate& pinned);

    RemoteSessionSocket(Options options, QSslConfiguration tls);

    // Who hears the session socket's data, on the socket's thread; set before the first open.
    void setReceiver(Receiver receiver) { m_receiver = std::move(receiver); }

    // Opens a pending socket (connection and TLS hand-shake) and waits for it up to socketWait.
    void open();
    // Writes the hand-shake line on the pending socket, without waiting.
    void sendHandshake(const QByteArray& line);
    // Aborts both sockets; waits for that unless called on the socket's thread.
    void close();
    // Writes one frame on the session socket and waits for it; never from the socket's thread.
    bool write(const QByteArray& frame);
    // From any thread: waits for the write off the socket's thread. On it (an answer decided while
    // the socket's data are read) the frame is queued and written by a posted call once that read
    // is over, in the order sent; frames queued for a socket that goes are dropped with it.
    void send(const QByteArray& frame);

    // The relays' traffic for the supporter: false when there is no usable session socket or the
    // write failed.
    bool relay(const connectivity::CANMessage& message);
    bool relay(std::span<const std::uint8_t> bytes);

    // On the socket's thread: cuts the session socket's data into frame bodies, each handed to
    // onBody(std::span<const std::uint8_t>); a body over FrameReader::BUFFER_SIZE is dropped
    // with a warning.
    template <class OnBody>
    void readFrames(std::span<const std::uint8_t> bytes, OnBody&& onBody)
    {
        m_reader.feed(bytes, onBody, [this] { reportOversize(); });
    }

    bool hasSessionSocket() const { return m_hasSessionSocket.load(); }
    bool hasPendingSocket() const { return m_hasPendingSocket.load(); }
    bool isReady() const { return m_socketReady.load(); }
    bool isUsable() const { return m_hasSessionSocket.load() && m_socketReady.load(); }
    // The service's clock minus ours, from its hand-shake answer (0 until it told one).
    std::int64_t serverTimeOffset() const { return m_serverTimeOffset.load(); }
    // Now on the service's clock.
    std::int64_t serviceTime() const { return now() + m_serverTimeOffset.load(); }

private:
    // A frame waiting in the outbox, on its writer's stack.
    struct PendingWrite
    {
        std::span<const std::uint8_t> bytes;
        PendingWrite* next = nullptr;
        bool done = false;
        bool written = false;
    };

    std::int64_t now() const;
    // Writes the bytes on the session socket from another thread and waits up to writeWait.
    bool writeBytes(std::span<const std::uint8_t> bytes);
    // On the socket's thread: every frame in the outbox onto the session socket.
    void drainOutbox();
    // Reads the session socket's data in pieces of m_readBuffer and hands them to the receiver;
    // never re-entered.
    void readSessionData(QSslSocket* socket);
    // On the socket's thread, from a posted call: writes the answers queued by send().
    void writeAnswers();
    void reportOversize() const;
    // On the socket's thread.
    void adoptPendingSocket(QSslSocket* socket, const QByteArray& chunk);
    void handleSocketClosed(QSslSocket* socket);

    const Options m_options;
    const QSslConfiguration m_tls;
    Receiver m_receiver;

    // The sockets themselves only on the event-loop thread, their presence published.
    QSslSocket* m_sessionSocket = nullptr;
    QSslSocket* m_pendingSocket = nullptr;
    std::atomic<bool> m_hasSessionSocket{false};
    std::atomic<bool> m_hasPendingSocket{false};
    std::atomic<bool> m_socketReady{false};
    std::atomic<std::int64_t> m_serverTimeOffset{0};
    FrameReader m_reader;                  // event-loop thread only
    std::array<char, 4096> m_readBuffer{}; // event-loop thread only
    bool m_reading = false;                // event-loop thread only: readSessionData runs
    std::vector<QByteArray> m_answers;     // event-loop thread only: sent on it, not written yet
    bool m_answersPosted = false;          // event-loop thread only: writeAnswers is queued

    std::mutex m_outboxMutex;
    std::condition_variable m_outboxDone;
    PendingWrite* m_outboxHead = nullptr;
    PendingWrite* m_outboxTail = nullptr;
    // Set while a call that empties the outbox is queued: keeps this object alive for it.
    std::shared_ptr<RemoteSessionSocket> m_drainHold;
};

} // namespace gantrel::core::remote
