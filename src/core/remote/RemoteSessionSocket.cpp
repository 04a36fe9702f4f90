#include "core/remote/RemoteSessionSocket.h"

#include "core/VertxManager.h"
#include "core/remote/Util.h"
#include "utility/OneTimeCountDownLatch.h"
#include "utility/OutputConsole.h"

#include <QDateTime>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

#include <array>

namespace gantrel::core::remote {

QSslConfiguration RemoteSessionSocket::tlsOptions(const QSslCertificate& certificate, const QList<QSslCertificate>& chain,
                                                  const QSslKey& key, const QSslCertificate& pinned)
{
    QSslConfiguration options = QSslConfiguration::defaultConfiguration();
    options.setLocalCertificate(certificate);
    options.setLocalCertificateChain(QList<QSslCertificate>{certificate} + chain);
    options.setPrivateKey(key);
    options.setCaCertificates({pinned}); // the one pinned certificate, no system authority
    options.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return options;
}

RemoteSessionSocket::RemoteSessionSocket(Options options, QSslConfiguration tls)
    : m_options(std::move(options)), m_tls(std::move(tls))
{
}

std::int64_t RemoteSessionSocket::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentMSecsSinceEpoch();
}

void RemoteSessionSocket::reportOversize() const
{
    if (auto console = utility::OutputConsole::instance())
        console->debugWarning(
            QStringLiteral("RemoteCustomerAuthenticator: a frame over %1 bytes was dropped").arg(FrameReader::BUFFER_SIZE));
}

void RemoteSessionSocket::open()
{
    auto done = std::make_shared<utility::OneTimeCountDownLatch<bool>>();
    auto self = shared_from_this();
    const bool posted = VertxManager::getVertx()->runOnContext([self, done] {
        auto* socket = new QSslSocket;
        socket->setSslConfiguration(self->m_tls);
        socket->setPeerVerifyName(self->m_options.host);
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        std::weak_ptr<RemoteSessionSocket> weak = self;
        QObject::connect(timer, &QTimer::timeout, socket, [socket, done] {
            done->release(false);
            socket->abort();
            socket->deleteLater();
        });
        QObject::connect(socket, &QSslSocket::encrypted, socket, [weak, socket, timer, done] {
            timer->stop();
            auto owner = weak.lock();
            if (!owner || owner->m_hasPendingSocket.load() || owner->m_hasSessionSocket.load()) {
                done->release(false);
                socket->abort();
                socket->deleteLater();
                return;
            }
            owner->m_pendingSocket = socket;
            owner->m_hasPendingSocket.store(true);
            QObject::connect(socket, &QSslSocket::readyRead, socket, [weak, socket] {
                auto s = weak.lock();
                if (!s)
                    return;
                if (socket == s->m_sessionSocket) {
                    s->readSessionData(socket);
                    return;
                }
                const QByteArray chunk = socket->readAll();
                if (socket == s->m_pendingSocket)
                    s->adoptPendingSocket(socket, chunk);
            });
            QObject::connect(socket, &QSslSocket::disconnected, socket, [weak, socket] {
                if (auto s = weak.lock())
                    s->handleSocketClosed(socket);
                socket->deleteLater();
            });
            done->release(true);
        });
        QObject::connect(socket, &QSslSocket::errorOccurred, socket, [socket, timer, done](QAbstractSocket::SocketError) {
            if (done->isReleased())
                return; // after the hand-shake the close handler takes over
            timer->stop();
            done->release(false);
            socket->abort();
            socket->deleteLater();
        });
        timer->start(self->m_options.connectTimeout);
        socket->connectToHostEncrypted(self->m_options.host, self->m_options.port);
    });
    if (posted)
        done->awaitResult(m_options.socketWait);
}

void RemoteSessionSocket::sendHandshake(const QByteArray& line)
{
    auto self = shared_from_this();
    VertxManager::getVertx()->runOnContext([self, line] {
        if (self->m_pendingSocket)
            self->m_pendingSocket->write(line);
    });
}

void RemoteSessionSocket::adoptPendingSocket(QSslSocket* socket, const QByteArray& chunk)
{
    const QString text = QString::fromUtf8(chunk);
    if (!text.contains(QStringLiteral("OK")))
        return;
    bool ok = false;
    const qint64 serverTime = text.mid(2).trimmed().toLongLong(&ok);
    if (ok)
        m_serverTimeOffset.store(serverTime - now());
    m_reader.reset(); // a new stream: nothing of an earlier socket carries over
    m_answers.clear();
    m_sessionSocket = socket;
    m_hasSessionSocket.store(true);
    m_socketReady.store(true);
    m_pendingSocket = nullptr;
    m_hasPendingSocket.store(false);
}

void RemoteSessionSocket::handleSocketClosed(QSslSocket* socket)
{
    if (socket == m_sessionSocket) {
        m_socketReady.store(false);
        m_sessionSocket = nullptr;
        m_hasSessionSocket.store(false);
        m_reader.reset();
        m_answers.clear(); // answers for a supporter who has gone
    } else if (socket == m_pendingSocket) {
        m_pendingSocket = nullptr;
        m_hasPendingSocket.store(false);
    }
}

void RemoteSessionSocket::close()
{
    auto done = std::make_shared<utility::OneTimeCountDownLatch<bool>>();
    auto self = shared_from_this();
    const bool posted = VertxManager::getVertx()->runOnContext([self, done] {
        for (QSslSocket* socket : {self->m_sessionSocket, self->m_pendingSocket}) {
            if (!socket)
                continue;
            QObject::disconnect(socket, nullptr, nullptr, nullptr);
            socket->abort();
            socket->deleteLater();
        }
        self->m_socketReady.store(false);
        self->m_sessionSocket = nullptr;
        self->m_pendingSocket = nullptr;
        self->m_hasSessionSocket.store(false);
        self->m_hasPendingSocket.store(false);
        self->m_reader.reset();
        self->m_answers.clear();
        done->release(true);
    });
    if (posted && !VertxManager::getVertx()->onContext())
        done->awaitResult(m_options.writeWait);
}

void RemoteSessionSocket::readSessionData(QSslSocket* socket)
{
    // Qt emits readyRead again from inside a flush() of the socket; a nested read would refill
    // the buffer the outer one is still cutting into frames. The outer loop reads whatever came
    // meanwhile once the receiver has returned.
    if (m_reading)
        return;
    m_reading = true;
    struct Done
    {
        bool& reading;
        ~Done() { reading = false; }
    } done{m_reading};
    // Read into the reused buffer as long as data are there and the socket is still the
    // session's; the receiver sees the same bytes in the same order as from one read.
    while (socket == m_sessionSocket) {
        const qint64 n = socket->read(m_readBuffer.data(), static_cast<qint64>(m_readBuffer.size()));
        if (n <= 0)
            return;
        if (m_receiver)
            m_receiver({reinterpret_cast<const std::uint8_t*>(m_readBuffer.data()), static_cast<std::size_t>(n)});
    }
}

bool RemoteSessionSocket::write(const QByteArray& frame)
{
    return writeBytes({reinterpret_cast<const std::uint8_t*>(frame.constData()), static_cast<std::size_t>(frame.size())});
}

bool RemoteSessionSocket::writeBytes(std::span<const std::uint8_t> bytes)
{
    VertxManager* vertx = VertxManager::getVertx();
    if (!isUsable() || vertx->onContext() || !vertx->context().running())
        return false;
    PendingWrite entry;
    entry.bytes = bytes;
    std::unique_lock lock(m_outboxMutex);
    if (m_outboxTail)
        m_outboxTail->next = &entry;
    else
        m_outboxHead = &entry;
    m_outboxTail = &entry;
    if (!m_drainHold) {
        // The first frame of a batch queues the call that empties the outbox; later ones join it.
        // The call captures only this pointer (no allocation); the hold keeps the object alive
        // until it has run.
        m_drainHold = shared_from_this();
        if (!vertx->runOnContext([this] { drainOutbox(); })) {
            m_drainHold.reset();
            m_outboxHead = m_outboxTail = nullptr; // nothing else can be waiting: no call was queued
            return false;
        }
    }
    if (m_outboxDone.wait_for(lock, m_options.writeWait, [&] { return entry.done; }))
        return entry.written;
    // Timed out: take the entry out of the outbox before its buffer goes.
    PendingWrite* previous = nullptr;
    for (PendingWrite* e = m_outboxHead; e; previous = e, e = e->next) {
        if (e != &entry)
            continue;
        (previous ? previous->next : m_outboxHead) = e->next;
        if (m_outboxTail == e)
            m_outboxTail = previous;
        break;
    }
    return false;
}

void RemoteSessionSocket::drainOutbox()
{
    QSslSocket* socket = m_sessionSocket;
    const bool connected = socket && socket->state() == QAbstractSocket::ConnectedState;
    bool wrote = false;
    std::shared_ptr<RemoteSessionSocket> hold;
    {
        std::lock_guard lock(m_outboxMutex);
        for (PendingWrite* e = m_outboxHead; e; e = e->next) {
            const auto size = static_cast<qint64>(e->bytes.size());
            e->written = connected && socket->write(reinterpret_cast<const char*>(e->bytes.data()), size) == size;
            e->done = true;
            wrote = wrote || connected;
        }
        m_outboxHead = m_outboxTail = nullptr;
        hold = std::move(m_drainHold);
    }
    // The bytes go out before the writers wake, so that none of them takes the processor first.
    if (wrote)
        socket->flush();
    m_outboxDone.notify_all();
    // hold goes last: it may release this object.
}

void RemoteSessionSocket::send(const QByteArray& frame)
{
    VertxManager* vertx = VertxManager::getVertx();
    if (!vertx->onContext()) {
        write(frame);
        return;
    }
    if (!m_sessionSocket)
        return;
    // On the socket's thread the answer comes from inside a read of the socket: written there,
    // its flush would run the socket's read handler again under the read still going on.
    m_answers.push_back(frame);
    if (m_answersPosted)
        return;
    m_answersPosted = true;
    std::weak_ptr<RemoteSessionSocket> weak = weak_from_this();
    if (!vertx->runOnContext([weak] {
            if (auto self = weak.lock())
                self->writeAnswers();
        })) {
        m_answersPosted = false;
        m_answers.clear();
    }
}

void RemoteSessionSocket::writeAnswers()
{
    m_answersPosted = false;
    std::vector<QByteArray> answers;
    answers.swap(m_answers);
    QSslSocket* socket = m_sessionSocket;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState || answers.empty())
        return;
    for (const QByteArray& answer : answers)
        socket->write(answer);
    // Not inside a read (a nested event loop): the socket then flushes on its own, later.
    if (!m_reading)
        socket->flush();
}

bool RemoteSessionSocket::relay(const connectivity::CANMessage& message)
{
    if (!isUsable())
        return false;
    std::array<std::uint8_t, Util::MAX_CAN_FRAME> frame;
    const std::size_t n = Util::encodeCanMessage(message, frame);
    return writeBytes({frame.data(), n});
}

bool RemoteSessionSocket::relay(std::span<const std::uint8_t> bytes)
{
    if (!isUsable())
        return false;
    // Chunks of the usual size are framed on the stack; a longer one gets a buffer of its own.
    constexpr std::size_t kStackChunk = 512;
    if (bytes.size() > kStackChunk)
        return write(Util::encodeRawMessage(bytes));
    std::array<std::uint8_t, Util::rawFrameCapacity(kStackChunk)> frame;
    const std::size_t n = Util::encodeRawMessage(bytes, frame);
    return n > 0 && writeBytes({frame.data(), n});
}

} // namespace gantrel::core::remote
