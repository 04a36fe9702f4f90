// One CAN frame from the simulated Quorra bike to the remote-support service and back, through
// the program's remote-support client, next to the same frame's bytes through a bare TLS echo on
// the same machine, in one run.
//   project: a bike end writes 0x456; the client's CAN relay hands it to the session socket (TLS,
//     client certificate, the pinned service certificate); the Python test service, in echo
//     mode, sends the body back; the client parses it and writes it onto the bike's bus through
//     the relay, where the bike end's listener hears it.
//   floor: the same framed bytes written by a blocking QSslSocket (the same client certificate
//     and pinned certificate) to a QSslServer echo on its own thread (the service's certificate,
//     the same client CA), and read back.
//   service_echo: the same bare client against the Python service's session socket, so the
//     service's own share of the gap shows apart from the client's.
//   bus_echo: the simulated bike's own share: a frame from the same bike end to another end of
//     the loopback bus, which answers it under another id.
//   handover: the machine's price of the bus echo's three thread hand-overs alone: the
//     benchmark's thread wakes a thread, that one a second, the second the benchmark's thread,
//     each sleeping on a condition variable as the bus ends' dispatchers and listeners do, with
//     nothing else done on the way.
// The project path hands the frame over six times (the bike end's write to the relay's
// dispatcher, to the session socket's thread, to the service, back to that thread, to the bike
// end's dispatcher, to the listener), the floor twice (to the echo's thread and back).
// The five alternate frame by frame (project, handover, floor, service_echo, bus_echo), so load
// falls on each alike; a path's figure depends on how recently the processors it wakes ran, so
// the ring goes right after the project path, which, like the service and bus echoes, still
// follows the path it followed before the ring came in. A frame
// through the relay and through the bus echo goes before the timing, so every thread on those
// paths has started. Counters (medians per round
// trip): project_us, floor_us, service_echo_us, bus_echo_us, handover_us, ratio = project / floor,
// bus_echo_over_handover = bus_echo / handover (what the simulated bike adds to its hand-overs),
// without_extra_handovers_over_floor = (project - 4/3 handover) / floor (the ratio left if the four
// hand-overs the project path has beyond the floor's two cost nothing), and
// client_over_service = project / service_echo (what the program's side adds over a bare client
// against the same service), without_bus_over_floor = (project - bus_echo) / floor (the gap with
// the simulated bike's own hand-overs taken out), client_us = project - bus_echo - service_echo
// (the program's own share: the hand-over to the socket's thread and its work on the socket)
// and stand_ins_over_floor = (bus_echo + service_echo) / floor (what the two stand-ins alone put
// on the path, the least ratio the project path can show). Allocations per round trip (every
// thread, operator new) for each path: project_allocs, floor_allocs, service_echo_allocs,
// bus_echo_allocs, handover_allocs.
// bench-links: gantrel_core gantrel_test_support_core
#include "AllocationCounter.h"

#include "connectivity/CANManager.h"
#include "connectivity/CANMessageListener.h"
#include "connectivity/DeviceManager.h"
#include "connectivity/SerialDevice.h"
#include "connectivity/SerialDeviceObserver.h"
#include "connectivity/remote/ParasiteCAN.h"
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

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using gantrel::connectivity::CANMessage;
using gantrel::core::remote::ClientState;
using gantrel::core::remote::RemoteCustomerAuthenticator;
using gantrel::core::remote::Util;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::int32_t kRelayedId = 0x456;
constexpr std::int32_t kBusEchoId = 0x457;   // heard by the bus echo only
constexpr std::int32_t kBusAnswerId = 0x458; // its answer
constexpr int kRoundTripsPerIteration = 200;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const gantrel::test::net::TestPki& pki()
{
    static const gantrel::test::net::TestPki made;
    return made;
}

// Counts the frames of one id the bike end hears and lets the benchmark wait for the next.
class CountingListener : public gantrel::connectivity::CANMessageListener
{
public:
    void receiveCANMessage(const CANMessage&) override
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_count;
        }
        m_changed.notify_all();
    }
    std::uint64_t count() const
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }
    bool waitBeyond(std::uint64_t seen, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_count > seen; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_count = 0;
};

// On a bus end of its own: every frame heard goes back on the bus under another id.
class BusEcho : public gantrel::connectivity::CANMessageListener
{
public:
    BusEcho(std::shared_ptr<gantrel::connectivity::CANif> end, std::int32_t answerId)
        : m_end(std::move(end)), m_answerId(answerId)
    {
    }
    void receiveCANMessage(const CANMessage& message) override
    {
        m_end->writeImpl(CANMessage(m_answerId, message.getData(), message.getTimestamp()));
    }

private:
    std::shared_ptr<gantrel::connectivity::CANif> m_end;
    std::int32_t m_answerId;
};

QSslConfiguration clientConfiguration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(readFile(pki().client().cert)));
    config.setPrivateKey(QSslKey(readFile(pki().client().key), QSsl::Ec));
    config.setCaCertificates(QSslCertificate::fromData(readFile(pki().service().cert)));
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return config;
}

// A blocking TLS client on the calling thread: one frame written, its echo read back.
class BareClient
{
public:
    // `hello`: a line the peer wants before it echoes (the service's hand-shake), answered by
    // some bytes that are read and dropped.
    bool connect(quint16 port, const QByteArray& hello = {})
    {
        m_socket = std::make_unique<QSslSocket>();
        m_socket->setSslConfiguration(clientConfiguration());
        m_socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
        if (!m_socket->waitForEncrypted(10000))
            return false;
        if (hello.isEmpty())
            return true;
        m_socket->write(hello);
        return m_socket->waitForBytesWritten(10000) && m_socket->waitForReadyRead(10000)
               && !m_socket->readAll().isEmpty();
    }

    bool roundTrip(const QByteArray& frame)
    {
        if (m_socket->write(frame) != frame.size() || !m_socket->waitForBytesWritten(10000))
            return false;
        qint64 got = 0;
        while (got < frame.size()) {
            if (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(10000))
                return false;
            const qint64 n = m_socket->read(m_buffer.data(), static_cast<qint64>(m_buffer.size()));
            if (n < 0)
                return false;
            got += n;
        }
        return got == frame.size();
    }

private:
    std::unique_ptr<QSslSocket> m_socket;
    std::array<char, 4096> m_buffer{};
};

// A TLS echo on a thread of its own: the service's certificate, a client certificate of the
// test CA required, every byte written back.
class EchoServer
{
public:
    EchoServer()
    {
        m_thread.start();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            m_context,
            [this] {
                QSslConfiguration config = QSslConfiguration::defaultConfiguration();
                config.setLocalCertificate(QSslCertificate(readFile(pki().service().cert)));
                config.setPrivateKey(QSslKey(readFile(pki().service().key), QSsl::Ec));
                config.setCaCertificates(QSslCertificate::fromData(readFile(pki().rootCa())));
                config.setPeerVerifyMode(QSslSocket::VerifyPeer);
                auto* server = new QSslServer(m_context);
                server->setSslConfiguration(config);
                QObject::connect(server, &QTcpServer::pendingConnectionAvailable, server, [server] {
                    while (QTcpSocket* socket = server->nextPendingConnection()) {
                        QObject::connect(socket, &QIODevice::readyRead, socket,
                                         [socket] { socket->write(socket->readAll()); });
                        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
                    }
                });
                if (server->listen(QHostAddress::LocalHost, 0))
                    m_port = server->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    ~EchoServer()
    {
        QMetaObject::invokeMethod(
            m_context, [this] { delete m_context; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port() const { return m_port; }

private:
    QThread m_thread;
    QObject* m_context = nullptr;
    quint16 m_port = 0;
};

// Three threads that hand a token round: the benchmark's thread wakes the first, the first the
// second, the second the benchmark's thread again, each one sleeping on a condition variable of
// its own until its turn.
class HandOverRing
{
public:
    HandOverRing()
    {
        for (std::size_t i = 1; i < m_stations.size(); ++i)
            m_threads.emplace_back([this, i] { run(i); });
    }
    ~HandOverRing()
    {
        for (Station& station : m_stations) {
            {
                std::lock_guard lock(station.mutex);
                station.stop = true;
            }
            station.wake.notify_all();
        }
        for (std::thread& thread : m_threads)
            thread.join();
    }
    HandOverRing(const HandOverRing&) = delete;
    HandOverRing& operator=(const HandOverRing&) = delete;

    bool roundTrip(std::chrono::milliseconds limit = 10s)
    {
        Station& back = m_stations[0];
        std::uint64_t seen = 0;
        {
            std::lock_guard lock(back.mutex);
            seen = back.count;
        }
        pass(m_stations[1]);
        std::unique_lock lock(back.mutex);
        return back.wake.wait_for(lock, limit, [&] { return back.count > seen; });
    }

private:
    struct Station
    {
        std::mutex mutex;
        std::condition_variable wake;
        std::uint64_t count = 0;
        bool stop = false;
    };

    static void pass(Station& station)
    {
        {
            std::lock_guard lock(station.mutex);
            ++station.count;
        }
        station.wake.notify_one();
    }

    void run(std::size_t index)
    {
        Station& mine = m_stations[index];
        Station& next = m_stations[(index + 1) % m_stations.size()];
        std::uint64_t seen = 0;
        while (true) {
            {
                std::unique_lock lock(mine.mutex);
                mine.wake.wait(lock, [&] { return mine.count > seen || mine.stop; });
                if (mine.stop)
                    return;
                seen = mine.count;
            }
            pass(next);
        }
    }

    std::array<Station, 3> m_stations; // [0]: the benchmark's thread
    std::vector<std::thread> m_threads;
};

QJsonObject sessionJson(const QString& clientId)
{
    return QJsonObject{{"id", "s1"},
                       {"support", QJsonObject{{"id", "e1"}, {"name", "Eve"}}},
                       {"client", QJsonObject{{"id", clientId}, {"name", "Anna"}}},
                       {"created", 1700000000000.0},
                       {"clientAccepted", false},
                       {"redirected", false}};
}

// The program's side: a Quorra system on the simulated bike, the remote-support client in a
// session with the test service, the supporter listening to the relayed id, the service echoing.
class RelaySetup
{
public:
    RelaySetup()
    {
        if (!pki().ok()) {
            m_error = "openssl could not make the test certificates";
            return;
        }
        gantrel::utility::OutputConsole::resetForTesting();
        gantrel::utility::OutputConsole::init(m_console);
        if (!gantrel::test::quorra::TestKeyStore::install()) {
            m_error = "the test key store did not load";
            return;
        }
        gantrel::connectivity::DeviceManager::setInstance(std::make_unique<gantrel::connectivity::DeviceManager>(
            gantrel::connectivity::DeviceManager::Dependencies{}, false));
        m_manager = std::make_unique<gantrel::connectivity::CANManager>(gantrel::connectivity::CANManager::Dependencies{});
        m_bike = std::make_unique<gantrel::test::quorra::SimulatedQuorraBike>();
        m_system = std::make_shared<gantrel::quorra::QorSystem>(
            gantrel::quorra::QorSystem::Options{false, m_manager.get(), {}, {}});
        m_system->forceSetCANInterface(m_bike->toolEnd());
        // The display bootloader's link: the client needs one to wire its serial relay; nothing uses it.
        m_device = std::make_shared<gantrel::test::RecordingSerialDevice>();
        auto* bootloader = m_system->getDisplay()->getDfuBootloader();
        bootloader->setSerialDevice(m_device);

        gantrel::test::net::RemoteServicePeer::Options peer;
        peer.cert = pki().service().cert;
        peer.key = pki().service().key;
        peer.clientCa = pki().rootCa();
        m_peer = std::make_unique<gantrel::test::net::RemoteServicePeer>(peer);
        if (!m_peer->ok()) {
            m_error = "the test service did not start";
            return;
        }

        RemoteCustomerAuthenticator::Settings s;
        s.host = QStringLiteral("127.0.0.1");
        s.apiPort = m_peer->apiPort();
        s.socketPort = m_peer->socketPort();
        s.challenge = "ABCDEFGHIJKL";
        s.clientContainer = readFile(pki().clientContainer());
        s.clientPassword = pki().clientContainerPassword().toUtf8();
        s.trustedCertificatePem = readFile(pki().service().cert);
        RemoteCustomerAuthenticator::Wiring w;
        w.bike = gantrel::core::remote::QuorraRemoteBike::of(m_system);
        w.canManager = m_manager.get();
        w.deviceManager = &gantrel::connectivity::DeviceManager::getInstance();
        w.role = gantrel::core::auth::AuthRoles::VELKO_SERVICE;
        w.version = QStringLiteral("3.1.4");
        // The shipped timings: the session poll (a new HTTPS connection per cycle) runs beside
        // the round trips as it would in a session.
        m_client = RemoteCustomerAuthenticator::create(std::move(s), std::move(w));
        m_client->start(
            QStringLiteral("Anna"), [](ClientState) {}, [](const auto&) {});
        if (!waitForState(ClientState::LOGGED_IN)) {
            m_error = "the client did not log in";
            return;
        }
        m_peer->setSession(sessionJson(m_client->getRegisteredUser()->id));
        if (!waitForState(ClientState::WAITING_CLIENT_APPROVAL)) {
            m_error = "the session was not offered";
            return;
        }
        m_client->acceptRequest(*m_client->getSession());
        if (!m_peer->waitFor(QStringLiteral("hello")) || !waitForState(ClientState::IN_SESSION_SOCKET)) {
            m_error = "the session socket did not open";
            return;
        }
        // The supporter listens to the relayed id, then the service echoes.
        const std::array<std::uint8_t, 3> listen{static_cast<std::uint8_t>(Util::FRAME_TYPE::CAN_LISTEN),
                                                 kRelayedId & 0xFF, kRelayedId >> 8};
        std::array<std::uint8_t, 8> framed{};
        const std::size_t n = Util::frameInto(listen, framed);
        m_peer->send(QByteArray(reinterpret_cast<const char*>(framed.data()), static_cast<qsizetype>(n)));
        if (!gantrel::test::eventually([&] {
                return m_client->parasiteCAN()->isRelayActive()
                       && m_client->parasiteCAN()->listenedIds().contains(kRelayedId);
            })) {
            m_error = "the relay did not take the bus";
            return;
        }
        m_peer->set(QStringLiteral("echo"), true);
        m_bikeEnd = m_bike->newEnd();
        m_bikeEnd->addMessageListener(&m_heard, {kRelayedId});
        m_bikeEnd->addMessageListener(&m_busHeard, {kBusAnswerId});
        m_busEchoEnd = m_bike->newEnd();
        m_busEcho = std::make_unique<BusEcho>(m_busEchoEnd, kBusAnswerId);
        m_busEchoEnd->addMessageListener(m_busEcho.get(), {kBusEchoId});
        // The echo is on once a frame comes back; the bus echo answers once before the timing,
        // so that its ends' dispatcher threads have started.
        bool back = false;
        for (int attempt = 0; attempt < 50 && !back; ++attempt)
            back = roundTrip(200ms);
        if (!back)
            m_error = "no frame came back through the relay";
        else if (!busRoundTrip())
            m_error = "the bus echo did not answer";
    }

    ~RelaySetup()
    {
        if (m_busEchoEnd)
            m_busEchoEnd->removeMessageListener(m_busEcho.get());
        if (m_bikeEnd) {
            m_bikeEnd->removeMessageListener(&m_heard);
            m_bikeEnd->removeMessageListener(&m_busHeard);
        }
        if (m_client) {
            m_client->destroy();
            gantrel::test::eventually([&] { return !m_client->isRunning() && m_client.use_count() == 1; });
        }
        m_client.reset();
        m_peer.reset();
        m_system.reset();
        m_bikeEnd.reset();
        m_busEchoEnd.reset();
        m_bike.reset();
        m_manager.reset();
        gantrel::connectivity::DeviceManager::setInstance(nullptr);
        gantrel::utility::OutputConsole::resetForTesting();
    }

    const char* error() const { return m_error; }
    quint16 servicePort() const { return m_peer->socketPort(); }

    bool roundTrip(std::chrono::milliseconds limit = 10s)
    {
        const std::uint64_t seen = m_heard.count();
        ++m_sequence;
        const std::array<std::uint8_t, 8> data{0x01,
                                               0x02,
                                               0x03,
                                               0x04,
                                               0x05,
                                               0x06,
                                               static_cast<std::uint8_t>(m_sequence & 0x7F),
                                               static_cast<std::uint8_t>((m_sequence >> 7) & 0x7F)};
        m_bikeEnd->writeImpl(CANMessage(kRelayedId, data, m_sequence));
        return m_heard.waitBeyond(seen, limit);
    }

    // The simulated bike's own share: the frame to another end of the bus and back.
    bool busRoundTrip(std::chrono::milliseconds limit = 10s)
    {
        const std::uint64_t seen = m_busHeard.count();
        ++m_sequence;
        const std::array<std::uint8_t, 8> data{0x01,
                                               0x02,
                                               0x03,
                                               0x04,
                                               0x05,
                                               0x06,
                                               static_cast<std::uint8_t>(m_sequence & 0x7F),
                                               static_cast<std::uint8_t>((m_sequence >> 7) & 0x7F)};
        m_bikeEnd->writeImpl(CANMessage(kBusEchoId, data, m_sequence));
        return m_busHeard.waitBeyond(seen, limit);
    }

    // The bytes the client puts on the socket for such a frame.
    static QByteArray framedFrame()
    {
        const std::array<std::uint8_t, 8> data{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
        return Util::encodeCanMessage(CANMessage(kRelayedId, data, 1));
    }

private:
    bool waitForState(ClientState state)
    {
        return gantrel::test::eventually([&] { return m_client->getState() == state; }, 20s);
    }

    const char* m_error = nullptr;
    std::shared_ptr<gantrel::test::quorra::CapturingConsole> m_console =
        std::make_shared<gantrel::test::quorra::CapturingConsole>(false);
    std::unique_ptr<gantrel::connectivity::CANManager> m_manager;
    std::unique_ptr<gantrel::test::quorra::SimulatedQuorraBike> m_bike;
    std::shared_ptr<gantrel::quorra::QorSystem> m_system;
    std::shared_ptr<gantrel::test::RecordingSerialDevice> m_device;
    std::unique_ptr<gantrel::test::net::RemoteServicePeer> m_peer;
    std::shared_ptr<RemoteCustomerAuthenticator> m_client;
    std::shared_ptr<gantrel::test::LoopbackCANif> m_bikeEnd;
    CountingListener m_heard;
    CountingListener m_busHeard;
    std::shared_ptr<gantrel::test::LoopbackCANif> m_busEchoEnd;
    std::unique_ptr<BusEcho> m_busEcho;
    std::int64_t m_sequence = 0;
};

double median(std::vector<double>& samples)
{
    if (samples.empty())
        return 0;
    const auto mid = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), mid, samples.end());
    return *mid;
}

// Times one round trip and counts the allocations made meanwhile (by every thread).
template <class F>
bool timed(std::vector<double>& samples, std::uint64_t& allocations, F&& step)
{
    const std::uint64_t before = gantrel::bench::allocationCount();
    const auto start = Clock::now();
    const bool ok = step();
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    allocations += gantrel::bench::allocationCount() - before;
    return ok;
}

// Everything the run shares, built on first use and taken down in main while Qt still runs.
struct Rig
{
    RelaySetup relay;
    EchoServer echo;
    BareClient floorClient;
    BareClient serviceClient;
    HandOverRing ring;
    bool connected = !relay.error() && echo.port() != 0 && floorClient.connect(echo.port())
                     && serviceClient.connect(relay.servicePort(), "hello bench\n");
};
std::unique_ptr<Rig> g_rig;

void BM_RemoteRelayRoundTrip(benchmark::State& state)
{
    if (!g_rig)
        g_rig = std::make_unique<Rig>();
    RelaySetup& relay = g_rig->relay;
    if (relay.error()) {
        state.SkipWithError(relay.error());
        return;
    }
    if (!g_rig->connected) {
        state.SkipWithError("a bare TLS client did not connect");
        return;
    }
    BareClient& floorClient = g_rig->floorClient;
    BareClient& serviceClient = g_rig->serviceClient;
    HandOverRing& ring = g_rig->ring;
    const QByteArray frame = RelaySetup::framedFrame();
    const auto total = static_cast<std::size_t>(state.max_iterations) * kRoundTripsPerIteration;
    std::vector<double> projectSamples, floorSamples, serviceSamples, busSamples, handOverSamples;
    projectSamples.reserve(total);
    floorSamples.reserve(total);
    serviceSamples.reserve(total);
    busSamples.reserve(total);
    handOverSamples.reserve(total);
    std::uint64_t projectAllocs = 0, floorAllocs = 0, serviceAllocs = 0, busAllocs = 0, handOverAllocs = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRoundTripsPerIteration; ++i) {
            if (!timed(projectSamples, projectAllocs, [&] { return relay.roundTrip(); })) {
                state.SkipWithError("a frame did not come back through the relay");
                return;
            }
            if (!timed(handOverSamples, handOverAllocs, [&] { return ring.roundTrip(); })
                || !timed(floorSamples, floorAllocs, [&] { return floorClient.roundTrip(frame); })
                || !timed(serviceSamples, serviceAllocs, [&] { return serviceClient.roundTrip(frame); })
                || !timed(busSamples, busAllocs, [&] { return relay.busRoundTrip(); })) {
                state.SkipWithError("a bare echo did not come back");
                return;
            }
        }
    }
    const double projectUs = median(projectSamples);
    const double floorUs = median(floorSamples);
    const double serviceUs = median(serviceSamples);
    state.counters["project_us"] = projectUs;
    state.counters["floor_us"] = floorUs;
    state.counters["service_echo_us"] = serviceUs;
    const double busUs = median(busSamples);
    state.counters["bus_echo_us"] = busUs;
    const double handOverUs = median(handOverSamples);
    state.counters["handover_us"] = handOverUs;
    state.counters["bus_echo_over_handover"] = busUs / handOverUs;
    state.counters["without_extra_handovers_over_floor"] = (projectUs - handOverUs * 4.0 / 3.0) / floorUs;
    state.counters["without_bus_over_floor"] = (projectUs - busUs) / floorUs;
    state.counters["ratio"] = projectUs / floorUs;
    state.counters["client_over_service"] = projectUs / serviceUs;
    state.counters["client_us"] = projectUs - busUs - serviceUs;
    state.counters["stand_ins_over_floor"] = (busUs + serviceUs) / floorUs;
    const auto perRoundTrip = [&](std::uint64_t allocations) {
        return static_cast<double>(allocations) / static_cast<double>(projectSamples.size());
    };
    state.counters["project_allocs"] = perRoundTrip(projectAllocs);
    state.counters["floor_allocs"] = perRoundTrip(floorAllocs);
    state.counters["service_echo_allocs"] = perRoundTrip(serviceAllocs);
    state.counters["bus_echo_allocs"] = perRoundTrip(busAllocs);
    state.counters["handover_allocs"] = perRoundTrip(handOverAllocs);
}
BENCHMARK(BM_RemoteRelayRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    g_rig.reset();
    benchmark::Shutdown();
    return 0;
}
