#include "core/remote/RemoteCustomerAuthenticator.h"

#include "connectivity/CANManager.h"
#include "connectivity/DeviceManager.h"
#include "connectivity/SerialDevice.h"
#include "connectivity/remote/ParasiteCAN.h"
#include "connectivity/remote/ParasiteSerialDevice.h"
#include "core/ServiceGantrelApp.h"
#include "core/VertxManager.h"
#include "core/controllers/MainController.h"
#include "core/helpers/http/HttpsError.h"
#include "core/remote/RemoteServiceError.h"
#include "core/remote/Util.h"
#include "quorra/QorCANMessage.h"
#include "quorra/QorSystem.h"
#include "quorra/display/Display.h"
#include "quorra/display/NordicBootloader.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "utility/OneTimeCountDownLatch.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

namespace gantrel::core::remote {

using connectivity::CANMessage;
using connectivity::USBDeviceType;
using connectivity::remote::RemoteOperation;
using helpers::http::HttpClient;

namespace {

std::mutex g_instanceMutex;
std::shared_ptr<RemoteCustomerAuthenticator> g_instance;

constexpr qint64 MAX_CERTIFICATE_FILE = 64 * 1024;

} // namespace

// The TLS material, checked and built once: the socket's options and the HTTPS client's trust.
struct RemoteCustomerAuthenticator::Tls
{
    QSslConfiguration socketOptions;
    std::shared_ptr<const helpers::http::TlsContext> webTrust;
};

// ---- settings ----------------------------------------------------------------------------

RemoteCustomerAuthenticator::Settings RemoteCustomerAuthenticator::Settings::fromSecrets(const utility::Secrets& secrets)
{
    Settings settings;
    try {
        settings.host = secrets.requireSetting(HOST_SETTING).trimmed();
        const auto port = [&](const QString& name, quint16 fallback) -> quint16 {
            const auto text = secrets.findSetting(name);
            if (!text)
                return fallback;
            bool ok = false;
            const uint value = text->trimmed().toUInt(&ok);
            if (!ok || value == 0 || value > 65535)
                throw RemoteServiceError("Remote support: the setting " + name.toStdString() + " is not a port number");
            return static_cast<quint16>(value);
        };
        settings.apiPort = port(API_PORT_SETTING, DEFAULT_API_PORT);
        settings.socketPort = port(SOCKET_PORT_SETTING, DEFAULT_SOCKET_PORT);
        const QString challenge = secrets.secret(CHALLENGE_SECRET);
        settings.challenge = challenge.toLatin1();
        bool ascii = challenge.size() == CHALLENGE_LENGTH;
        for (QChar c : challenge)
            ascii = ascii && c.unicode() > 0x20 && c.unicode() < 0x7F;
        if (!ascii)
            throw RemoteServiceError("Remote support: the secret " + CHALLENGE_SECRET.toStdString() + " is not "
                                     + std::to_string(CHALLENGE_LENGTH) + " printable ASCII characters");
        const auto container = QByteArray::fromBase64Encoding(secrets.secret(CLIENT_CERTIFICATE_SECRET).toLatin1(),
                                                              QByteArray::AbortOnBase64DecodingErrors);
        if (!container || container.decoded.isEmpty())
            throw RemoteServiceError("Remote support: the secret " + CLIENT_CERTIFICATE_SECRET.toStdString()
                                     + " is not Base64");
        settings.clientContainer = container.decoded;
        settings.clientPassword = secrets.secret(CLIENT_CERTIFICATE_PASSWORD_SECRET).toUtf8();
        const QString path = secrets.requireSetting(TRUSTED_CERTIFICATE_SETTING);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_CERTIFICATE_FILE)
            throw RemoteServiceError("Remote support: the trusted certificate " + path.toStdString()
                                     + " cannot be read");
        settings.trustedCertificatePem = file.read(MAX_CERTIFICATE_FILE);
    } catch (const utility::SecretsError& e) {
        throw RemoteServiceError(std::string("Remote support is not set up: ") + e.what());
    }
    if (settings.host.isEmpty())
        throw RemoteServiceError("Remote support: the setting " + HOST_SETTING.toStdString() + " is empty");
    return settings;
}

QString RemoteCustomerAuthenticator::userAgent(auth::AuthRoles role, const QString& version)
{
    QString text;
    switch (role) {
    case auth::AuthRoles::VELKO_SUPERUSER: text = QStringLiteral("SUPERUSER"); break;
    case auth::AuthRoles::VELKO_SERVICE: text = QStringLiteral("SERVICE"); break;
    default: text = QString::fromLatin1(auth::row(role).name.data(), static_cast<qsizetype>(auth::row(role).name.size()));
    }
    return text + QStringLiteral("-gantrel/") + version;
}

// ---- instance ----------------------------------------------------------------------------

std::shared_ptr<RemoteCustomerAuthenticator> RemoteCustomerAuthenticator::getInstance()
{
    std::lock_guard lock(g_instanceMutex);
    if (g_instance)
        return g_instance;
    Wiring wiring;
    if (auto main = ServiceGantrelApp::getMainController())
        wiring.system = main->getQorSystem();
    if (wiring.system && wiring.system->getDisplay())
        wiring.bootloader = wiring.system->getDisplay()->getDfuBootloader();
    wiring.canManager = &connectivity::CANManager::getInstance();
    wiring.deviceManager = &connectivity::DeviceManager::getInstance();
    wiring.role = ServiceGantrelApp::getRole();
    wiring.version = ServiceGantrelApp::getGantrelVersion();
    g_instance = create(Settings::fromSecrets(utility::Secrets::instance()), std::move(wiring));
    return g_instance;
}

void RemoteCustomerAuthenticator::endInstance()
{
    std::shared_ptr<RemoteCustomerAuthenticator> instance;
    {
        std::lock_guard lock(g_instanceMutex);
        instance = g_instance;
    }
    if (instance)
        instance->destroy(); // forgets the instance itself, under the lock
}

void RemoteCustomerAuthenticator::setInstanceForTesting(std::shared_ptr<RemoteCustomerAuthenticator> instance)
{
    std::lock_guard lock(g_instanceMutex);
    g_instance = std::move(instance);
}

std::shared_ptr<RemoteCustomerAuthenticator> RemoteCustomerAuthenticator::create(Settings settings, Wiring wiring,
                                                                                 Timings timings)
{
    // Everything is checked before anything is wired: a failure leaves the tool as it was.
    if (!QSslSocket::supportsSsl())
        throw RemoteServiceError("Remote support: this system offers no TLS");
    auto tls = std::make_unique<Tls>();
    QBuffer container(&settings.clientContainer);
    container.open(QIODevice::ReadOnly);
    QSslKey key;
    QSslCertificate certificate;
    QList<QSslCertificate> chain;
    if (!QSslCertificate::importPkcs12(&container, &key, &certificate, &chain, settings.clientPassword)
        || key.isNull() || certificate.isNull())
        throw RemoteServiceError("Remote support: the client certificate cannot be opened (wrong password or "
                                 "damaged container)");
    const QList<QSslCertificate> trusted = QSslCertificate::fromData(settings.trustedCertificatePem, QSsl::Pem);
    if (trusted.size() != 1 || trusted.front().isNull())
        throw RemoteServiceError("Remote support: the trusted certificate must be exactly one PEM certificate");

    QSslConfiguration options = QSslConfiguration::defaultConfiguration();
    options.setLocalCertificate(certificate);
    options.setLocalCertificateChain(QList<QSslCertificate>{certificate} + chain);
    options.setPrivateKey(key);
    options.setCaCertificates(trusted); // the one pinned certificate, no system authority
    options.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls->socketOptions = options;
    tls->webTrust = std::make_shared<const helpers::http::TlsContext>(helpers::http::TlsContext::pinned(
        trusted.front().toPem(),
        helpers::http::TlsContext::ClientCertificate{settings.clientContainer, settings.clientPassword}));

    auto client = std::shared_ptr<RemoteCustomerAuthenticator>(
        new RemoteCustomerAuthenticator(std::move(settings), std::move(wiring), timings, std::move(tls)));
    client->wire();
    return client;
}

std::shared_ptr<RemoteCustomerAuthenticator> RemoteCustomerAuthenticator::create(Settings settings, Wiring wiring)
{
    return create(std::move(settings), std::move(wiring), Timings{});
}

// The const members are spelled out: clang does not default a constructor that leaves them to
// their types' member initializers.
RemoteCustomerAuthenticator::RemoteCustomerAuthenticator()
    : m_settings(Settings{}), m_wiring(Wiring{}), m_timings(Timings{})
{
}

RemoteCustomerAuthenticator::RemoteCustomerAuthenticator(Settings settings, Wiring wiring, Timings timings,
                                                         std::unique_ptr<Tls> tls)
    : m_settings(std::move(settings)), m_wiring(std::move(wiring)), m_timings(timings), m_tls(std::move(tls))
{
}

void RemoteCustomerAuthenticator::wire()
{
    auto* system = m_wiring.system.get();
    m_parasiteCAN = std::make_shared<connectivity::remote::ParasiteCAN>(
        this, system ? system->getCANIf() : nullptr, connectivity::CanConfig::QUORRA_BRENNA);
    m_parasiteSerial = std::make_shared<connectivity::remote::ParasiteSerialDevice>(this, USBDeviceType::QUORRA_HMI_BL);
    if (system)
        system->forceSetCANInterface(m_parasiteCAN);
    if (m_wiring.bootloader) {
        // The relay takes the DFU client's device over: the client then observes the relay.
        if (auto device = m_wiring.bootloader->getSerialDevice(); device && device != m_parasiteSerial)
            m_parasiteSerial->setHostDevice(device, this);
        m_wiring.bootloader->setSerialDevice(m_parasiteSerial);
    }
    m_wired = true;
    if (m_wiring.canManager)
        m_wiring.canManager->addListener(this);
    if (m_wiring.deviceManager)
        m_wiring.deviceManager->addSerialDeviceConsumer(this, {USBDeviceType::QUORRA_HMI_BL});
}

RemoteCustomerAuthenticator::~RemoteCustomerAuthenticator()
{
    if (m_wired && !m_destroyed.load()) {
        // Never handed back by destroy: leave the managers and the relays' hosts at least.
        if (m_wiring.canManager)
            m_wiring.canManager->removeListener(this);
        if (m_wiring.deviceManager)
            m_wiring.deviceManager->removeConsumer(static_cast<connectivity::SerialDeviceConsumer*>(this));
        m_parasiteCAN->destroy(this);
        m_parasiteSerial->destroy(this);
    }
}

// ---- logging -------------------------------------------------------------------------------

void RemoteCustomerAuthenticator::debugError(const QString& text) const
{
    if (auto console = utility::OutputConsole::instance())
        console->debugError(text);
}

void RemoteCustomerAuthenticator::debugMessage(const QString& text) const
{
    if (auto console = utility::OutputConsole::instance())
        console->debugMessage(text);
}

void RemoteCustomerAuthenticator::debugWarning(const QString& text) const
{
    if (auto console = utility::OutputConsole::instance())
        console->debugWarning(text);
}

std::int64_t RemoteCustomerAuthenticator::now() const
{
    return m_wiring.clock ? m_wiring.clock() : QDateTime::currentMSecsSinceEpoch();
}

// ---- window operations ---------------------------------------------------------------------

void RemoteCustomerAuthenticator::start(const QString& name, StateListener stateListener, ChatListener chatListener)
{
    if (!m_wired || m_destroyed.load() || m_running.load())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_registeredUser.reset();
        m_stateListener = std::move(stateListener);
        m_chatListener = std::move(chatListener);
    }
    setState(ClientState::LOGGING_IN);
    m_running.store(true);
    auto self = shared_from_this();
    VertxManager::getVertx()->start([self, name] { self->runLoop(name); });
}

void RemoteCustomerAuthenticator::setState(ClientState state)
{
    if (m_state.exchange(state) == state)
        return;
    StateListener listener;
    {
        std::lock_guard lock(m_mutex);
        listener = m_stateListener;
    }
    if (listener)
        listener(state);
}

std::optional<Session> RemoteCustomerAuthenticator::getSession() const
{
    std::lock_guard lock(m_mutex);
    return m_session;
}

std::optional<RemoteUser> RemoteCustomerAuthenticator::getRegisteredUser() const
{
    std::lock_guard lock(m_mutex);
    return m_registeredUser;
}

bool RemoteCustomerAuthenticator::isRunning() const
{
    return m_running.load();
}

void RemoteCustomerAuthenticator::acceptRequest(const Session& session)
{
    QString clientId;
    {
        std::lock_guard lock(m_mutex);
        if (!m_registeredUser || !m_wired)
            return;
        clientId = m_registeredUser->id;
        // The customer's consent covers this session with this supporter only.
        m_accepted = std::pair{session.id, session.support.id};
    }
    auto call = request("GET", QStringLiteral("/users/session/accept/") + QString::fromLatin1(QUrl::toPercentEncoding(session.id)));
    call.headers.append("Authorization: " + clientId.toUtf8());
    sendWithoutWaiting(std::move(call));
}

void RemoteCustomerAuthenticator::declineRequest(const Session& session)
{
    QString clientId;
    {
        std::lock_guard lock(m_mutex);
        if (!m_registeredUser || !m_wired)
            return;
        clientId = m_registeredUser->id;
        if (m_accepted && m_accepted->first == session.id)
            m_accepted.reset();
    }
    auto call = request("GET", QStringLiteral("/users/session/decline/") + QString::fromLatin1(QUrl::toPercentEncoding(session.id)));
    call.headers.append("Authorization: " + clientId.toUtf8());
    sendWithoutWaiting(std::move(call));
}

void RemoteCustomerAuthenticator::destroy()
{
    if (!m_wired || m_destroyed.exchange(true))
        return;
    m_running.store(false);
    {
        std::lock_guard lock(m_pauseMutex);
    }
    m_pauseCv.notify_all();
    if (m_wiring.canManager)
        m_wiring.canManager->removeListener(this);
    if (m_wiring.deviceManager)
        m_wiring.deviceManager->removeConsumer(static_cast<connectivity::SerialDeviceConsumer*>(this));
    m_parasiteCAN->destroy(this);
    if (m_wiring.system && m_wiring.system->getCANIf() == m_parasiteCAN)
        m_wiring.system->forceSetCANInterface(m_parasiteCAN->getHost());
    m_parasiteSerial->destroy(this);
    if (m_wiring.bootloader && m_wiring.bootloader->getSerialDevice() == m_parasiteSerial)
        m_wiring.bootloader->setSerialDevice(m_parasiteSerial->getHostDevice());
    setState(ClientState::IDLE);
    {
        std::lock_guard lock(m_mutex);
        m_stateListener = nullptr;
        m_chatListener = nullptr;
    }
    std::lock_guard lock(g_instanceMutex);
    if (g_instance.get() == this)
        g_instance.reset();
}

// ---- consumers -----------------------------------------------------------------------------

void RemoteCustomerAuthenticator::handleConnected(const std::shared_ptr<connectivity::CANif>& interface)
{
    if (!interface || interface == m_parasiteCAN
        || interface->getCurrentCanConfig() != connectivity::CanConfig::QUORRA_BRENNA)
        return;
    const auto host = m_parasiteCAN->getHost();
    if (!host || !host->isConnected())
        m_parasiteCAN->setCaNif(interface, this);
}

void RemoteCustomerAuthenticator::handleDisconnected(const std::shared_ptr<connectivity::CANif>& interface)
{
    if (!interface || interface != m_parasiteCAN->getHost())
        return;
    auto next = m_wiring.canManager ? m_wiring.canManager->getAnyCANIf(connectivity::CanConfig::QUORRA_BRENNA) : nullptr;
    if (next == interface || next == m_parasiteCAN)
        next = nullptr;
    m_parasiteCAN->setCaNif(next, this);
}

void RemoteCustomerAuthenticator::handleDiscovered(const std::shared_ptr<connectivity::SerialDevice>& device)
{
    if (!device || device == m_parasiteSerial || device->getDeviceType() != USBDeviceType::QUORRA_HMI_BL)
        return;
    const auto host = m_parasiteSerial->getHostDevice();
    if (!host || !host->isConnected())
        m_parasiteSerial->setHostDevice(device, this);
}

void RemoteCustomerAuthenticator::handleLost(const std::shared_ptr<connectivity::SerialDevice>& device)
{
    if (!device || device != m_parasiteSerial->getHostDevice())
        return;
    auto next = m_wiring.deviceManager ? m_wiring.deviceManager->getAnySerialDevice(USBDeviceType::QUORRA_HMI_BL) : nullptr;
    if (next == device)
        next = nullptr;
    m_parasiteSerial->setHostDevice(next, this);
}

// ---- session loop --------------------------------------------------------------------------

bool RemoteCustomerAuthenticator::pause(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_pauseMutex);
    return !m_pauseCv.wait_for(lock, duration, [this] { return !m_running.load(); });
}

void RemoteCustomerAuthenticator::runLoop(const QString& name)
{
    std::lock_guard loop(m_loopMutex);
    while (m_running.load()) {
        try {
            if (!pause(m_timings.cycle))
                break;
            runCycle(name);
        } catch (const std::exception& e) {
            debugError(QStringLiteral("RemoteCustomerAuthenticator: start: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            debugError(QStringLiteral("RemoteCustomerAuthenticator: start: unknown error"));
        }
    }
    // The listeners go first, so that the window never hears this last IDLE.
    {
        std::lock_guard lock(m_mutex);
        m_registeredUser.reset();
        m_session.reset();
        m_accepted.reset();
        m_stateListener = nullptr;
        m_chatListener = nullptr;
    }
    m_running.store(false);
    setState(ClientState::IDLE);
    resetSession();
}

void RemoteCustomerAuthenticator::runCycle(const QString& name)
{
    m_registrationDropped = false;
    if (!getRegisteredUser()) {
        registerClient(name);
        if (getRegisteredUser()) {
            debugMessage(QStringLiteral("Client registered"));
            setState(ClientState::LOGGED_IN);
        }
    }
    if (!getRegisteredUser()) {
        setState(ClientState::LOGGING_IN);
        resetSession();
        return;
    }
    checkSession();
    const auto session = getSession();
    if (!session) {
        resetSession();
        setState(ClientState::LOGGED_IN);
        return;
    }
    const bool accepted = session->clientAccepted && isAcceptedSession(*session);
    if (!accepted && (m_hasSessionSocket.load() || m_hasPendingSocket.load()))
        closeSockets(); // a session the customer did not accept gets no socket
    if (accepted) {
        if (!m_hasSessionSocket.load() && !m_hasPendingSocket.load()) {
            initiateSocket();
        } else if (!m_hasSessionSocket.load() && m_hasPendingSocket.load()) {
            if (m_registrationDropped || !getRegisteredUser())
                return;
            sendHandshake();
        }
    }
    // The relay mode is switched before the state is told, so whoever hears a state finds the
    // relays already in its mode.
    if (!accepted) {
        setRelayActive(false);
        setState(ClientState::WAITING_CLIENT_APPROVAL);
    } else if (m_socketReady.load() && m_hasSessionSocket.load() && session->redirected) {
        setRelayActive(true);
        setState(ClientState::IN_SESSION_SOCKET);
    } else if (!m_hasSessionSocket.load() && m_hasPendingSocket.load()) {
        setRelayActive(false);
        setState(ClientState::WAITING_SOCKET_CREATION);
    } else {
        setRelayActive(false);
        setState(ClientState::IN_SESSION);
    }
}

bool RemoteCustomerAuthenticator::isAcceptedSession(const Session& session) const
{
    std::lock_guard lock(m_mutex);
    return m_accepted && m_accepted->first == session.id && m_accepted->second == session.support.id;
}

void RemoteCustomerAuthenticator::setRelayActive(bool active)
{
    if (active && m_destroyed.load())
        return; // a cycle still under way when destroy ran: the relays stay off
    m_parasiteCAN->setRelayActive(active, this);
    m_parasiteSerial->setRelayActive(active, this);
}

HttpClient::Request RemoteCustomerAuthenticator::request(const QByteArray& method, const QString& path) const
{
    HttpClient::Request call;
    call.method = method;
    call.url = QStringLiteral("https://%1:%2%3").arg(m_settings.host).arg(m_settings.apiPort).arg(path);
    call.timeout = m_timings.requestWait;
    call.maxBodySize = MAX_ANSWER_SIZE;
    call.freshConnection = true;
    call.headers.append("User-Agent: " + userAgent(m_wiring.role, m_wiring.version).toUtf8());
    return call;
}

std::optional<HttpClient::Answer> RemoteCustomerAuthenticator::performHttpRequestSync(HttpClient::Request call)
{
    std::optional<HttpClient::Answer> answer;
    try {
        HttpClient client(m_tls->webTrust, m_timings.requestWait);
        answer = client.send(call);
    } catch (const helpers::http::HttpsError& e) {
        // Not reachable, refused, timed out or an answer over its bound: no answer.
        debugError(QStringLiteral("RemoteCustomerAuthenticator: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    if (answer->header("www-authorization")) {
        std::lock_guard lock(m_mutex);
        m_registeredUser.reset();
        m_registrationDropped = true;
        return std::nullopt;
    }
    return answer;
}

void RemoteCustomerAuthenticator::sendWithoutWaiting(HttpClient::Request call)
{
    auto trust = m_tls->webTrust;
    const auto wait = m_timings.requestWait;
    VertxManager::getVertx()->start([trust, wait, call = std::move(call)] {
        try {
            HttpClient client(trust, wait);
            client.send(call);
        } catch (...) {
            // Its outcome shows in the next session poll.
        }
    });
}

void RemoteCustomerAuthenticator::registerClient(const QString& name)
{
    try {
        auto call = request("POST", QStringLiteral("/users/register"));
        call.timeout = m_timings.requestWait;
        call.headers.append("Content-Type: application/json");
        // Keys in this order: challenge, then name.
        QByteArray body = "{\"challenge\":";
        body += QJsonDocument(QJsonObject{{QStringLiteral("v"), QString::fromLatin1(m_settings.challenge)}})
                    .toJson(QJsonDocument::Compact)
                    .mid(5)
                    .chopped(1);
        body += ",\"name\":";
        body += QJsonDocument(QJsonObject{{QStringLiteral("v"), name}}).toJson(QJsonDocument::Compact).mid(5).chopped(1);
        body += "}";
        call.body = body;
        const auto answer = performHttpRequestSync(std::move(call));
        if (!answer)
            return;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(answer->body, &error);
        std::optional<RemoteUser> user;
        if (error.error != QJsonParseError::NoError) {
            if (answer->body.trimmed() != "null")
                throw RemoteServiceError("the registration answer is not JSON: " + error.errorString().toStdString());
        } else if (document.isObject()) {
            user = RemoteUser::fromJson(document.object());
        } else {
            throw RemoteServiceError("the registration answer is not a JSON object");
        }
        std::lock_guard lock(m_mutex);
        m_registeredUser = user;
    } catch (const std::exception& e) {
        debugError(QStringLiteral("RemoteCustomerAuthenticator: registerClient: ") + QString::fromUtf8(e.what()));
    }
}

void RemoteCustomerAuthenticator::checkSession()
{
    const auto user = getRegisteredUser();
    if (!user)
        return;
    auto call = request("GET", QStringLiteral("/users/session"));
    call.headers.append("Authorization: " + user->id.toUtf8());
    const auto answer = performHttpRequestSync(std::move(call));
    if (!answer)
        return;
    const std::optional<Session> decoded = Session::fromJson(answer->body);
    std::lock_guard lock(m_mutex);
    if (m_session && decoded && *m_session == *decoded && m_session->redirected == decoded->redirected
        && m_session->clientAccepted == decoded->clientAccepted)
        return; // the stored object stays
    m_session = decoded;
}

// ---- sockets -------------------------------------------------------------------------------

void RemoteCustomerAuthenticator::initiateSocket()
{
    auto done = std::make_shared<utility::OneTimeCountDownLatch<bool>>();
    auto self = shared_from_this();
    const bool posted = VertxManager::getVertx()->runOnContext([self, done] {
        auto* socket = new QSslSocket;
        socket->setSslConfiguration(self->m_tls->socketOptions);
        socket->setPeerVerifyName(self->m_settings.host);
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        std::weak_ptr<RemoteCustomerAuthenticator> weak = self;
        QObject::connect(timer, &QTimer::timeout, socket, [socket, done] {
            done->release(false);
            socket->abort();
            socket->deleteLater();
        });
        QObject::connect(socket, &QSslSocket::encrypted, socket, [weak, socket, timer, done] {
            timer->stop();
            auto client = weak.lock();
            if (!client || client->m_hasPendingSocket.load() || client->m_hasSessionSocket.load()) {
                done->release(false);
                socket->abort();
                socket->deleteLater();
                return;
            }
            client->m_pendingSocket = socket;
            client->m_hasPendingSocket.store(true);
            QObject::connect(socket, &QSslSocket::readyRead, socket, [weak, socket] {
                auto c = weak.lock();
                if (!c)
                    return;
                const QByteArray chunk = socket->readAll();
                if (socket == c->m_pendingSocket)
                    c->adoptPendingSocket(socket, chunk);
                else if (socket == c->m_sessionSocket)
                    c->handleIncoming({reinterpret_cast<const std::uint8_t*>(chunk.constData()),
                                       static_cast<std::size_t>(chunk.size())});
            });
            QObject::connect(socket, &QSslSocket::disconnected, socket, [weak, socket] {
                if (auto c = weak.lock())
                    c->handleSocketClosed(socket);
                socket->deleteLater();
            });
            done->release(true);
        });
        QObject::connect(socket, &QSslSocket::errorOccurred, socket, [weak, socket, timer, done](QAbstractSocket::SocketError) {
            if (done->isReleased())
                return; // after the hand-shake the close handler takes over
            timer->stop();
            done->release(false);
            socket->abort();
            socket->deleteLater();
        });
        timer->start(self->m_timings.connectTimeout);
        socket->connectToHostEncrypted(self->m_settings.host, self->m_settings.socketPort);
    });
    if (posted)
        done->awaitResult(m_timings.socketWait);
}

void RemoteCustomerAuthenticator::sendHandshake()
{
    const auto session = getSession();
    const auto user = getRegisteredUser();
    if (!session || !user)
        return;
    const QByteArray line = (session->id + u'.' + user->id + u'\n').toUtf8();
    auto self = shared_from_this();
    VertxManager::getVertx()->runOnContext([self, line] {
        if (self->m_pendingSocket)
            self->m_pendingSocket->write(line);
    });
}

void RemoteCustomerAuthenticator::adoptPendingSocket(QSslSocket* socket, const QByteArray& chunk)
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

void RemoteCustomerAuthenticator::handleSocketClosed(QSslSocket* socket)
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

void RemoteCustomerAuthenticator::closeSockets()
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
        done->awaitResult(m_timings.writeWait);
}

void RemoteCustomerAuthenticator::resetSession()
{
    {
        std::lock_guard lock(m_mutex);
        m_session.reset();
    }
    setRelayActive(false);
    if (m_hasSessionSocket.load() || m_hasPendingSocket.load())
        closeSockets();
}

// ---- traffic -------------------------------------------------------------------------------

bool RemoteCustomerAuthenticator::writeToSocket(const QByteArray& frame)
{
    if (!socketUsable() || VertxManager::getVertx()->onContext())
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
    return done->awaitResult(m_timings.writeWait).value_or(false);
}

bool RemoteCustomerAuthenticator::accept(const CANMessage& message)
{
    std::vector<std::shared_ptr<Latch>> waiting;
    {
        std::lock_guard lock(m_latchMutex);
        if (auto it = m_interestingIds.find(message.getId()); it != m_interestingIds.end())
            waiting = it->second;
    }
    if (!waiting.empty()) {
        const QByteArray data = message.dataBytes();
        for (const auto& latch : waiting)
            latch->release(data);
    }
    if (!socketUsable())
        return false;
    std::array<std::uint8_t, Util::MAX_CAN_FRAME> frame{};
    const std::size_t n = Util::encodeCanMessage(message, frame);
    return writeToSocket(QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(n)));
}

bool RemoteCustomerAuthenticator::accept(std::span<const std::uint8_t> bytes)
{
    if (!socketUsable())
        return false;
    return writeToSocket(Util::encodeRawMessage(bytes));
}

void RemoteCustomerAuthenticator::sendMessage(const QString& text)
{
    const auto session = getSession();
    if (!session || !session->redirected || !socketUsable())
        return;
    if (text.isEmpty())
        return;
    const QString cleaned = Util::sanitize(text);
    const std::int64_t time = now() + m_serverTimeOffset.load();
    if (!writeToSocket(Util::encodeChatMessage(cleaned, time)))
        return;
    ChatListener listener;
    {
        std::lock_guard lock(m_mutex);
        listener = m_chatListener;
    }
    if (listener)
        listener(ChatMessage{*session, cleaned, session->client, time});
}

void RemoteCustomerAuthenticator::handleIncoming(std::span<const std::uint8_t> bytes)
{
    m_reader.feed(
        bytes, [this](std::span<const std::uint8_t> body) { parseFrame(body); },
        [this] {
            debugWarning(QStringLiteral("RemoteCustomerAuthenticator: a frame over %1 bytes was dropped")
                             .arg(FrameReader::BUFFER_SIZE));
        });
}

void RemoteCustomerAuthenticator::parseFrame(std::span<const std::uint8_t> body)
{
    if (body.empty())
        return;
    const auto session = getSession();
    // Only the session the customer accepted may act on the bike.
    if (!session || !session->clientAccepted || !isAcceptedSession(*session))
        return;
    switch (Util::frameTypeOf(body[0])) {
    case Util::FRAME_TYPE::CAN_MESSAGE:
        if (const auto message = Util::parseCanMessage(body))
            m_parasiteCAN->exclusiveWrite(*message, this);
        return;
    case Util::FRAME_TYPE::CAN_LISTEN:
        if (body.size() >= Util::MIN_CAN_LISTEN)
            m_parasiteCAN->listenTo(Util::parseCanListen(body), this);
        return;
    case Util::FRAME_TYPE::CAN_UN_LISTEN:
        if (body.size() >= Util::MIN_CAN_LISTEN)
            m_parasiteCAN->unListenTo(Util::parseCanUnListen(body), this);
        return;
    case Util::FRAME_TYPE::CHAT_MESSAGE: {
        ChatListener listener;
        {
            std::lock_guard lock(m_mutex);
            listener = m_chatListener;
        }
        if (!listener)
            return;
        if (const auto message = Util::parseChatMessage(*session, session->support, body))
            listener(*message);
        return;
    }
    case Util::FRAME_TYPE::RAW_MESSAGE:
        m_parasiteSerial->exclusiveWrite(body.subspan(1), this);
        return;
    case Util::FRAME_TYPE::REMOTE_OPERATION:
        queueRemoteOperation(
            QByteArray(reinterpret_cast<const char*>(body.data() + 1), static_cast<qsizetype>(body.size() - 1)));
        return;
    case Util::FRAME_TYPE::NA:
        break;
    }
    debugWarning(QStringLiteral("UNKNOWN FRAME: ") + QString::fromStdString(connectivity::CANif::byteArray2Hex(body)));
}

void RemoteCustomerAuthenticator::queueRemoteOperation(const QByteArray& payload)
{
    bool refused = false;
    bool tellTechnician = false;
    bool startRunner = false;
    {
        std::lock_guard lock(m_remoteOperationMutex);
        if (m_remoteOperationsTaken >= MAX_REMOTE_OPERATIONS) {
            refused = true;
            tellTechnician = !m_remoteOperationRefusalTold;
            m_remoteOperationRefusalTold = true;
        } else {
            m_remoteOperations.push_back(payload);
            ++m_remoteOperationsTaken;
            startRunner = !m_remoteOperationRunning;
            m_remoteOperationRunning = true;
        }
    }
    if (refused) {
        refuseRemoteOperation(tellTechnician);
        return;
    }
    if (startRunner) {
        // One pool worker takes the operations in turn, so the supporter's queue never holds
        // more of the pool (which also runs the session loop) than that.
        auto self = shared_from_this();
        VertxManager::getVertx()->start([self] { self->runRemoteOperations(); });
    }
}

void RemoteCustomerAuthenticator::refuseRemoteOperation(bool tellTechnician)
{
    const QString text = QStringLiteral("Remote operation refused: %1 remote operations are already waiting on this "
                                        "tool; send it again once they are answered")
                             .arg(MAX_REMOTE_OPERATIONS);
    // The supporter's answer: written at once on the socket's thread, which read the request.
    const QByteArray answer = Util::encodeChatMessage(text, now() + m_serverTimeOffset.load());
    if (!VertxManager::getVertx()->onContext()) {
        writeToSocket(answer);
    } else if (QSslSocket* socket = m_sessionSocket; socket && socket->state() == QAbstractSocket::ConnectedState) {
        socket->write(answer);
        socket->flush();
    }
    // Once for each run of refusals: a supporter who keeps sending cannot flood the console.
    if (tellTechnician)
        utility::OutputConsole::error(QStringLiteral("Remote support: ") + text);
}

void RemoteCustomerAuthenticator::runRemoteOperations()
{
    while (true) {
        QByteArray payload;
        {
            std::lock_guard lock(m_remoteOperationMutex);
            if (m_remoteOperations.empty() || !m_running.load()) {
                m_remoteOperations.clear();
                m_remoteOperationsTaken = 0;
                m_remoteOperationRunning = false;
                m_remoteOperationRefusalTold = false;
                return;
            }
            payload = std::move(m_remoteOperations.front());
            m_remoteOperations.pop_front();
        }
        try {
            handleRemoteOperation(payload);
        } catch (const std::exception& e) {
            debugError(QStringLiteral("RemoteCustomerAuthenticator: remote operation: ") + QString::fromUtf8(e.what()));
        }
        std::lock_guard lock(m_remoteOperationMutex);
        --m_remoteOperationsTaken;
        // Room again: the next refusal is told to the technician too.
        m_remoteOperationRefusalTold = false;
    }
}

void RemoteCustomerAuthenticator::handleRemoteOperation(const QByteArray& payload)
{
    if (payload.isEmpty())
        return;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(payload.constData());
    if (connectivity::remote::remoteOperationOf(bytes[0]) == RemoteOperation::READ_MS_TS_PARAMETERS)
        readMSParameters({bytes + 1, static_cast<std::size_t>(payload.size() - 1)});
}

void RemoteCustomerAuthenticator::readMSParameters(std::span<const std::uint8_t> codes)
{
    using quorra::torquesensor::TSParametersMS;
    using Steady = std::chrono::steady_clock;
    const auto connectedHost = [this] {
        const auto host = m_parasiteCAN->getHost();
        return host && host->isConnected();
    };
    if (codes.empty() || !connectedHost())
        return;
    std::vector<const TSParametersMS::TSParCmdReq*> wanted;
    for (std::uint8_t code : codes) {
        const auto& item = TSParametersMS::TSParCmdReq::of(static_cast<std::int8_t>(code));
        if (&item != &TSParametersMS::TSParCmdReq::NA)
            wanted.push_back(&item);
    }
    if (wanted.empty())
        return;
    // The answer must fit the peer's receive buffer: a request that cannot is not served.
    std::size_t answerSize = 0;
    for (const auto* item : wanted)
        answerSize += 1 + item->valueLength();
    if (answerSize > MAX_OPERATION_ANSWER) {
        debugWarning(QStringLiteral("RemoteCustomerAuthenticator: a parameter read of %1 answer bytes was refused")
                         .arg(answerSize));
        return;
    }
    const std::int32_t responseId[] = {TS_COMMAND_RESPONSE_ID};
    m_parasiteCAN->listenTo(responseId, this);

    std::map<const TSParametersMS::TSParCmdReq*, QByteArray> values;
    const auto allRead = [&] {
        for (const auto* item : wanted)
            if (!values.contains(item))
                return false;
        return true;
    };
    for (int pass = 0; pass < m_timings.parameterPasses && connectedHost() && m_running.load(); ++pass) {
        for (const auto* item : wanted) {
            if (values.contains(item))
                continue;
            const quorra::QorCANMessage requestMessage(quorra::QorCANMessage::CANID::TSCmdReq,
                                                      {TS_READ_PARAMETER, item->id(), 0, 0, 0, 0, 0, 0});
            const auto frames = requestMessage.getCANMessagesToSend();
            const auto started = Steady::now();
            do {
                auto latch = std::make_shared<Latch>();
                {
                    std::lock_guard lock(m_latchMutex);
                    m_interestingIds[TS_COMMAND_RESPONSE_ID].push_back(latch);
                }
                m_parasiteCAN->exclusiveWrite(std::span<const CANMessage>(frames.begin(), frames.end()), this);
                const QByteArray answer = latch->awaitResult(m_timings.parameterWait).value_or(QByteArray());
                {
                    std::lock_guard lock(m_latchMutex);
                    auto& list = m_interestingIds[TS_COMMAND_RESPONSE_ID];
                    list.erase(std::remove(list.begin(), list.end(), latch), list.end());
                }
                if (answer.size() >= 3 && static_cast<std::uint8_t>(answer[0]) == TS_READ_PARAMETER
                    && static_cast<std::uint8_t>(answer[1]) == TS_STATE_OK) {
                    values[item] = answer.mid(2, static_cast<qsizetype>(item->valueLength()));
                    break;
                }
            } while (Steady::now() - started < m_timings.parameterWait && m_running.load());
        }
        if (allRead())
            break;
    }
    if (values.empty())
        return;
    if (!allRead()) {
        debugWarning(QStringLiteral("RemoteCustomerAuthenticator: not every torque-sensor parameter answered; "
                                    "nothing sent"));
        return;
    }
    std::array<std::uint8_t, MAX_OPERATION_ANSWER> answer{};
    std::size_t length = 0;
    for (const auto* item : wanted) {
        const QByteArray& value = values[item];
        answer[length++] = item->id();
        std::memcpy(answer.data() + length, value.constData(), static_cast<std::size_t>(value.size()));
        length += static_cast<std::size_t>(value.size());
    }
    writeToSocket(Util::encodeRemoteOperation(RemoteOperation::READ_MS_TS_PARAMETERS, {answer.data(), length}));
}

} // namespace gantrel::core::remote
