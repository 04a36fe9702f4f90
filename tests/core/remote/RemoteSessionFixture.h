#pragma once
// A remote-support client against the Python service peer and a simulated Quorra bike: test
// certificates from TestPki (made once per process), the bike's tool end bound to a Quorra
// system, a recording serial device as the display bootloader's link, short cycles.
#include "connectivity/CANManager.h"
#include "connectivity/DeviceManager.h"
#include "connectivity/SerialDevice.h"
#include "connectivity/SerialDeviceObserver.h"
#include "connectivity/remote/ParasiteCAN.h"
#include "connectivity/remote/ParasiteSerialDevice.h"
#include "core/remote/RemoteCustomerAuthenticator.h"
#include "core/remote/Util.h"
#include "core/remote/quorra/QuorraRemoteBike.h"
#include "quorra/QorSystem.h"
#include "quorra/display/Display.h"
#include "quorra/display/NordicBootloader.h"
#include "utility/OutputConsole.h"

#include "support/connectivity/RecordingSerialDevice.h"
#include "support/net/RemoteServicePeer.h"
#include "support/net/TestPki.h"
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/TestKeyStore.h"
#include "support/utility/Eventually.h"

#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <mutex>

namespace remotetest {

using namespace std::chrono_literals;
using gantrel::core::remote::ChatMessage;
using gantrel::core::remote::ClientState;
using gantrel::core::remote::RemoteCustomerAuthenticator;
using gantrel::core::remote::Session;

inline constexpr std::int64_t kNow = 1'700'000'000'000;

using gantrel::test::RecordingSerialDevice;

inline const gantrel::test::net::TestPki& pki()
{
    static const gantrel::test::net::TestPki made;
    return made;
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QJsonObject sessionJson(const QString& id, const QString& supportId, const QString& clientId,
                               bool accepted = false, bool redirected = false)
{
    return QJsonObject{{"id", id},
                       {"support", QJsonObject{{"id", supportId}, {"name", "Eve"}}},
                       {"client", QJsonObject{{"id", clientId}, {"name", "Anna"}}},
                       {"created", 1700000000000.0},
                       {"clientAccepted", accepted},
                       {"redirected", redirected}};
}

class RemoteSessionFixture : public ::testing::Test
{
protected:
    // One frame of the hex body, framed as on the session socket.
    static QByteArray frame(const char* bodyHex)
    {
        const QByteArray body = QByteArray::fromHex(bodyHex);
        std::vector<std::uint8_t> out(2 * static_cast<std::size_t>(body.size()) + 2);
        const std::size_t n = gantrel::core::remote::Util::frameInto(
            {reinterpret_cast<const std::uint8_t*>(body.constData()), static_cast<std::size_t>(body.size())}, out);
        return QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(n));
    }

    struct PeerChoice
    {
        QString cert; // the service's certificate; empty: the pinned one
        QString key;
        bool tls12Only = false;
        QString socketCert; // the session socket's; empty: the service's
        QString socketKey;
    };

    void SetUp() override { setUpWith({}); }

    void setUpWith(const PeerChoice& choice)
    {
        ASSERT_TRUE(pki().ok()) << pki().diagnostics().toStdString();
        gantrel::utility::OutputConsole::resetForTesting();
        gantrel::utility::OutputConsole::init(m_console);
        ASSERT_TRUE(gantrel::test::quorra::TestKeyStore::install());
        gantrel::connectivity::DeviceManager::setInstance(std::make_unique<gantrel::connectivity::DeviceManager>(
            gantrel::connectivity::DeviceManager::Dependencies{}, false));
        m_manager = std::make_unique<gantrel::connectivity::CANManager>(gantrel::connectivity::CANManager::Dependencies{});
        m_bike = std::make_unique<gantrel::test::quorra::SimulatedQuorraBike>();
        m_system = std::make_shared<gantrel::quorra::QorSystem>(gantrel::quorra::QorSystem::Options{
            false,
            m_manager.get(),
            gantrel::quorra::QorSystem::Timings{.tick = 20ms, .keepAliveMs = 300, .backdateMs = 299, .supportPause = 40ms},
            {}});
        m_system->forceSetCANInterface(m_bike->toolEnd());
        m_device = std::make_shared<RecordingSerialDevice>();
        m_bootloader = m_system->getDisplay()->getDfuBootloader();
        ASSERT_NE(m_bootloader, nullptr);
        m_bootloader->setSerialDevice(m_device);

        gantrel::test::net::RemoteServicePeer::Options peer;
        peer.cert = choice.cert.isEmpty() ? pki().service().cert : choice.cert;
        peer.key = choice.cert.isEmpty() ? pki().service().key : choice.key;
        peer.clientCa = pki().rootCa();
        peer.tls12Only = choice.tls12Only;
        peer.socketCert = choice.socketCert;
        peer.socketKey = choice.socketKey;
        m_peer = std::make_unique<gantrel::test::net::RemoteServicePeer>(peer);
        ASSERT_TRUE(m_peer->ok());
    }

    void TearDown() override
    {
        if (m_client) {
            m_client->destroy();
            EXPECT_TRUE(gantrel::test::eventually([&] { return !m_client->isRunning() && m_client.use_count() == 1; }));
        }
        m_client.reset();
        m_peer.reset();
        m_system.reset();
        m_bike.reset();
        m_manager.reset();
        gantrel::connectivity::DeviceManager::setInstance(nullptr);
        gantrel::utility::OutputConsole::resetForTesting();
    }

    RemoteCustomerAuthenticator::Settings settings() const
    {
        RemoteCustomerAuthenticator::Settings s;
        s.host = QStringLiteral("127.0.0.1");
        s.apiPort = m_peer->apiPort();
        s.socketPort = m_peer->socketPort();
        s.challenge = "ABCDEFGHIJKL";
        s.clientContainer = readFile(pki().clientContainer());
        s.clientPassword = pki().clientContainerPassword().toUtf8();
        s.trustedCertificatePem = readFile(pki().service().cert);
        return s;
    }

    RemoteCustomerAuthenticator::Wiring wiring() const
    {
        RemoteCustomerAuthenticator::Wiring w;
        w.bike = gantrel::core::remote::QuorraRemoteBike::of(m_system, {.parameterWait = 300ms});
        w.canManager = m_manager.get();
        w.deviceManager = &gantrel::connectivity::DeviceManager::getInstance();
        w.role = gantrel::core::auth::AuthRoles::VELKO_SERVICE;
        w.version = QStringLiteral("3.1.4");
        w.clock = [] { return kNow; };
        return w;
    }

    static RemoteCustomerAuthenticator::Timings timings()
    {
        RemoteCustomerAuthenticator::Timings t;
        t.cycle = 50ms;
        return t;
    }

    void makeClient(RemoteCustomerAuthenticator::Settings s)
    {
        m_client = RemoteCustomerAuthenticator::create(std::move(s), wiring(), timings());
    }

    void start()
    {
        RemoteCustomerAuthenticator* client = m_client.get(); // the callbacks end with the client
        m_client->start(
            QStringLiteral("Anna"),
            [this, client](ClientState state) {
                std::lock_guard lock(m_mutex);
                if (m_states.empty() || m_states.back() != state)
                    m_states.push_back(state);
                m_stateThreads.push_back(std::this_thread::get_id());
                if (state == ClientState::IN_SESSION_SOCKET)
                    m_relayOnAtSessionSocket.push_back(client->parasiteCAN()->isRelayActive()
                                                       && client->parasiteSerialDevice()->isRelayActive());
            },
            [this](const ChatMessage& message) {
                std::lock_guard lock(m_mutex);
                m_chat.push_back(message);
            });
    }

    bool waitForState(ClientState state, std::chrono::milliseconds limit = 10s)
    {
        return gantrel::test::eventually([&] { return m_client->getState() == state; }, limit);
    }

    std::vector<ClientState> states() const
    {
        std::lock_guard lock(m_mutex);
        return m_states;
    }
    std::vector<ChatMessage> chat() const
    {
        std::lock_guard lock(m_mutex);
        return m_chat;
    }

    // Runs a whole session up to IN_SESSION_SOCKET: registration, session, acceptance, socket.
    void reachSession()
    {
        makeClient(settings());
        start();
        ASSERT_TRUE(waitForState(ClientState::LOGGED_IN));
        const QString clientId = m_client->getRegisteredUser()->id;
        m_peer->setSession(sessionJson("s1", "e1", clientId));
        ASSERT_TRUE(waitForState(ClientState::WAITING_CLIENT_APPROVAL));
        m_client->acceptRequest(*m_client->getSession());
        ASSERT_TRUE(m_peer->waitFor(QStringLiteral("hello")));
        ASSERT_TRUE(waitForState(ClientState::IN_SESSION_SOCKET));
    }

    // The next frame body the supporter received, as hex.
    QString nextFrame(std::chrono::milliseconds limit = 10s, const QString& prefix = {})
    {
        const auto frame = m_peer->waitFor(QStringLiteral("frame"), limit, [&](const QJsonObject& f) {
            return f.value(QStringLiteral("hex")).toString().startsWith(prefix);
        });
        return frame ? frame->value(QStringLiteral("hex")).toString() : QString();
    }

    static QByteArray bytesFromHex(const char* text) { return QByteArray::fromHex(text); }

    std::shared_ptr<gantrel::test::quorra::CapturingConsole> m_console =
        std::make_shared<gantrel::test::quorra::CapturingConsole>(true);
    std::unique_ptr<gantrel::connectivity::CANManager> m_manager;
    std::unique_ptr<gantrel::test::quorra::SimulatedQuorraBike> m_bike;
    std::shared_ptr<gantrel::quorra::QorSystem> m_system;
    std::shared_ptr<RecordingSerialDevice> m_device;
    gantrel::quorra::display::NordicBootloader* m_bootloader = nullptr;
    std::unique_ptr<gantrel::test::net::RemoteServicePeer> m_peer;
    std::shared_ptr<RemoteCustomerAuthenticator> m_client;

    mutable std::mutex m_mutex;
    std::vector<ClientState> m_states;
    std::vector<std::thread::id> m_stateThreads;
    std::vector<bool> m_relayOnAtSessionSocket; // per IN_SESSION_SOCKET heard: both relays already on
    std::vector<ChatMessage> m_chat;
};

} // namespace remotetest
