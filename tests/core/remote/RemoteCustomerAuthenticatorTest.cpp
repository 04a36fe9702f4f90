// The remote-support client against the Python service peer and a simulated Quorra bike: the
// session's states, the API calls and the hand-shake, consent, refused TLS, failing closed,
// handing the interface and device back.
#include "RemoteSessionFixture.h"

#include "core/remote/RemoteServiceError.h"
#include "utility/Secrets.h"

#include <QTemporaryDir>

using namespace remotetest;
using gantrel::connectivity::remote::ParasiteCAN;
using gantrel::core::remote::RemoteServiceError;
using gantrel::test::eventually;

namespace {

class RemoteCustomerAuthenticatorTest : public RemoteSessionFixture
{
};

QJsonObject call(gantrel::test::net::RemoteServicePeer& peer, const QString& path)
{
    const auto found = peer.waitFor(QStringLiteral("call"), 10s, [&](const QJsonObject& c) {
        return c.value(QStringLiteral("path")).toString() == path;
    });
    return found.value_or(QJsonObject{});
}

} // namespace

TEST_F(RemoteCustomerAuthenticatorTest, AWholeSessionFromLoggingInToTheSessionSocket)
{
    makeClient(settings());
    EXPECT_EQ(m_system->getCANIf(), m_client->parasiteCAN());
    EXPECT_EQ(m_bootloader->getSerialDevice(), m_client->parasiteSerialDevice());
    EXPECT_EQ(m_client->parasiteCAN()->getHost(), m_bike->toolEnd());
    EXPECT_EQ(m_client->parasiteSerialDevice()->getHostDevice(), m_device);

    start();
    {
        std::lock_guard lock(m_mutex);
        ASSERT_FALSE(m_stateThreads.empty());
        EXPECT_EQ(m_stateThreads.front(), std::this_thread::get_id()); // LOGGING_IN on the caller's thread
    }
    const QJsonObject registration = call(*m_peer, QStringLiteral("/users/register"));
    EXPECT_EQ(registration.value("method").toString(), "POST");
    EXPECT_EQ(registration.value("body").toString(), R"({"challenge":"ABCDEFGHIJKL","name":"Anna"})");
    const QJsonObject headers = registration.value("headers").toObject();
    EXPECT_EQ(headers.value("content-type").toString(), "application/json");
    EXPECT_EQ(headers.value("user-agent").toString(), "SERVICE-gantrel/3.1.4");
    ASSERT_TRUE(waitForState(ClientState::LOGGED_IN));
    const QString clientId = m_client->getRegisteredUser()->id;
    EXPECT_EQ(
        call(*m_peer, QStringLiteral("/users/session")).value("headers").toObject().value("authorization").toString(),
        clientId);
    // The id is shown to the customer, never logged.
    for (const QString& line : m_console->lines())
        EXPECT_FALSE(line.contains(clientId + u' ') || line.endsWith(clientId)) << line.toStdString();
    const QStringList lines = m_console->lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.endsWith("Client registered"); }));

    m_peer->set(QStringLiteral("handshake"), QString::number(kNow + 1000).prepend(QStringLiteral("OK ")));
    m_peer->setSession(sessionJson("s1", "e1", clientId));
    ASSERT_TRUE(waitForState(ClientState::WAITING_CLIENT_APPROVAL));
    EXPECT_FALSE(m_peer->waitFor(QStringLiteral("connected"), 300ms)); // no socket before consent
    m_client->acceptRequest(*m_client->getSession());
    EXPECT_EQ(
        call(*m_peer, QStringLiteral("/users/session/accept/s1")).value("headers").toObject().value("authorization").toString(),
        clientId);
    const auto hello = m_peer->waitFor(QStringLiteral("hello"));
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->value("line").toString(), "s1." + clientId + "\n");
    ASSERT_TRUE(waitForState(ClientState::IN_SESSION_SOCKET));
    EXPECT_EQ(m_client->getServerTimeOffset(), 1000);
    EXPECT_TRUE(m_client->parasiteCAN()->isRelayActive());
    EXPECT_TRUE(m_client->parasiteSerialDevice()->isRelayActive());
    {
        // Whoever hears IN_SESSION_SOCKET finds the relays already relaying.
        std::lock_guard lock(m_mutex);
        ASSERT_FALSE(m_relayOnAtSessionSocket.empty());
        EXPECT_EQ(std::count(m_relayOnAtSessionSocket.begin(), m_relayOnAtSessionSocket.end(), false), 0);
    }

    // The service ends the session: socket closed, relay mode off, LOGGED_IN.
    m_peer->setSession(QJsonValue::Null);
    ASSERT_TRUE(waitForState(ClientState::LOGGED_IN));
    EXPECT_TRUE(m_peer->waitFor(QStringLiteral("closed")));
    EXPECT_FALSE(m_client->parasiteCAN()->isRelayActive());
    EXPECT_FALSE(m_client->parasiteSerialDevice()->isRelayActive());

    // The client stores a state before its listener hears it: wait until the end was heard.
    ASSERT_TRUE(eventually([&] {
        const auto heard = states();
        return !heard.empty() && heard.back() == ClientState::LOGGED_IN;
    }));
    const auto seen = states();
    const std::vector<ClientState> expectedStart{ClientState::LOGGING_IN, ClientState::LOGGED_IN,
                                                 ClientState::WAITING_CLIENT_APPROVAL};
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(std::vector<ClientState>(seen.begin(), seen.begin() + 3), expectedStart);
    EXPECT_EQ(seen.back(), ClientState::LOGGED_IN);
    EXPECT_NE(std::find(seen.begin(), seen.end(), ClientState::IN_SESSION_SOCKET), seen.end());
}

TEST_F(RemoteCustomerAuthenticatorTest, AHandShakeAnswerWithoutATimeStillOpensTheSession)
{
    m_peer->set(QStringLiteral("handshake"), QStringLiteral("OK later"));
    reachSession();
    EXPECT_EQ(m_client->getServerTimeOffset(), 0);
}

TEST_F(RemoteCustomerAuthenticatorTest, WithoutAHandShakeAnswerTheLineIsSentAgainEachCycle)
{
    m_peer->set(QStringLiteral("handshake"), QStringLiteral("none"));
    makeClient(settings());
    start();
    ASSERT_TRUE(waitForState(ClientState::LOGGED_IN));
    m_peer->setSession(sessionJson("s1", "e1", m_client->getRegisteredUser()->id));
    ASSERT_TRUE(waitForState(ClientState::WAITING_CLIENT_APPROVAL));
    m_client->acceptRequest(*m_client->getSession());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(m_peer->waitFor(QStringLiteral("hello")));
    EXPECT_EQ(m_client->getState(), ClientState::WAITING_SOCKET_CREATION);
    EXPECT_FALSE(m_client->parasiteCAN()->isRelayActive());
}

TEST_F(RemoteCustomerAuthenticatorTest, AnAnswerWithWwwAuthorizationMakesTheClientRegisterAgain)
{
    makeClient(settings());
    start();
    ASSERT_TRUE(waitForState(ClientState::LOGGED_IN));
    const QString first = m_client->getRegisteredUser()->id;
    m_peer->set(QStringLiteral("drop_auth"), true);
    ASSERT_TRUE(eventually([&] {
        const auto user = m_client->getRegisteredUser();
        return user && user->id != first;
    }));
    // Registered again at once: the window keeps showing LOGGED_IN, with the new id.
    int registrations = 0;
    for (const QJsonObject& c : m_peer->takeAll(QStringLiteral("call")))
        registrations += c.value("path").toString() == "/users/register" ? 1 : 0;
    EXPECT_EQ(registrations, 2);
    EXPECT_EQ(m_client->getState(), ClientState::LOGGED_IN);
}

TEST_F(RemoteCustomerAuthenticatorTest, AnotherSessionOrSupporterGetsNoSocket)
{
    makeClient(settings());
    start();
    ASSERT_TRUE(waitForState(ClientState::LOGGED_IN));
    const QString clientId = m_client->getRegisteredUser()->id;
    // Reported as accepted although the customer never accepted it.
    m_peer->setSession(sessionJson("s9", "e9", clientId, true, true));
    ASSERT_TRUE(waitForState(ClientState::WAITING_CLIENT_APPROVAL));
    EXPECT_FALSE(m_peer->waitFor(QStringLiteral("connected"), 500ms));

    // The customer accepts s1 with e1; the service then swaps the supporter.
    m_peer->setSession(sessionJson("s1", "e1", clientId));
    ASSERT_TRUE(eventually([&] { return m_client->getSession() && m_client->getSession()->id == "s1"; }));
    m_client->acceptRequest(*m_client->getSession());
    ASSERT_TRUE(waitForState(ClientState::IN_SESSION_SOCKET));
    m_peer->setSession(sessionJson("s1", "e2", clientId, true, true));
    ASSERT_TRUE(waitForState(ClientState::WAITING_CLIENT_APPROVAL));
    EXPECT_TRUE(m_peer->waitFor(QStringLiteral("closed")));
    EXPECT_FALSE(m_client->parasiteCAN()->isRelayActive());
}

TEST_F(RemoteCustomerAuthenticatorTest, DeclineAndAcceptWithoutRegistrationSendNothing)
{
    makeClient(settings());
    m_client->acceptRequest(Session{QStringLiteral("s1"), {}, {}, 0, false, false});
    m_client->declineRequest(Session{QStringLiteral("s1"), {}, {}, 0, false, false});
    EXPECT_FALSE(m_peer->waitFor(QStringLiteral("call"), 300ms));
}

TEST_F(RemoteCustomerAuthenticatorTest, DestroyGivesTheInterfaceAndTheDeviceBack)
{
    makeClient(settings());
    start();
    ASSERT_TRUE(waitForState(ClientState::LOGGED_IN));
    m_client->destroy();
    EXPECT_EQ(m_client->getState(), ClientState::IDLE);
    EXPECT_EQ(states().back(), ClientState::IDLE);
    EXPECT_EQ(m_system->getCANIf(), m_bike->toolEnd());
    EXPECT_EQ(m_bootloader->getSerialDevice(), m_device);
    EXPECT_EQ(m_device->observers(), std::vector<gantrel::connectivity::SerialDeviceObserver*>{m_bootloader});
    ASSERT_TRUE(eventually([&] { return !m_client->isRunning(); }));
    // A second client wires itself in front of what the first gave back.
    auto again = RemoteCustomerAuthenticator::create(settings(), wiring(), timings());
    EXPECT_EQ(again->parasiteCAN()->getHost(), m_bike->toolEnd());
    EXPECT_EQ(m_system->getCANIf(), again->parasiteCAN());
    again->destroy();
    EXPECT_EQ(m_system->getCANIf(), m_bike->toolEnd());
}

// The application's end destroys the process-wide client, started or only built (the about
// window builds it on opening), so it never outlives the devices and managers it is wired to.
TEST_F(RemoteCustomerAuthenticatorTest, TheApplicationsEndGivesTheInterfaceAndTheDeviceBack)
{
    for (const bool started : {false, true}) {
        makeClient(settings());
        RemoteCustomerAuthenticator::setInstanceForTesting(m_client);
        if (started) {
            start();
            ASSERT_TRUE(waitForState(ClientState::LOGGED_IN));
        }
        RemoteCustomerAuthenticator::endInstance();
        EXPECT_EQ(m_system->getCANIf(), m_bike->toolEnd()) << started;
        EXPECT_EQ(m_bootloader->getSerialDevice(), m_device) << started;
        EXPECT_TRUE(eventually([&] { return !m_client->isRunning(); })) << started;
        EXPECT_EQ(m_client->getState(), ClientState::IDLE) << started;
        RemoteCustomerAuthenticator::endInstance(); // nothing left: nothing happens
        EXPECT_EQ(m_system->getCANIf(), m_bike->toolEnd()) << started;
        EXPECT_TRUE(eventually([&] { return m_client.use_count() == 1; })) << started;
        m_client.reset();
    }
}

TEST_F(RemoteCustomerAuthenticatorTest, AMissingOrUnusableSecretFailsClosedWithNothingWired)
{
    QTemporaryDir dir;
    const QString pinned = dir.filePath("pinned.pem");
    {
        QFile f(pinned);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(readFile(pki().service().cert));
    }
    const QString container = QString::fromLatin1(readFile(pki().clientContainer()).toBase64());
    const QStringList complete{
        "remote.host=127.0.0.1",
        "remote.trustedCertificate=" + pinned,
        "remote.challenge=ABCDEFGHIJKL",
        "remote.clientCertificate=" + container,
        "remote.clientCertificatePassword=" + pki().clientContainerPassword(),
    };
    const auto write = [&](const QStringList& lines) {
        const QString path = dir.filePath("deployment.properties");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join('\n').toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    };
    {
        gantrel::utility::Secrets secrets(write(complete));
        const auto s = RemoteCustomerAuthenticator::Settings::fromSecrets(secrets);
        EXPECT_EQ(s.apiPort, 8444);
        EXPECT_EQ(s.socketPort, 8044);
        EXPECT_EQ(s.challenge, "ABCDEFGHIJKL");
    }
    for (int drop = 0; drop < complete.size(); ++drop) {
        QStringList lines = complete;
        const QString name = lines.takeAt(drop).section('=', 0, 0);
        gantrel::utility::Secrets secrets(write(lines));
        try {
            RemoteCustomerAuthenticator::Settings::fromSecrets(secrets);
            ADD_FAILURE() << "accepted without " << name.toStdString();
        } catch (const RemoteServiceError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(name)) << e.what();
            EXPECT_FALSE(QString::fromUtf8(e.what()).contains(pki().clientContainerPassword()));
        }
    }
    {
        QStringList lines = complete;
        lines[2] = "remote.challenge=SHORT";
        gantrel::utility::Secrets secrets(write(lines));
        EXPECT_THROW(RemoteCustomerAuthenticator::Settings::fromSecrets(secrets), RemoteServiceError);
    }
    // A wrong container password: refused before anything is wired.
    auto wrong = settings();
    wrong.clientPassword = "not-the-password";
    EXPECT_THROW(RemoteCustomerAuthenticator::create(wrong, wiring(), timings()), RemoteServiceError);
    auto twoPinned = settings();
    twoPinned.trustedCertificatePem += readFile(pki().foreign().cert);
    EXPECT_THROW(RemoteCustomerAuthenticator::create(twoPinned, wiring(), timings()), RemoteServiceError);
    EXPECT_EQ(m_system->getCANIf(), m_bike->toolEnd());
    EXPECT_EQ(m_bootloader->getSerialDevice(), m_device);
}

TEST_F(RemoteCustomerAuthenticatorTest, UserAgentNamesTheRole)
{
    using gantrel::core::auth::AuthRoles;
    EXPECT_EQ(RemoteCustomerAuthenticator::userAgent(AuthRoles::VELKO_SERVICE, "1.2"), "SERVICE-gantrel/1.2");
    EXPECT_EQ(RemoteCustomerAuthenticator::userAgent(AuthRoles::VELKO_SUPERUSER, "1.2"), "SUPERUSER-gantrel/1.2");
    EXPECT_EQ(RemoteCustomerAuthenticator::userAgent(AuthRoles::BASIC, "1.2"), "BASIC-gantrel/1.2");
}

// Services the client must not talk to: it stays LOGGING_IN and the service hears no call.
class RemoteServiceRefusalTest : public RemoteSessionFixture, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        switch (GetParam()) {
        case 0:
            setUpWith({pki().wrongHost().cert, pki().wrongHost().key, false, {}, {}});
            break; // pinned, wrong name
        case 1:
            setUpWith({pki().foreign().cert, pki().foreign().key, false, {}, {}});
            break; // not the pinned one
        default:
            setUpWith({{}, {}, true, {}, {}});
            break; // TLS 1.2 at most
        }
    }
};

TEST_P(RemoteServiceRefusalTest, TheClientRefusesTheService)
{
    auto s = settings();
    if (GetParam() == 0)
        s.trustedCertificatePem = readFile(pki().wrongHost().cert);
    makeClient(s);
    start();
    // Three failed registrations, each reported.
    ASSERT_TRUE(eventually([&] {
        int failures = 0;
        for (const QString& line : m_console->lines())
            failures += line.contains(QStringLiteral("RemoteCustomerAuthenticator: ")) ? 1 : 0;
        return failures >= 3;
    })) << m_console->lines().join('\n').toStdString();
    EXPECT_EQ(m_client->getState(), ClientState::LOGGING_IN);
    EXPECT_TRUE(m_peer->takeAll(QStringLiteral("call")).empty());
}

INSTANTIATE_TEST_SUITE_P(WrongHostForeignCertificateTls12, RemoteServiceRefusalTest, ::testing::Values(0, 1, 2));

// The session socket checks the service's certificate on its own: registration succeeds (the
// API shows a certificate of the pinned issuer for the host), and the socket's peer shows one of
// the cases below. A refused socket sends no hand-shake line; the client tries again each cycle.
namespace {

struct SocketCertificateCase
{
    const char* name;
    gantrel::test::net::TestPki::KeyPair (gantrel::test::net::TestPki::*certificate)() const;
    bool taken;
};

void PrintTo(const SocketCertificateCase& c, std::ostream* os)
{
    *os << c.name;
}

const SocketCertificateCase socketCertificateCases[] = {
    {"PinnedIssuerForTheHost", &gantrel::test::net::TestPki::server, true},
    {"PinnedIssuerForAnotherHost", &gantrel::test::net::TestPki::otherHost, false},
    {"AnotherIssuerForTheHost", &gantrel::test::net::TestPki::secondServer, false},
    {"SelfSignedForTheHost", &gantrel::test::net::TestPki::selfSigned, false},
};

class RemoteSessionSocketTrustTest : public RemoteSessionFixture,
                                     public ::testing::WithParamInterface<SocketCertificateCase>
{
protected:
    void SetUp() override
    {
        const auto socket = (pki().*GetParam().certificate)();
        setUpWith({pki().server().cert, pki().server().key, false, socket.cert, socket.key});
    }
};

} // namespace

TEST_P(RemoteSessionSocketTrustTest, TheSessionSocketTakesOnlyTheServiceCertificate)
{
    auto s = settings();
    s.trustedCertificatePem = readFile(pki().rootCa()); // the one trusted certificate: the test root
    makeClient(s);
    start();
    ASSERT_TRUE(waitForState(ClientState::LOGGED_IN));
    m_peer->setSession(sessionJson("s1", "e1", m_client->getRegisteredUser()->id));
    ASSERT_TRUE(waitForState(ClientState::WAITING_CLIENT_APPROVAL));
    m_client->acceptRequest(*m_client->getSession());

    if (GetParam().taken) {
        ASSERT_TRUE(m_peer->waitFor(QStringLiteral("hello")));
        EXPECT_TRUE(waitForState(ClientState::IN_SESSION_SOCKET));
        EXPECT_TRUE(m_client->parasiteCAN()->isRelayActive());
        EXPECT_TRUE(m_peer->takeAll(QStringLiteral("refused")).empty());
        return;
    }
    // Three attempts reach the service's socket (its hand-shake fails, or the client closes the
    // socket right after it), none sends the hand-shake line.
    std::size_t attempts = 0;
    std::size_t lines = 0;
    ASSERT_TRUE(eventually([&] {
        attempts += m_peer->takeAll(QStringLiteral("refused")).size()
                    + m_peer->takeAll(QStringLiteral("connected")).size();
        lines += m_peer->takeAll(QStringLiteral("hello")).size();
        return attempts >= 3 || lines > 0;
    }));
    lines += m_peer->takeAll(QStringLiteral("hello")).size();
    EXPECT_EQ(lines, 0u);
    EXPECT_EQ(m_client->getState(), ClientState::IN_SESSION);
    EXPECT_FALSE(m_client->parasiteCAN()->isRelayActive());
    EXPECT_FALSE(m_client->parasiteSerialDevice()->isRelayActive());
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoteSessionSocketTrustTest, ::testing::ValuesIn(socketCertificateCases),
                         [](const ::testing::TestParamInfo<SocketCertificateCase>& info) {
                             return std::string(info.param.name);
                         });
