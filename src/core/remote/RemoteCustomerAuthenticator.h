#pragma once
// The remote-support client: one per process. It registers the customer's tool with the
// remote-support service (HTTPS, client certificate, one pinned server certificate, TLS 1.3),
// polls it for a session, lets the customer accept or decline, opens the session's TLS socket
// once accepted and, when the service has put the supporter on it, hands the bike's CAN bus
// and serial link (as its family gives them, RemoteBike) to the supporter through two relays,
// with chat and the family's remote operations.
//
// Threads: the about window calls start/accept/decline/sendMessage/destroy on the UI thread; the
// session loop is one task on the networking instance's pool; the session socket lives on the
// instance's event-loop thread, where its data are carried out; remote operations run on the
// pool one at a time; accept() comes from the relays' threads.
//
// The client's TLS material, the service's host and the registration challenge come from the
// deployment file (utility::Secrets); a missing or unusable item makes getInstance fail with a
// RemoteServiceError before anything is wired, and the secrets are never logged.
//
// This class wires the relays into the bike and runs the session loop; the service's API calls
// are RemoteRegistration's, the session socket is RemoteSessionSocket's, and the supporter's
// remote operations are the bike's family's.
#include "connectivity/CANInterfaceConsumer.h"
#include "connectivity/SerialDeviceConsumer.h"
#include "connectivity/remote/RelayOwner.h"
#include "core/auth/AuthRoles.h"
#include "core/remote/ChatMessage.h"
#include "core/remote/ClientState.h"
#include "core/remote/RefusalNotice.h"
#include "core/remote/RemoteBike.h"
#include "core/remote/RemoteOperations.h"
#include "core/remote/RemoteRegistration.h"
#include "core/remote/RemoteSessionSocket.h"
#include "core/remote/RemoteUser.h"
#include "core/remote/Session.h"

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace gantrel::utility {
class Secrets;
} // namespace gantrel::utility

namespace gantrel::connectivity {
class CANManager;
class DeviceManager;
namespace remote {
class ParasiteCAN;
class ParasiteSerialDevice;
} // namespace remote
} // namespace gantrel::connectivity

namespace gantrel::core::remote {

class RemoteCustomerAuthenticator : public connectivity::CANInterfaceConsumer,
                                    public connectivity::SerialDeviceConsumer,
                                    public connectivity::remote::RelayOwner,
                                    public std::enable_shared_from_this<RemoteCustomerAuthenticator>
{
public:
    using StateListener = std::function<void(ClientState)>;
    using ChatListener = std::function<void(const ChatMessage&)>;
    using Clock = std::function<std::int64_t()>; // milliseconds since the epoch

    // Deployment names (utility::Secrets).
    static inline const QString HOST_SETTING = QStringLiteral("remote.host");
    static inline const QString API_PORT_SETTING = QStringLiteral("remote.apiPort");
    static inline const QString SOCKET_PORT_SETTING = QStringLiteral("remote.socketPort");
    static inline const QString TRUSTED_CERTIFICATE_SETTING = QStringLiteral("remote.trustedCertificate");
    static inline const QString CHALLENGE_SECRET = QStringLiteral("remote.challenge");
    static inline const QString CLIENT_CERTIFICATE_SECRET = QStringLiteral("remote.clientCertificate");
    static inline const QString CLIENT_CERTIFICATE_PASSWORD_SECRET = QStringLiteral("remote.clientCertificatePassword");

    static constexpr quint16 DEFAULT_API_PORT = 8444;
    static constexpr quint16 DEFAULT_SOCKET_PORT = 8044;
    static constexpr qsizetype CHALLENGE_LENGTH = 12;
    // The bounds and codes of the parts (see there).
    static constexpr qint64 MAX_ANSWER_SIZE = RemoteRegistration::MAX_ANSWER_SIZE;

    struct Timings
    {
        std::chrono::milliseconds cycle{1000};          // pause before every cycle of the loop
        std::chrono::milliseconds requestWait{3000};    // registration and session poll
        std::chrono::milliseconds connectTimeout{3000}; // the session socket's connection attempt
        std::chrono::milliseconds socketWait{3000};     // waited for that attempt
        std::chrono::milliseconds writeWait{3000};      // a frame written on the socket
    };

    // Everything read from the deployment file, checked.
    struct Settings
    {
        QString host;
        quint16 apiPort = DEFAULT_API_PORT;
        quint16 socketPort = DEFAULT_SOCKET_PORT;
        QByteArray challenge;
        QByteArray clientContainer; // PKCS#12
        QByteArray clientPassword;
        QByteArray trustedCertificatePem;

        // RemoteServiceError naming the missing or unusable item (never its value).
        static Settings fromSecrets(const utility::Secrets& secrets);
    };

    // What the client is wired into, and who it says it is.
    struct Wiring
    {
        RemoteBike bike;
        connectivity::CANManager* canManager = nullptr;
        connectivity::DeviceManager* deviceManager = nullptr;
        auth::AuthRoles role = auth::AuthRoles::BASIC;
        QString version;
        Clock clock; // empty: the system clock
    };

    ~RemoteCustomerAuthenticator() override;

    // The process-wide client, built on the first call (and the first after destroy) from the
    // deployment file and the bike the main controller's families give. RemoteServiceError when
    // remote support cannot be set up; nothing is stored or wired then.
    static std::shared_ptr<RemoteCustomerAuthenticator> getInstance();
    // The application's end: the process-wide client, if one was built, is destroyed (its relays
    // give the real interface and device back, its loop stops) while the managers it is wired
    // to still exist; left to the program's static objects it would reach them after they went.
    static void endInstance();
    // Tests: replaces the process-wide client (nullptr: the next getInstance builds one).
    static void setInstanceForTesting(std::shared_ptr<RemoteCustomerAuthenticator> instance);
    // Builds a client: checks the TLS material first (RemoteServiceError), then wires the relays.
    static std::shared_ptr<RemoteCustomerAuthenticator> create(Settings settings, Wiring wiring, Timings timings);
    static std::shared_ptr<RemoteCustomerAuthenticator> create(Settings settings, Wiring wiring);

    // The user agent of the service calls: "SUPERUSER", "SERVICE" or the role's name, then
    // "-gantrel/" and the version.
    static QString userAgent(auth::AuthRoles role, const QString& version);

    // Ignored while running; otherwise forgets the registered user, keeps the listeners,
    // reports LOGGING_IN on the calling thread and starts the session loop.
    virtual void start(const QString& name, StateListener stateListener, ChatListener chatListener);
    virtual void acceptRequest(const Session& session);
    virtual void declineRequest(const Session& session);
    virtual void sendMessage(const QString& text);
    // Ends remote support: the loop stops after its cycle, the real interface and device go back
    // to the bike's root and its serial client, IDLE is reported, the instance is forgotten.
    virtual void destroy();

    virtual std::optional<Session> getSession() const;
    virtual std::optional<RemoteUser> getRegisteredUser() const;
    std::optional<RemoteUser> getRemoteUser() const { return getRegisteredUser(); }
    virtual bool isRunning() const;
    ClientState getState() const { return m_state.load(); }
    std::int64_t getServerTimeOffset() const { return m_socket->serverTimeOffset(); }

    // Consumers.
    void handleConnected(const std::shared_ptr<connectivity::CANif>& interface) override;
    void handleDisconnected(const std::shared_ptr<connectivity::CANif>& interface) override;
    void handleDiscovered(const std::shared_ptr<connectivity::SerialDevice>& device) override;
    void handleLost(const std::shared_ptr<connectivity::SerialDevice>& device) override;

    // Traffic for the peer (from the relays, in relay mode).
    bool accept(const connectivity::CANMessage& message) override;
    bool accept(std::span<const std::uint8_t> bytes) override;
    // Writes one frame on the session socket and waits for it; never from the socket's thread.
    bool writeToSocket(const QByteArray& frame);

    // On the socket's thread: the session socket's data, and one received body.
    void handleIncoming(std::span<const std::uint8_t> bytes);
    void parseFrame(std::span<const std::uint8_t> body);
    // On the socket's thread: takes a remote operation into the queue, or refuses it when
    // MAX_REMOTE_OPERATIONS are taken already.
    void queueRemoteOperation(const QByteArray& payload);
    // On the socket's thread: the supporter's CAN ids to listen to, up to the relay's bound; the
    // ids beyond it are refused with a chat answer to the supporter and, once for each run of
    // refusals, a console line for the technician, each at most once a second and counting the
    // ids refused since the last one (RefusalNotice).
    void listenForSupporter(std::span<const std::uint8_t> body);

    std::shared_ptr<connectivity::remote::ParasiteCAN> parasiteCAN() const { return m_parasiteCAN; }
    std::shared_ptr<connectivity::remote::ParasiteSerialDevice> parasiteSerialDevice() const
    {
        return m_parasiteSerial;
    }

protected:
    // A client that is wired into nothing and talks to nobody (test doubles of the about window).
    RemoteCustomerAuthenticator();

    void setState(ClientState state);

    // Kept for the doubles of the about window.
    mutable std::mutex m_mutex;
    std::optional<Session> m_session;
    std::optional<RemoteUser> m_registeredUser;
    StateListener m_stateListener;
    ChatListener m_chatListener;

private:
    RemoteCustomerAuthenticator(Settings settings, Wiring wiring, Timings timings,
                                std::shared_ptr<const helpers::http::TlsContext> webTrust,
                                QSslConfiguration socketOptions);
    void wire();

    void runLoop(const QString& name);
    void runCycle(const QString& name);
    bool pause(std::chrono::milliseconds duration); // false when stopped
    void registerClient(const QString& name);
    void checkSession();
    void dropRegistration(); // the service no longer knows the client
    void sendHandshake();
    void resetSession();
    void setRelayActive(bool active);
    bool isAcceptedSession(const Session& session) const;
    // On the socket's thread: tells the listen refusals that are due, and arms a timer for those
    // held back.
    void tellListenRefusals(std::optional<RefusalNotice::Told> told);

    const Settings m_settings;
    Wiring m_wiring;
    const Timings m_timings;
    const RemoteRegistration m_registration;
    const std::shared_ptr<RemoteSessionSocket> m_socket;
    std::unique_ptr<RemoteOperations> m_operations; // made by wire() (none: the bike has none)
    bool m_wired = false;
    std::atomic<bool> m_destroyed{false};

    std::shared_ptr<connectivity::remote::ParasiteCAN> m_parasiteCAN;
    std::shared_ptr<connectivity::remote::ParasiteSerialDevice> m_parasiteSerial;

    std::atomic<bool> m_running{false};
    std::atomic<ClientState> m_state{ClientState::IDLE};
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseCv;
    std::mutex m_loopMutex;                                // held by the session loop for its whole run
    std::optional<std::pair<QString, QString>> m_accepted; // session id and supporter id; under m_mutex
    bool m_registrationDropped = false;                    // in this cycle; loop thread only
    RefusalNotice m_listenRefusals;                        // socket's thread only
    bool m_listenRefusalTimer = false;                     // socket's thread only: its timer runs
};

} // namespace gantrel::core::remote
