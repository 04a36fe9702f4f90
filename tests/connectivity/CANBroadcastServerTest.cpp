#include "connectivity/tcp/CANBroadcastServer.h"
#include "support/connectivity/RecordingListener.h"
#include "support/utility/CapturingConsole.h"

#include "support/utility/CapturingConsole.h"
#include "support/utility/Eventually.h"
#include "support/utility/IsolatedRerun.h"
#include "utility/OutputConsole.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <atomic>
#include <cerrno>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using gantrel::connectivity::CANMessage;
using gantrel::connectivity::CanConfig;
using gantrel::connectivity::tcp::CANBroadcastServer;
using gantrel::test::RecordingListener;
using namespace std::chrono_literals;

namespace {

std::vector<std::uint8_t> dataOf(const CANMessage& m)
{
    return {m.getData().begin(), m.getData().end()};
}

TEST(CANBroadcastServerTest, DecodesLines)
{
    struct Case
    {
        const char* line;
        std::int32_t id;
        bool extended;
        std::vector<std::uint8_t> data;
    };
    for (const Case& c :
         {Case{"0x123 2 0102", 0x123, false, {1, 2}}, Case{"123 2 0102", 0x123, false, {1, 2}},
          Case{"0x123 2 010203", 0x123, false, {1, 2}}, Case{"0x123 8 0102", 0x123, false, {1, 2}},
          Case{"0x123 2 01 02", 0x123, false, {1}}, Case{"  0x123   2   0a0B  ", 0x123, false, {0x0A, 0x0B}},
          Case{"0x123 0", 0x123, false, {}}, Case{"0x123 0 ", 0x123, false, {}}, Case{"0x800 1 00", 0x800, true, {0}},
          Case{"0x7FF 1 00", 0x7FF, false, {0}}, Case{"0x20000000 1 00", 0x1FFFFFFF, true, {0}},
          Case{"0x232 3 01A0FF", 0x232, false, {1, 0xA0, 0xFF}}}) {
        const auto frame = CANBroadcastServer::decodeCanMessage(c.line);
        ASSERT_TRUE(frame.has_value()) << c.line;
        EXPECT_EQ(frame->getId(), c.id) << c.line;
        EXPECT_EQ(frame->isExtended(), c.extended) << c.line;
        EXPECT_EQ(dataOf(*frame), c.data) << c.line;
    }
    for (const char* silent : {"", "   ", "0x123", "0x123 2"})
        EXPECT_FALSE(CANBroadcastServer::decodeCanMessage(silent).has_value()) << silent;

    ::testing::internal::CaptureStdout();
    for (const char* bad : {"0xZZZ 1 00", "0x123 x 00", "0x123 -1 00", "0x123 1 0", "0x123 1 0G"})
        EXPECT_FALSE(CANBroadcastServer::decodeCanMessage(bad).has_value()) << bad;
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, ::testing::HasSubstr("Unable to parse: 0xZZZ 1 00 - For input string: \"ZZZ\"\n"));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5);
}

TEST(CANBroadcastServerTest, EncodesLines)
{
    EXPECT_EQ(CANBroadcastServer::encodeCanMessage(CANMessage(0x7, {0xAB})), "0x007 1 AB");
    EXPECT_EQ(CANBroadcastServer::encodeCanMessage(CANMessage(0x232, {0x01, 0xA0, 0xFF})), "0x232 3 01A0FF");
    EXPECT_EQ(CANBroadcastServer::encodeCanMessage(CANMessage(0x1FFFFFFF, {0x07})), "0x1FFFFFFF 1 07");
    EXPECT_EQ(CANBroadcastServer::encodeCanMessage(CANMessage(0x232, std::span<const std::uint8_t>())), "0x232 0 ");
    EXPECT_EQ(CANBroadcastServer::hexStringToByteArray("0x01 0xa0ff"), (std::vector<std::uint8_t>{0x01, 0xA0, 0xFF}));
}

// A simulator program's connection, used from the test thread with blocking waits.
class Client
{
public:
    explicit Client(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_connected = m_socket.waitForConnected(5000);
    }
    bool connected() const { return m_connected; }
    void send(const QByteArray& line)
    {
        m_socket.write(line);
        m_socket.waitForBytesWritten(1000);
    }
    // The next line, or "" when none came in time.
    QByteArray line(std::chrono::milliseconds timeout = 3s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!m_socket.canReadLine() && std::chrono::steady_clock::now() < deadline)
            m_socket.waitForReadyRead(20);
        return m_socket.canReadLine() ? m_socket.readLine().chopped(1) : QByteArray();
    }
    // Whether the server closed the connection within the time.
    bool closedByServer(std::chrono::milliseconds timeout = 5s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (m_socket.state() != QAbstractSocket::UnconnectedState && std::chrono::steady_clock::now() < deadline)
            m_socket.waitForDisconnected(20);
        return m_socket.state() == QAbstractSocket::UnconnectedState;
    }
    void close()
    {
        m_socket.disconnectFromHost();
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            m_socket.waitForDisconnected(1000);
    }

private:
    QTcpSocket m_socket;
    bool m_connected = false;
};

bool waitForClients(const CANBroadcastServer& server, std::size_t count)
{
    return gantrel::test::eventually([&] { return server.clientCount() == count; });
}

// The server with its dispatch made waitable: delivered() returns once every frame received so
// far has reached the listeners.
class WaitableServer : public CANBroadcastServer
{
public:
    using CANBroadcastServer::CANBroadcastServer;
    bool delivered() { return waitUntilDelivered(std::chrono::seconds(20)); }
};

struct CANBroadcastServerLive : ::testing::Test
{
    void SetUp() override
    {
        ::testing::internal::CaptureStdout(); // connect/disconnect lines
        ASSERT_NO_FATAL_FAILURE(makeServer(CANBroadcastServer::Timings{}));
    }
    // Replaces the server by one with these timings.
    void makeServer(CANBroadcastServer::Timings timings)
    {
        if (server) {
            server->removeAllListeners();
            server->stop();
        }
        server = std::make_unique<WaitableServer>(CanConfig::CLASSIC, 0, QHostAddress(QHostAddress::LocalHost), timings);
        ASSERT_TRUE(server->start());
        server->addMessageListener(&received);
        server->addOutgoingMessageListener(&sent);
    }
    void TearDown() override
    {
        server->removeAllListeners();
        server->stop();
        output = ::testing::internal::GetCapturedStdout();
        if (HasFailure()) // the failures were printed into the capture
            std::cout << output;
    }
    std::unique_ptr<WaitableServer> server;
    RecordingListener received, sent;
    std::string output;
};

TEST_F(CANBroadcastServerLive, ALineFromOneClientReachesTheOthersAndTheProgram)
{
    Client a(server->port()), b(server->port()), c(server->port());
    ASSERT_TRUE(a.connected() && b.connected() && c.connected());
    ASSERT_TRUE(waitForClients(*server, 3));

    a.send("0x123 2 0102\n");
    EXPECT_EQ(b.line(), "0x123 2 0102");
    EXPECT_EQ(c.line(), "0x123 2 0102");
    ASSERT_TRUE(received.waitForCount(1));
    EXPECT_EQ(received.frames()[0].getId(), 0x123);
    EXPECT_EQ(dataOf(received.frames()[0]), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(a.line(100ms), ""); // never back to the sender
    EXPECT_EQ(sent.count(), 0u);

    // A frame without data survives the hub.
    b.send("0x124 0\n");
    EXPECT_EQ(a.line(), "0x124 0");
    ASSERT_TRUE(received.waitForCount(2));
    EXPECT_EQ(received.frames()[1].getLength(), 0u);
}

TEST_F(CANBroadcastServerLive, WrittenFramesGoToEveryClientAndTheSentListeners)
{
    Client a(server->port()), b(server->port());
    ASSERT_TRUE(waitForClients(*server, 2));
    ASSERT_TRUE(server->writeImpl(CANMessage(0x7, {0xAB})));
    ASSERT_TRUE(server->writeImpl(CANMessage(0x123, std::span<const std::uint8_t>())));
    EXPECT_EQ(a.line(), "0x007 1 AB");
    EXPECT_EQ(a.line(), "0x123 0 ");
    EXPECT_EQ(b.line(), "0x007 1 AB");
    EXPECT_EQ(b.line(), "0x123 0 ");
    ASSERT_TRUE(sent.waitForCount(2));
    const auto frames = sent.frames(); // two dispatcher threads: either order
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                            [](const CANMessage& m) { return m.getId() == 0x123 && m.getLength() == 0; }));
    EXPECT_EQ(received.count(), 0u);
}

TEST_F(CANBroadcastServerLive, WithoutClientsWrittenFramesStillReachTheSentListeners)
{
    ASSERT_TRUE(server->writeImpl(CANMessage(0x55, {1})));
    ASSERT_TRUE(sent.waitForCount(1));
}

TEST_F(CANBroadcastServerLive, BadLinesAreDroppedAndTheClientStays)
{
    Client a(server->port()), b(server->port());
    ASSERT_TRUE(waitForClients(*server, 2));
    a.send("0xZZZ 1 00\n0x123 -1 00\n0x123 1 0\ngarbage\n");
    a.send(QByteArray(10000, 'x') + "\n"); // longer than a line may be
    a.send("0x200 1 07\n");
    ASSERT_TRUE(received.waitForCount(1));
    // The lines of a client are read in order and the good one came last: once its frame is
    // here, every line has been read, and what they gave has been delivered.
    ASSERT_TRUE(server->delivered());
    EXPECT_EQ(received.count(), 1u);
    EXPECT_EQ(received.frames()[0].getId(), 0x200);
    EXPECT_EQ(server->clientCount(), 2u);
    // Only the line that holds a frame is relayed.
    EXPECT_EQ(b.line(), "0x200 1 07");
    EXPECT_EQ(b.line(100ms), "");
}

TEST_F(CANBroadcastServerLive, AClientLeavingDoesNotDisturbTheOthers)
{
    Client a(server->port()), b(server->port()), c(server->port());
    ASSERT_TRUE(waitForClients(*server, 3));
    b.close();
    ASSERT_TRUE(waitForClients(*server, 2));
    a.send("0x321 1 09\n");
    EXPECT_EQ(c.line(), "0x321 1 09");
    ASSERT_TRUE(server->writeImpl(CANMessage(0x10, {1})));
    EXPECT_EQ(a.line(), "0x010 1 01");
    EXPECT_EQ(c.line(), "0x010 1 01");
}

TEST_F(CANBroadcastServerLive, ReInitialisingKeepsClientsAndChangesTheConfiguration)
{
    Client a(server->port()), b(server->port());
    ASSERT_TRUE(waitForClients(*server, 2));
    EXPECT_TRUE(server->supportsConfig(CanConfig::FD));
    EXPECT_TRUE(server->reInitialize(CanConfig::FD));
    EXPECT_EQ(server->getCurrentCanConfig(), CanConfig::FD);
    EXPECT_EQ(server->clientCount(), 2u);
    a.send("0x712 2 0102\n"); // short 0x712 on the Kovanta bus
    EXPECT_EQ(b.line(), "0x712 2 0102");
    ASSERT_TRUE(received.waitForCount(1));
    EXPECT_EQ(received.frames()[0].getId(), 0x232);
}

TEST_F(CANBroadcastServerLive, ListensOnLoopbackOnlyAndStopsCleanly)
{
    EXPECT_EQ(server->toString(), "TcpCANSim_" + std::to_string(server->port()));
    EXPECT_TRUE(server->isConnected());
    // The kernel's socket table shows the listening address: 127.0.0.1 (0100007F).
    QFile table(QStringLiteral("/proc/net/tcp"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QByteArray wanted = QByteArray("0100007F:")
                              + QByteArray::number(server->port(), 16).toUpper().rightJustified(4, '0');
    EXPECT_TRUE(table.readAll().contains(wanted));

    Client a(server->port());
    ASSERT_TRUE(waitForClients(*server, 1));
    EXPECT_TRUE(server->disconnect());
    EXPECT_FALSE(server->isConnected());
    EXPECT_FALSE(server->writeImpl(CANMessage(0x10, {1})));
    EXPECT_EQ(server->clientCount(), 0u);
    EXPECT_FALSE(server->start()); // a stopped server is not started again
}

TEST_F(CANBroadcastServerLive, AClientThatNeverReadsIsDroppedWithALine)
{
    // A plain socket with a small receive buffer that is never read.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server->port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_TRUE(waitForClients(*server, 1));

    ::testing::internal::CaptureStderr();
    const CANMessage frame(0x123, std::vector<std::uint8_t>(64, 0xAB)); // about 140 characters a line
    bool dropped = false;
    for (int i = 0; i < 200000 && !dropped; ++i) {
        ASSERT_TRUE(server->writeImpl(frame));
        dropped = server->clientCount() == 0;
    }
    dropped = dropped || waitForClients(*server, 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::close(fd);
    EXPECT_TRUE(dropped);
    EXPECT_THAT(err, ::testing::HasSubstr("does not read its lines; dropped"));
    EXPECT_TRUE(server->isConnected()); // the simulator itself goes on
}

// A plain blocking socket to the server; its receive buffer and the segments it takes made
// small when asked. Small segments keep the system's buffers on the hub's side small too, so
// that what such a client does not take yet waits at the hub.
int connectRaw(quint16 port, int receiveBuffer = 0, int segment = 0)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (segment > 0)
        ::setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// How a ReadingClient reads: pieces of at most `piece` bytes, `pause` after each (none: as fast
// as it can), through a receive buffer of `receiveBuffer` bytes (0: the system's own).
struct Pace
{
    std::size_t piece = 64 * 1024;
    std::chrono::milliseconds pause{0};
    int receiveBuffer = 0;
    int segment = 0; // largest TCP segment it takes (0: the system's own)
};

// A client that reads all along on a thread of its own and counts the lines it gets, those of
// them that hold no frame and those equal to `marker`. The test thread may send on it meanwhile.
class ReadingClient
{
public:
    explicit ReadingClient(quint16 port, Pace pace = {}, std::string marker = {})
        : m_fd(connectRaw(port, pace.receiveBuffer, pace.segment))
        , m_pace(pace)
        , m_marker(std::move(marker))
        , m_thread([this] { run(); })
    {
    }
    ~ReadingClient()
    {
        m_stopping.store(true);
        ::shutdown(m_fd, SHUT_RDWR);
        m_thread.join();
        ::close(m_fd);
    }
    bool connected() const { return m_fd >= 0; }
    bool send(std::string_view bytes) { return sendAll(m_fd, bytes); }
    std::size_t lines() const { return m_lines.load(); }
    std::size_t withoutFrame() const { return m_withoutFrame.load(); }
    std::size_t marked() const { return m_marked.load(); }
    bool closedByServer() const { return m_closed.load() && !m_stopping.load(); }

private:
    void run()
    {
        if (m_fd < 0)
            return;
        std::string pending;
        std::vector<char> buffer(m_pace.piece);
        while (true) {
            const ssize_t n = ::recv(m_fd, buffer.data(), buffer.size(), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            pending.append(buffer.data(), static_cast<std::size_t>(n));
            std::size_t start = 0;
            for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start)) {
                const std::string_view line = std::string_view(pending).substr(start, end - start);
                if (!CANBroadcastServer::decodeCanMessage(line))
                    m_withoutFrame.fetch_add(1);
                if (!m_marker.empty() && line == m_marker)
                    m_marked.fetch_add(1);
                m_lines.fetch_add(1);
                start = end + 1;
            }
            pending.erase(0, start);
            if (m_pace.pause.count() > 0)
                std::this_thread::sleep_for(m_pace.pause);
        }
        m_closed.store(true);
    }

    const int m_fd;
    const Pace m_pace;
    const std::string m_marker;
    std::atomic<std::size_t> m_lines{0};
    std::atomic<std::size_t> m_withoutFrame{0};
    std::atomic<std::size_t> m_marked{0};
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread; // last: runs on the members above
};

// About `size` bytes of lines: seven of eight hold a 64-byte frame, every eighth is random bytes
// that hold none (its first field starts with 'Z').
struct Burst
{
    std::string bytes;
    std::size_t frames = 0;
    std::size_t garbage = 0;

    explicit Burst(std::size_t size = 1u << 20)
    {
        std::mt19937 random(7575);
        const std::string frame =
            CANBroadcastServer::encodeCanMessage(CANMessage(0x1AB, std::vector<std::uint8_t>(64, 0x5A)));
        while (bytes.size() < size) {
            if ((frames + garbage) % 8 == 7) {
                bytes += 'Z';
                const std::size_t length = 20 + random() % 180;
                for (std::size_t i = 0; i < length; ++i) {
                    char c = static_cast<char>(random());
                    bytes += c == '\n' ? '?' : c;
                }
                ++garbage;
            } else {
                bytes += frame;
                ++frames;
            }
            bytes += '\n';
        }
    }
};

// Installs a capturing console for the test's length.
struct ConsoleCapture
{
    ConsoleCapture()
    {
        gantrel::utility::OutputConsole::resetForTesting();
        gantrel::utility::OutputConsole::init(console);
    }
    ~ConsoleCapture() { gantrel::utility::OutputConsole::resetForTesting(); }
    int count(const QString& part) const
    {
        const QStringList lines = console->lines();
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(part); }));
    }
    std::shared_ptr<gantrel::test::CapturingConsole> console = std::make_shared<gantrel::test::CapturingConsole>();
};

// One client bursts half a MiB at once; another reads it in small pieces with pauses, far more
// slowly than it comes and for many times the stall time, but never stopping. Its lines wait at
// the hub while the system takes them bit by bit, each time the reader has made a little room,
// which a full send buffer does not announce: the reader stays connected and gets every frame
// line of the burst and nothing else; the burst's unparsable lines give a handful of counted
// console lines, not one each.
TEST_F(CANBroadcastServerLive, ASlowSteadyReaderKeepsEveryLineOfABurst)
{
    ConsoleCapture capture;
    ASSERT_NO_FATAL_FAILURE(makeServer(CANBroadcastServer::Timings{.stallTimeout = 400ms, .reportPeriod = 1000ms}));
    server->removeAllListeners(); // only the relaying is looked at here
    ReadingClient reader(server->port(), Pace{.piece = 1024, .pause = 20ms, .receiveBuffer = 4096, .segment = 1024});
    ASSERT_TRUE(reader.connected());
    const int burster = connectRaw(server->port());
    ASSERT_GE(burster, 0);
    ASSERT_TRUE(waitForClients(*server, 2));

    const Burst burst(512 * 1024);
    EXPECT_TRUE(sendAll(burster, burst.bytes));
    EXPECT_TRUE(
        gantrel::test::eventually([&] { return reader.lines() >= burst.frames || reader.closedByServer(); }, 120s));
    EXPECT_EQ(reader.lines(), burst.frames);
    EXPECT_EQ(reader.withoutFrame(), 0u);
    EXPECT_FALSE(reader.closedByServer());
    EXPECT_EQ(server->clientCount(), 2u);
    EXPECT_EQ(capture.count("does not read its lines"), 0);
    EXPECT_LT(static_cast<std::size_t>(capture.count("Unable to parse")), burst.garbage / 20);
    ::close(burster);
}

// Two clients that never read while the program writes from two threads: they lag, yet a third
// client's frame reaches a fourth while both are still connected; they are dropped only later.
TEST_F(CANBroadcastServerLive, ClientsThatDoNotReadHoldNoOneElsesFramesBack)
{
    ConsoleCapture capture;
    ASSERT_NO_FATAL_FAILURE(makeServer(CANBroadcastServer::Timings{.stallTimeout = 3000ms, .reportPeriod = 1000ms}));
    server->removeAllListeners();
    const std::string marker = "0x5A5 1 A5";
    const int sleeperA = connectRaw(server->port(), 4096, 1024);
    const int sleeperB = connectRaw(server->port(), 4096, 1024);
    ASSERT_GE(sleeperA, 0);
    ASSERT_GE(sleeperB, 0);
    ReadingClient sender(server->port());
    ReadingClient watcher(server->port(), Pace{}, marker);
    ASSERT_TRUE(sender.connected() && watcher.connected());
    ASSERT_TRUE(waitForClients(*server, 4));

    // About 900 KiB of lines for every client: more than the system buffers hold for a client
    // that does not read, less than the backlog a client may have.
    const CANMessage frame(0x123, std::vector<std::uint8_t>(64, 0xAB));
    constexpr int kPerWriter = 3200;
    std::vector<std::thread> writers;
    for (int t = 0; t < 2; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < kPerWriter; ++i)
                server->writeImpl(frame);
        });
    for (auto& w : writers)
        w.join();
    // Once the watcher has every line, the hub has handed all of them to the sockets.
    ASSERT_TRUE(gantrel::test::eventually([&] { return watcher.lines() == 2u * kPerWriter; }));
    ASSERT_TRUE(sender.send(marker + "\n"));
    ASSERT_TRUE(gantrel::test::eventually([&] { return watcher.marked() == 1 || server->clientCount() < 4; }));
    EXPECT_EQ(watcher.marked(), 1u);
    EXPECT_EQ(server->clientCount(), 4u); // the frame came while the two still lagged
    // They did lag: they are dropped, and the two that read stay.
    EXPECT_TRUE(waitForClients(*server, 2));
    EXPECT_EQ(capture.count("does not read its lines; dropped"), 2);
    EXPECT_EQ(watcher.lines(), 2u * kPerWriter + 1);
    EXPECT_FALSE(watcher.closedByServer() || sender.closedByServer());
    ::close(sleeperA);
    ::close(sleeperB);
}

// A client that never reads, while another bursts: it lags, takes nothing for the stall time and
// is dropped with a console line; the burst then goes on.
TEST_F(CANBroadcastServerLive, AClientThatNeverReadsIsDroppedWhileAnotherBursts)
{
    ConsoleCapture capture;
    ASSERT_NO_FATAL_FAILURE(makeServer(CANBroadcastServer::Timings{.stallTimeout = 300ms, .reportPeriod = 1000ms}));
    server->removeAllListeners();
    const int sleeper = connectRaw(server->port(), 4096);
    ASSERT_GE(sleeper, 0);
    const int burster = connectRaw(server->port());
    ASSERT_GE(burster, 0);
    ASSERT_TRUE(waitForClients(*server, 2));

    const Burst burst;
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread sending([&] {
        for (int round = 0; round < 256 && !stop.load(); ++round) { // 256 MiB at most
            if (!sendAll(burster, burst.bytes))
                return;
            rounds.fetch_add(1);
        }
    });
    EXPECT_TRUE(waitForClients(*server, 1));
    // The burst goes on past the drop.
    const int atDrop = rounds.load();
    EXPECT_TRUE(gantrel::test::eventually([&] { return rounds.load() > atDrop + 1; }));
    stop.store(true);
    ::shutdown(burster, SHUT_RDWR);
    sending.join();
    EXPECT_EQ(capture.count("does not read its lines; dropped"), 1);
    ::close(burster);
    ::close(sleeper);
}

// Beyond kMaxClients a connection gets a line that says why and is closed; the others stay, and
// once one leaves there is room again.
TEST_F(CANBroadcastServerLive, OneConnectionTooManyIsToldWhyAndClosed)
{
    ConsoleCapture capture;
    std::vector<std::unique_ptr<Client>> clients;
    for (std::size_t i = 0; i < CANBroadcastServer::kMaxClients; ++i) {
        clients.push_back(std::make_unique<Client>(server->port()));
        ASSERT_TRUE(clients.back()->connected());
    }
    ASSERT_TRUE(waitForClients(*server, CANBroadcastServer::kMaxClients));
    for (int attempt = 0; attempt < 2; ++attempt) {
        Client extra(server->port());
        EXPECT_EQ(extra.line(), "Refused: this simulator takes at most 32 clients");
        EXPECT_TRUE(extra.closedByServer());
    }
    EXPECT_EQ(server->clientCount(), CANBroadcastServer::kMaxClients);
    EXPECT_EQ(capture.count("clients are connected already"), 1); // once for the run of refusals

    clients.front()->close();
    ASSERT_TRUE(waitForClients(*server, CANBroadcastServer::kMaxClients - 1));
    Client again(server->port());
    ASSERT_TRUE(waitForClients(*server, CANBroadcastServer::kMaxClients));
    again.send("0x321 1 09\n");
    EXPECT_EQ(clients.back()->line(), "0x321 1 09");
}

// When every place is taken, a newcomer gets the place of the client idle longest once that
// one has sent and taken nothing for the idle limit; before all places are taken no one is
// closed for being idle.
TEST_F(CANBroadcastServerLive, ANewcomerTakesThePlaceOfTheLongestIdleClient)
{
    ConsoleCapture capture;
    constexpr auto kIdle = 1000ms;
    ASSERT_NO_FATAL_FAILURE(
        makeServer(CANBroadcastServer::Timings{.stallTimeout = 5000ms, .reportPeriod = 50ms, .idleLimit = kIdle}));
    std::vector<std::unique_ptr<Client>> clients;
    for (std::size_t i = 0; i + 1 < CANBroadcastServer::kMaxClients; ++i) {
        clients.push_back(std::make_unique<Client>(server->port()));
        ASSERT_TRUE(clients.back()->connected());
    }
    ASSERT_TRUE(waitForClients(*server, CANBroadcastServer::kMaxClients - 1));
    // Every one of them has been idle for the limit from here on.
    std::this_thread::sleep_until(std::chrono::steady_clock::now() + kIdle);
    // The first sends a line (one that is not relayed, so the others stay idle): the second is
    // now the one idle longest.
    clients.front()->send("garbage\n");
    ASSERT_TRUE(gantrel::test::eventually([&] { return capture.count("Unable to parse 1 lines") == 1; }));

    // A free place: taken, no one closed.
    clients.push_back(std::make_unique<Client>(server->port()));
    ASSERT_TRUE(waitForClients(*server, CANBroadcastServer::kMaxClients));
    // All taken: the second gives its place.
    Client newcomer(server->port());
    EXPECT_TRUE(clients[1]->closedByServer());
    ASSERT_TRUE(waitForClients(*server, CANBroadcastServer::kMaxClients));
    newcomer.send("0x321 1 09\n");
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (i == 1)
            continue;
        EXPECT_EQ(clients[i]->line(), "0x321 1 09") << "client " << i;
    }
    EXPECT_EQ(capture.count("closed to make room"), 1);
    EXPECT_EQ(capture.count("refused"), 0);
}

// Lines that hold no frame are neither relayed nor reported one by one: one console line counts
// them and shows the first.
TEST_F(CANBroadcastServerLive, UnparsableLinesGiveOneCountedConsoleLine)
{
    ConsoleCapture capture;
    ASSERT_NO_FATAL_FAILURE(makeServer(CANBroadcastServer::Timings{.stallTimeout = 5000ms, .reportPeriod = 200ms}));
    Client a(server->port()), b(server->port());
    ASSERT_TRUE(waitForClients(*server, 2));
    QByteArray burst;
    for (int i = 0; i < 250; ++i)
        burst += "0xZZZ 1 00\n0x123 -1 00\n0x123 1 0\ngarbage\n";
    burst += QByteArray(10000, 'x') + "\n"; // one line longer than a line may be
    burst += "0x200 1 07\n";
    a.send(burst);
    EXPECT_EQ(b.line(), "0x200 1 07");
    ASSERT_TRUE(gantrel::test::eventually([&] { return capture.count("Unable to parse") > 0; }));
    EXPECT_EQ(b.line(300ms), "");
    const QStringList lines = capture.console->lines();
    const auto report = std::find_if(lines.begin(), lines.end(),
                                     [](const QString& l) { return l.contains("Unable to parse"); });
    ASSERT_NE(report, lines.end());
    EXPECT_TRUE(report->contains(QStringLiteral("Unable to parse 1001 lines from 127.0.0.1:")));
    EXPECT_TRUE(report->endsWith(QStringLiteral("the first: 0xZZZ 1 00 - For input string: \"ZZZ\"")))
        << report->toStdString();
    EXPECT_EQ(capture.count("Unable to parse"), 1);
    EXPECT_EQ(server->clientCount(), 2u);
}

TEST(CANBroadcastServerTest, CreateFailsWhenThePortIsTaken)
{
    // In a network of its own the fixed port is this test's, whatever else runs on the machine.
    GANTREL_TAKE_OVER(gantrel::test::IsolatedRerun::run(gantrel::test::Isolation::OwnNetwork));
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, CANBroadcastServer::kDefaultPort))
        << holder.errorString().toStdString();
    ::testing::internal::CaptureStderr();
    auto server = CANBroadcastServer::create(CanConfig::CLASSIC);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(server, nullptr);
    EXPECT_THAT(err, ::testing::HasSubstr("Port 7575 is not available, trying next..."));

    // The reason, with address and port, is there for a caller to show.
    CANBroadcastServer second(CanConfig::CLASSIC, CANBroadcastServer::kDefaultPort);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(second.start());
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(second.setUpError().startsWith(QStringLiteral("CAN Broadcast Server cannot listen on 127.0.0.1:7575")))
        << second.setUpError().toStdString();
}

// Stopped while other threads write: the writers end, nothing is written to a closed (or
// reused) wake-up descriptor, and writes after the stop are refused.
TEST(CANBroadcastServerTest, StopWhileWritersRunIsSafe)
{
    ::testing::internal::CaptureStdout();
    for (int round = 0; round < 20; ++round) {
        CANBroadcastServer server(CanConfig::CLASSIC, 0);
        ASSERT_TRUE(server.start());
        std::atomic<int> started{0};
        std::vector<std::thread> writers;
        for (int t = 0; t < 3; ++t)
            writers.emplace_back([&] {
                started.fetch_add(1);
                for (int i = 0; i < 2000; ++i)
                    if (!server.writeImpl(CANMessage(0x100, {1, 2})))
                        return;
            });
        while (started.load() < 3)
            std::this_thread::yield();
        server.stop();
        for (auto& w : writers)
            w.join();
        EXPECT_FALSE(server.writeImpl(CANMessage(0x100, {1})));
    }
    ::testing::internal::GetCapturedStdout();
}

// A simulator program coming and going is a developer's matter: its lines are debug lines, muted
// and shown only on a console in debug mode, never on a technician's.
TEST(CANBroadcastServerTest, ClientsComingAndGoingAreDebugLines)
{
    for (const bool debug : {false, true}) {
        auto console = std::make_shared<gantrel::test::CapturingConsole>(debug);
        gantrel::utility::OutputConsole::resetForTesting();
        gantrel::utility::OutputConsole::init(console);
        {
            WaitableServer server(CanConfig::CLASSIC, 0);
            ASSERT_TRUE(server.start());
            {
                Client client(server.port());
                ASSERT_TRUE(client.connected());
                ASSERT_TRUE(waitForClients(server, 1));
                client.close();
                ASSERT_TRUE(waitForClients(server, 0));
            }
            server.stop();
        }
        gantrel::utility::OutputConsole::resetForTesting();
        // The server's own end ("Server stopped") is a notice and stays one.
        const QStringList lines = console->lines().filter(QStringLiteral("client"), Qt::CaseInsensitive);
        if (!debug) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
            EXPECT_TRUE(console->standardLines().filter(QStringLiteral("client"), Qt::CaseInsensitive).isEmpty());
            continue;
        }
        // printDebug's default hands a debug line to the message print: "M Debug>> ...".
        ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("M Debug>> New client connected: 127.0.0.1:")))
            << lines[0].toStdString();
        EXPECT_EQ(lines[1], QStringLiteral("M Debug>> Total clients: 1"));
        EXPECT_EQ(lines[2], QStringLiteral("M Debug>> Client removed. Total clients: 0"));
    }
}

} // namespace
