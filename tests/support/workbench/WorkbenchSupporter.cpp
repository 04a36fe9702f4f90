/*
 * Plays the supporter's side of a remote session against a local service. start() has to come
 * first: without a service, deploymentSettings() is empty and requestSession() does nothing.
 * requestSession() launches play() on its own thread, which goes through the session step by step;
 * a refused request or a missing socket, chat or answer records a text and ends it. What play()
 * sees goes into m_progress under m_mutex, while two atomics carry the stop request and the chat
 * signal into the thread.
 */
#include "support/workbench/WorkbenchSupporter.h"

#include "connectivity/remote/RemoteOperation.h"
#include "core/remote/RemoteCustomerAuthenticator.h"
#include "core/remote/Util.h"
#include "support/net/RemoteServicePeer.h"
#include "support/net/TestPki.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <chrono>
#include <functional>
#include <optional>

namespace gantrel::test::workbench {

namespace {

using namespace std::chrono_literals;
using core::remote::RemoteCustomerAuthenticator;

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

WorkbenchSupporter::WorkbenchSupporter(QByteArray codes) : m_codes(std::move(codes)) {}

WorkbenchSupporter::~WorkbenchSupporter()
{
    // The thread uses m_service, so it is told to stop and joined before the service goes. The
    // waits in play() look at m_stop between slices, so the join need not sit out a limit of
    // minutes.
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    // The service was started with these certificates, so it goes before them.
    m_service.reset();
    m_pki.reset();
}

bool WorkbenchSupporter::start(QString& error)
{
    m_pki = std::make_unique<net::TestPki>();
    if (!m_pki->ok()) {
        error = QStringLiteral("the test certificates could not be made (openssl is needed): ") + m_pki->diagnostics();
        return false;
    }
    // The service shows its own self-signed certificate (the one the tool pins) and takes clients
    // whose certificate the test root signed.
    net::RemoteServicePeer::Options options;
    options.cert = m_pki->service().cert;
    options.key = m_pki->service().key;
    options.clientCa = m_pki->rootCa();
    m_service = std::make_unique<net::RemoteServicePeer>(options);
    if (!m_service->ok()) {
        error = QStringLiteral("the local remote-support test service did not start (python3 is needed)");
        return false;
    }
    // Cleared first, so that another start() does not append to the old challenge. Each letter is
    // 'A' plus 0 to 25, which gives A to Z.
    m_challenge.clear();
    for (qsizetype i = 0; i < RemoteCustomerAuthenticator::CHALLENGE_LENGTH; ++i)
        m_challenge.append(QLatin1Char(static_cast<char>('A' + QRandomGenerator::global()->bounded(26))));
    return true;
}

QList<std::pair<QString, QString>> WorkbenchSupporter::deploymentSettings() const
{
    if (!m_service || !m_service->ok())
        return {};
    // The ports are those the running service reports. The client container is raw bytes, so it
    // travels as Base64 to fit a text value. The challenge is the one from the latest start(), so
    // settings taken before another start() no longer match.
    return {
        {RemoteCustomerAuthenticator::HOST_SETTING, QStringLiteral("127.0.0.1")},
        {RemoteCustomerAuthenticator::API_PORT_SETTING, QString::number(m_service->apiPort())},
        {RemoteCustomerAuthenticator::SOCKET_PORT_SETTING, QString::number(m_service->socketPort())},
        {RemoteCustomerAuthenticator::TRUSTED_CERTIFICATE_SETTING, m_pki->service().cert},
        {RemoteCustomerAuthenticator::CHALLENGE_SECRET, m_challenge},
        {RemoteCustomerAuthenticator::CLIENT_CERTIFICATE_SECRET,
         QString::fromLatin1(readAll(m_pki->clientContainer()).toBase64())},
        {RemoteCustomerAuthenticator::CLIENT_CERTIFICATE_PASSWORD_SECRET, m_pki->clientContainerPassword()},
    };
}

void WorkbenchSupporter::requestSession(const QString& clientId)
{
    // A thread that has finished stays joinable until it is joined, and only the destructor joins
    // it. A second call therefore does nothing, even after play() has returned.
    if (m_thread.joinable() || !m_service)
        return;
    // The id is captured by value, because the caller's string may be gone before the thread reads
    // it.
    m_thread = std::thread([this, clientId] { play(clientId); });
}

WorkbenchSupporter::Progress WorkbenchSupporter::progress() const
{
    // The copy is made under the lock, so the caller gets one consistent state.
    std::lock_guard lock(m_mutex);
    return m_progress;
}

// Keeps the first failure and drops later ones. It takes m_mutex itself, so calling it with the
// lock held would deadlock.
void WorkbenchSupporter::fail(const QString& text)
{
    std::lock_guard lock(m_mutex);
    if (m_progress.failure.isEmpty())
        m_progress.failure = text;
}

// Runs on m_thread. A stop request makes the waits come back empty, so a run cut short by the
// destructor can also end in fail().
void WorkbenchSupporter::play(const QString& clientId)
{
    // Waits in short slices, so the workbench can end the supporter at any time.
    const auto waitFor = [this](const QString& kind, std::chrono::milliseconds limit,
                                const std::function<bool(const QJsonObject&)>& match = {}) -> std::optional<QJsonObject> {
        // The deadline is checked between slices only, so a wait can run over its limit by about
        // one slice.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!m_stop.load() && std::chrono::steady_clock::now() < deadline)
            if (auto event = m_service->waitFor(kind, 200ms, match))
                return event;
        return std::nullopt;
    };
    // Frames arrive as hex text, two characters a byte, so "06" matches a first byte of 0x06. The
    // inner lambda keeps just the pointer, so typeHex has to outlive it, as a string literal does.
    const auto frameOfType = [](const char* typeHex) {
        return [typeHex](const QJsonObject& frame) {
            return frame.value(QStringLiteral("hex")).toString().startsWith(QLatin1String(typeHex));
        };
    };

    // The service knows the client by the name it registered with.
    QString clientName;
    // No registration within 5 s is not a failure: the name stays empty and the session is still
    // requested.
    if (const auto registration = waitFor(QStringLiteral("call"), 5s, [](const QJsonObject& call) {
            return call.value(QStringLiteral("path")).toString() == QLatin1String("/users/register");
        }))
        clientName = QJsonDocument::fromJson(registration->value(QStringLiteral("body")).toString().toUtf8())
                         .object()
                         .value(QStringLiteral("name"))
                         .toString();
    const QJsonObject session{{"id", "s1"},
                              {"support", QJsonObject{{"id", "e1"}, {"name", SUPPORTER_NAME}}},
                              {"client", QJsonObject{{"id", clientId}, {"name", clientName}}},
                              {"created", static_cast<double>(QDateTime::currentMSecsSinceEpoch())},
                              {"clientAccepted", false},
                              {"redirected", false}};
    if (!m_service->setSession(session)) {
        fail(QStringLiteral("the service did not take the session request"));
        return;
    }
    {
        // The lock has a block of its own, so it is released before the long waits and before any
        // fail().
        std::lock_guard lock(m_mutex);
        m_progress.requested = true;
    }
    // The technician accepts in the about window; then the tool opens its session socket.
    if (!waitFor(QStringLiteral("hello"), 120s)) {
        fail(QStringLiteral("the tool's session socket never came"));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_progress.socketUp = true;
    }
    // The limit counts from the moment the socket is up. A chat signal that came earlier ends the
    // loop at once.
    const auto inChatBy = std::chrono::steady_clock::now() + 120s;
    while (!m_inChat.load() && !m_stop.load() && std::chrono::steady_clock::now() < inChatBy)
        std::this_thread::sleep_for(50ms);
    // The flag decides, not the clock, so a signal during the last sleep still counts.
    if (!m_inChat.load()) {
        fail(QStringLiteral("the technician's window never showed the chat"));
        return;
    }
    m_service->send(core::remote::Util::encodeChatMessage(GREETING, QDateTime::currentMSecsSinceEpoch()));
    m_service->send(core::remote::Util::encodeRemoteOperation(
        connectivity::remote::RemoteOperation::READ_MS_TS_PARAMETERS,
        {reinterpret_cast<const std::uint8_t*>(m_codes.constData()), static_cast<std::size_t>(m_codes.size())}));
    // The answer: type 06, the operation, then code and value bytes per item.
    const auto answer = waitFor(QStringLiteral("frame"), 30s, frameOfType("06"));
    if (!answer) {
        fail(QStringLiteral("the parameter read through the session was not answered"));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // Drops the type and operation bytes: 06 aa 01 02 leaves 01 02.
        m_progress.readAnswer = QByteArray::fromHex(answer->value(QStringLiteral("hex")).toString().toLatin1()).mid(2);
    }
    // A chat frame: type 04, eight bytes of time, the text.
    const auto line = waitFor(QStringLiteral("frame"), 120s, frameOfType("04"));
    if (!line) {
        fail(QStringLiteral("the technician's chat line did not reach the supporter"));
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // One type byte and eight time bytes make nine to skip, so a 14-byte frame leaves five
        // bytes of text.
        m_progress.technicianLine =
            QString::fromUtf8(QByteArray::fromHex(line->value(QStringLiteral("hex")).toString().toLatin1()).mid(9));
    }
    // Without a close in time socketClosed stays false, and no failure is recorded.
    if (waitFor(QStringLiteral("closed"), 600s)) {
        std::lock_guard lock(m_mutex);
        m_progress.socketClosed = true;
    }
}

} // namespace gantrel::test::workbench
