#include "core/remote/RemoteCustomerAuthenticator.h"

#include "connectivity/CANManager.h"
#include "connectivity/DeviceManager.h"
#include "connectivity/SerialDevice.h"
#include "connectivity/remote/ParasiteCAN.h"
#include "connectivity/remote/ParasiteSerialDevice.h"
#include "core/ServiceGantrelApp.h"
#include "core/VertxManager.h"
#include "core/controllers/MainController.h"
#include "core/remote/RemoteServiceError.h"
#include "core/remote/Util.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"

#include <QBuffer>
#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

namespace gantrel::core::remote {

using connectivity::CANMessage;
using connectivity::USBDeviceType;

namespace {

std::mutex g_instanceMutex;
std::shared_ptr<RemoteCustomerAuthenticator> g_instance;

constexpr qint64 MAX_CERTIFICATE_FILE = 64 * 1024;

} // namespace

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
            throw RemoteServiceError("Remote support: the trusted certificate " + path.toStdString() + " cannot be read");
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
    return RemoteRegistration::userAgent(role, version);
}

// ---- instance ----------------------------------------------------------------------------

std::shared_ptr<RemoteCustomerAuthenticator> RemoteCustomerAuthenticator::getInstance()
{
    std::lock_guard lock(g_instanceMutex);
    if (g_instance)
        return g_instance;
    Wiring wiring;
    if (auto main = ServiceGantrelApp::getMainController())
        if (auto bike = main->remoteSupportBike())
            wiring.bike = std::move(*bike);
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
    QBuffer container(&settings.clientContainer);
    container.open(QIODevice::ReadOnly);
    QSslKey key;
    QSslCertificate certificate;
    QList<QSslCertificate> chain;
    if (!QSslCertificate::importPkcs12(&container, &key, &certificate, &chain, settings.clientPassword) || key.isNull()
        || certificate.isNull())
        throw RemoteServiceError("Remote support: the client certificate cannot be opened (wrong password or "
                                 "damaged container)");
    const QList<QSslCertificate> trusted = QSslCertificate::fromData(settings.trustedCertificatePem, QSsl::Pem);
    if (trusted.size() != 1 || trusted.front().isNull())
        throw RemoteServiceError("Remote support: the trusted certificate must be exactly one PEM certificate");

    QSslConfiguration socketOptions = RemoteSessionSocket::tlsOptions(certificate, chain, key, trusted.front());
    auto webTrust = std::make_shared<const helpers::http::TlsContext>(helpers::http::TlsContext::pinned(
        trusted.front().toPem(),
        helpers::http::TlsContext::ClientCertificate{settings.clientContainer, settings.clientPassword}));

    auto client = std::shared_ptr<RemoteCustomerAuthenticator>(new RemoteCustomerAuthenticator(
        std::move(settings), std::move(wiring), timings, std::move(webTrust), std::move(socketOptions)));
    client->wire();
    return client;
}

std::shared_ptr<RemoteCustomerAuthenticator> RemoteCustomerAuthenticator::create(Settings settings, Wiring wiring)
{
    return create(std::move(settings), std::move(wiring), Timings{});
}

RemoteCustomerAuthenticator::RemoteCustomerAuthenticator()
    : RemoteCustomerAuthenticator(Settings{}, Wiring{}, Timings{}, nullptr, QSslConfiguration{})
{
}

RemoteCustomerAuthenticator::RemoteCustomerAuthenticator(Settings settings, Wiring wiring, Timings timings,
                                                         std::shared_ptr<const helpers::http::TlsContext> webTrust,
                                                         QSslConfiguration socketOptions)
    : m_settings(std::move(settings))
    , m_wiring(std::move(wiring))
    , m_timings(timings)
    , m_registration(RemoteRegistration::Options{m_settings.host, m_settings.apiPort, m_settings.challenge,
                                                 m_wiring.role, m_wiring.version, m_timings.requestWait},
                     std::move(webTrust))
    , m_socket(std::make_shared<RemoteSessionSocket>(
          RemoteSessionSocket::Options{m_settings.host, m_settings.socketPort, m_timings.connectTimeout,
                                       m_timings.socketWait, m_timings.writeWait, m_wiring.clock},
          std::move(socketOptions)))
{
}

void RemoteCustomerAuthenticator::wire()
{
    const RemoteBike& bike = m_wiring.bike;
    m_parasiteCAN = std::make_shared<connectivity::remote::ParasiteCAN>(
        this, bike.canUser ? bike.canUser->getCANIf() : nullptr, bike.canConfig);
    m_parasiteSerial = std::make_shared<connectivity::remote::ParasiteSerialDevice>(this, bike.serialType);
    if (bike.makeOperations)
        m_operations = bike.makeOperations(
            RemoteOperations::Context{m_parasiteCAN, this, m_socket, [this] { return m_running.load(); },
                                      [this] { return std::shared_ptr<const void>(shared_from_this()); }});
    m_socket->setReceiver([weak = weak_from_this()](std::span<const std::uint8_t> bytes) {
        if (auto client = weak.lock())
            client->handleIncoming(bytes);
    });
    if (bike.canUser)
        bike.canUser->forceSetCANInterface(m_parasiteCAN);
    if (bike.serialDevice && bike.setSerialDevice) {
        // The relay takes the serial client's device over: the client then observes the relay.
        if (auto device = bike.serialDevice(); device && device != m_parasiteSerial)
            m_parasiteSerial->setHostDevice(device, this);
        bike.setSerialDevice(m_parasiteSerial);
    }
    m_wired = true;
    if (m_wiring.canManager)
        m_wiring.canManager->addListener(this);
    if (m_wiring.deviceManager)
        m_wiring.deviceManager->addSerialDeviceConsumer(this, {bike.serialType});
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
    m_registration.acceptSession(clientId, session.id);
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
    m_registration.declineSession(clientId, session.id);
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
    const RemoteBike& bike = m_wiring.bike;
    if (bike.canUser && bike.canUser->getCANIf() == m_parasiteCAN)
        bike.canUser->forceSetCANInterface(m_parasiteCAN->getHost());
    m_parasiteSerial->destroy(this);
    if (bike.serialDevice && bike.setSerialDevice && bike.serialDevice() == m_parasiteSerial)
        bike.setSerialDevice(m_parasiteSerial->getHostDevice());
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
    const auto bus = m_wiring.bike.canConfig;
    if (!interface || interface == m_parasiteCAN || bus == connectivity::CanConfig::NOT_DEFINED
        || interface->getCurrentCanConfig() != bus)
        return;
    const auto host = m_parasiteCAN->getHost();
    if (!host || !host->isConnected())
        m_parasiteCAN->setCaNif(interface, this);
}

void RemoteCustomerAuthenticator::handleDisconnected(const std::shared_ptr<connectivity::CANif>& interface)
{
    if (!interface || interface != m_parasiteCAN->getHost())
        return;
    auto next = m_wiring.canManager && m_wiring.bike.canConfig != connectivity::CanConfig::NOT_DEFINED
                    ? m_wiring.canManager->getAnyCANIf(m_wiring.bike.canConfig)
                    : nullptr;
    if (next == interface || next == m_parasiteCAN)
        next = nullptr;
    m_parasiteCAN->setCaNif(next, this);
}

void RemoteCustomerAuthenticator::handleDiscovered(const std::shared_ptr<connectivity::SerialDevice>& device)
{
    const USBDeviceType type = m_wiring.bike.serialType;
    if (!device || device == m_parasiteSerial || type == USBDeviceType::NA || device->getDeviceType() != type)
        return;
    const auto host = m_parasiteSerial->getHostDevice();
    if (!host || !host->isConnected())
        m_parasiteSerial->setHostDevice(device, this);
}

void RemoteCustomerAuthenticator::handleLost(const std::shared_ptr<connectivity::SerialDevice>& device)
{
    if (!device || device != m_parasiteSerial->getHostDevice())
        return;
    const USBDeviceType type = m_wiring.bike.serialType;
    auto next = m_wiring.deviceManager && type != USBDeviceType::NA ? m_wiring.deviceManager->getAnySerialDevice(type)
                                                                    : nullptr;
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
            if (auto console = utility::OutputConsole::instance())
                console->debugError(QStringLiteral("RemoteCustomerAuthenticator: start: ") + QString::fromUtf8(e.what()));
        } catch (...) {
            if (auto console = utility::OutputConsole::instance())
                console->debugError(QStringLiteral("RemoteCustomerAuthenticator: start: unknown error"));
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
            if (auto console = utility::OutputConsole::instance())
                console->debugMessage(QStringLiteral("Client registered"));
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
    if (!accepted && (m_socket->hasSessionSocket() || m_socket->hasPendingSocket()))
        m_socket->close(); // a session the customer did not accept gets no socket
    if (accepted) {
        if (!m_socket->hasSessionSocket() && !m_socket->hasPendingSocket()) {
            m_socket->open();
        } else if (!m_socket->hasSessionSocket() && m_socket->hasPendingSocket()) {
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
    } else if (m_socket->isReady() && m_socket->hasSessionSocket() && session->redirected) {
        setRelayActive(true);
        setState(ClientState::IN_SESSION_SOCKET);
    } else if (!m_socket->hasSessionSocket() && m_socket->hasPendingSocket()) {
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

void RemoteCustomerAuthenticator::dropRegistration()
{
    {
        std::lock_guard lock(m_mutex);
        m_registeredUser.reset();
    }
    m_registrationDropped = true;
}

void RemoteCustomerAuthenticator::registerClient(const QString& name)
{
    auto registration = m_registration.registerClient(name);
    if (registration.outcome == RemoteRegistration::Outcome::REGISTRATION_DROPPED) {
        dropRegistration();
    } else if (registration.outcome == RemoteRegistration::Outcome::ANSWERED) {
        std::lock_guard lock(m_mutex);
        m_registeredUser = std::move(registration.user);
    }
}

void RemoteCustomerAuthenticator::checkSession()
{
    const auto user = getRegisteredUser();
    if (!user)
        return;
    const auto poll = m_registration.pollSession(user->id);
    if (poll.outcome == RemoteRegistration::Outcome::REGISTRATION_DROPPED)
        dropRegistration();
    if (poll.outcome != RemoteRegistration::Outcome::ANSWERED)
        return;
    const std::optional<Session>& decoded = poll.session;
    std::lock_guard lock(m_mutex);
    if (m_session && decoded && *m_session == *decoded && m_session->redirected == decoded->redirected
        && m_session->clientAccepted == decoded->clientAccepted)
        return; // the stored object stays
    m_session = decoded;
}

// ---- sockets -------------------------------------------------------------------------------

void RemoteCustomerAuthenticator::sendHandshake()
{
    const auto session = getSession();
    const auto user = getRegisteredUser();
    if (!session || !user)
        return;
    m_socket->sendHandshake((session->id + u'.' + user->id + u'\n').toUtf8());
}

void RemoteCustomerAuthenticator::resetSession()
{
    {
        std::lock_guard lock(m_mutex);
        m_session.reset();
    }
    setRelayActive(false);
    if (m_socket->hasSessionSocket() || m_socket->hasPendingSocket())
        m_socket->close();
}

// ---- traffic -------------------------------------------------------------------------------

bool RemoteCustomerAuthenticator::writeToSocket(const QByteArray& frame)
{
    return m_socket->write(frame);
}

bool RemoteCustomerAuthenticator::accept(const CANMessage& message)
{
    if (m_operations)
        m_operations->deliver(message);
    return m_socket->relay(message);
}

bool RemoteCustomerAuthenticator::accept(std::span<const std::uint8_t> bytes)
{
    return m_socket->relay(bytes);
}

void RemoteCustomerAuthenticator::sendMessage(const QString& text)
{
    const auto session = getSession();
    if (!session || !session->redirected || !m_socket->isUsable())
        return;
    if (text.isEmpty())
        return;
    const QString cleaned = Util::sanitize(text);
    const std::int64_t time = m_socket->serviceTime();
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
    m_socket->readFrames(bytes, [this](std::span<const std::uint8_t> body) { parseFrame(body); });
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
            listenForSupporter(body);
        return;
    case Util::FRAME_TYPE::CAN_UN_LISTEN:
        if (body.size() >= Util::MIN_CAN_LISTEN) {
            // Room again only when ids the supporter listened to went: the next refusal is then
            // told to the technician too.
            if (m_parasiteCAN->unListenTo(Util::parseCanUnListen(body), this) > 0)
                m_listenRefusals.rearm();
        }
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
    if (auto console = utility::OutputConsole::instance())
        console->debugWarning(QStringLiteral("UNKNOWN FRAME: ")
                              + QString::fromStdString(connectivity::CANif::byteArray2Hex(body)));
}

void RemoteCustomerAuthenticator::queueRemoteOperation(const QByteArray& payload)
{
    if (m_operations)
        m_operations->queue(payload);
}

void RemoteCustomerAuthenticator::listenForSupporter(std::span<const std::uint8_t> body)
{
    const std::size_t refused = m_parasiteCAN->listenTo(Util::parseCanListen(body), this);
    if (refused > 0)
        tellListenRefusals(m_listenRefusals.refused(refused, RefusalNotice::Clock::now()));
}

void RemoteCustomerAuthenticator::tellListenRefusals(std::optional<RefusalNotice::Told> told)
{
    if (told) {
        const QString text = QStringLiteral("CAN listen refused for %1 ids: this tool listens to at most %2 CAN ids "
                                            "for the supporter; un-listen some first")
                                 .arg(told->count)
                                 .arg(connectivity::remote::ParasiteCAN::kMaxListenedIds);
        m_socket->send(Util::encodeChatMessage(text, m_socket->serviceTime()));
        if (told->console)
            utility::OutputConsole::error(QStringLiteral("Remote support: ") + text);
    }
    const auto due = m_listenRefusals.nextDue();
    if (!due || m_listenRefusalTimer)
        return;
    // The refusals held back are told when their second is over, on this thread.
    m_listenRefusalTimer = true;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - RefusalNotice::Clock::now());
    QTimer::singleShot(std::max(wait, std::chrono::milliseconds(0)), Qt::PreciseTimer, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->m_listenRefusalTimer = false;
            self->tellListenRefusals(self->m_listenRefusals.takeDue(RefusalNotice::Clock::now()));
        }
    });
}

} // namespace gantrel::core::remote
