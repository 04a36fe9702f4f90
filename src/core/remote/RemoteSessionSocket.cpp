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

QSslConfiguration RemoteSessionSocket::tlsOptions(const QSslCertificate& certificate,
                                                  const QList<QSslCertificate>& chain, const QSslKey& key,
                                                  const QSslCertificate& pinned)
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
        console->debugWarning(QStringLiteral("RemoteCustomerAuthenticator: a frame over %1 bytes was dropped")
                                  .arg(FrameReader::BUFFER_SIZE));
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
                const QByteArray chunk = socket->readAll();
                if (socket == s->m_pendingSocket)
                    s->adoptPendingSocket(socket, chunk);
                else if (socket == s->m_sessionSocket && s->m_receiver)
                    s->m_receiver({reinterpret_cast<const std::uint8_t*>(chunk.constData()),
                                   static_cast<std::size_t>(chunk.size())});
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
        done->release(true);
    });
    if (posted && !VertxManager::getVertx()->onContext())
        done->awaitResult(m_options.writeWait);
}

bool RemoteSessionSocket::write(const QByteArray& frame)
{
    if (!isUsable() || VertxManager::getVertx()->onContext())
        return false;
    auto done = std::make_shared<utility::OneTimeCountDownLatch<bool>>();
    auto self = shared_from_this();
    if (!VertxManager::getVertx()->runOnContext([self, done, frame] {
            QSslSocket* socket = self->m_sessionSocket;
            if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
                done->release(false);
                return;
            }
            const bool whole = socket->write(frame) == frame.size();
            socket->flush();
            done->release(whole);
        }))
        return false;
    return done->awaitResult(m_options.writeWait).value_or(false);
}

void RemoteSessionSocket::send(const QByteArray& frame)
{
    if (!VertxManager::getVertx()->onContext()) {
        write(frame);
    } else if (QSslSocket* socket = m_sessionSocket; socket && socket->state() == QAbstractSocket::ConnectedState) {
        socket->write(frame);
        socket->flush();
    }
}

bool RemoteSessionSocket::relay(const connectivity::CANMessage& message)
{
    if (!isUsable())
        return false;
    std::array<std::uint8_t, Util::MAX_CAN_FRAME> frame{};
    const std::size_t n = Util::encodeCanMessage(message, frame);
    return write(QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(n)));
}

bool RemoteSessionSocket::relay(std::span<const std::uint8_t> bytes)
{
    if (!isUsable())
        return false;
    return write(Util::encodeRawMessage(bytes));
}

} // namespace gantrel::core::remote
