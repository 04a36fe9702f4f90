#pragma once
// A CAN interface without hardware: a TCP hub that carries CAN frames as text lines
// ("0x232 3 01A0FF"), one per line. A line from a client goes to every other client and to the
// program's received-frame listeners; a frame the program writes goes to every client and to
// its sent-frame listeners. Listens on the loopback address unless the deployment setting
// "tcpSimulator.bindAddress" names another local address.
//
// The sockets live on the server's own network thread with its event loop; lines the program
// writes are queued to it without allocating per frame. Accepted sockets send without delay
// (TCP_NODELAY). Only lines that hold a frame are relayed; the others are counted and reported
// in one console line per client and report period.
//
// Fair to every client: each turn of the loop takes at most kInputPerTurn bytes from one client
// (and kLinesPerTurn of the program's lines), then lets every socket send before the backlogs
// are looked at. A client that reads slowly holds no one back: its lines wait in its own backlog
// while the others' input is read and relayed. A client lags while kLagBacklog bytes or more
// wait for it; one that lets the system take no byte for Timings::stallTimeout while it lags, or
// that has more than kMaxClientBacklog bytes unsent, does not read: it is dropped with a console
// line. At most kMaxClients are connected at once. When all places are taken, a newcomer gets
// the place of the client that has sent and taken nothing for the longest time, at least
// Timings::idleLimit; without such a client it gets a line saying why and is closed.
#include "connectivity/CANIFMultiConfig.h"

#include <QHostAddress>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gantrel::connectivity::tcp {

class CANBroadcastServer : public CANIFMultiConfig
{
public:
    static constexpr quint16 kDefaultPort = 7575;
    static inline const QString kBindAddressSetting = QStringLiteral("tcpSimulator.bindAddress");
    // Longest line encodeCanMessage makes ("0x" + 8 digits, blank, "64", blank, 128 digits).
    static constexpr std::size_t kMaxLineLength = 2 + 8 + 1 + 2 + 1 + 128;
    // Longest line accepted from a client; longer ones are dropped.
    static constexpr std::size_t kMaxClientLine = 8192;
    // Lines waiting for one client that does not read them, at most; past it the client is
    // dropped (with a console line) rather than let the queue grow without bound.
    static constexpr std::size_t kMaxClientBacklog = 1 << 20;
    // Unsent bytes from which a client lags (until it has sent half of them); a lagging client
    // must keep taking bytes.
    static constexpr std::size_t kLagBacklog = 256 * 1024;
    // A client's input taken in one turn of the loop, at most (whole lines; the last may pass it).
    static constexpr std::size_t kInputPerTurn = 64 * 1024;
    // The program's lines sent in one turn of the loop, at most.
    static constexpr std::size_t kLinesPerTurn = 256;
    // Input kept per client, at most; the rest waits in the system's buffers.
    static constexpr qint64 kReadBufferSize = 64 * 1024;
    // Clients connected at once, at most: one per simulated module of a bike and a few tools
    // (loggers, scripts) besides.
    static constexpr std::size_t kMaxClients = 32;

    struct Timings
    {
        std::chrono::milliseconds stallTimeout{5000}; // a lagging client that takes nothing this long is dropped
        std::chrono::milliseconds reportPeriod{1000}; // one client's unparsable lines: one console line per period
        // A client that sent and took nothing this long gives its place to a newcomer when all
        // places are taken.
        std::chrono::milliseconds idleLimit{std::chrono::minutes(10)};
    };

    // A running server on port 7575, or nullptr when the port cannot be bound.
    static std::shared_ptr<CANBroadcastServer> create(CanConfig config);

    // Port 0 picks a free port (see port()).
    CANBroadcastServer(CanConfig config, quint16 port, QHostAddress bindAddress = QHostAddress(QHostAddress::LocalHost));
    CANBroadcastServer(CanConfig config, quint16 port, QHostAddress bindAddress, Timings timings);
    ~CANBroadcastServer() override;

    // Listens and starts accepting; false (with a console line, and the reason in setUpError)
    // when the port cannot be bound. A stopped server is not started again.
    bool start();
    // Why the last start failed, naming the address and port; empty after a good start.
    QString setUpError() const;
    void stop();
    // The port listened on (the one chosen when 0 was given).
    quint16 port() const noexcept { return m_port.load(); }
    std::size_t clientCount() const noexcept { return m_clientCount.load(); }

    bool writeImpl(const CANMessage& message) override;
    bool disconnect() override;
    bool isConnected() const override { return m_running.load(); }
    CANInterfaceType getCanType() const override { return CANInterfaceType::TCP_SIMULATOR; }
    CanConfig getCurrentCanConfig() const override { return m_config.load(); }
    bool supportsConfig(CanConfig) const override { return true; }
    bool reInitialize(CanConfig config) override;
    // "TcpCANSim_" + port.
    std::string toString() const override;

    // "0x%03X <length> <%02X per byte>"; the data field is empty (the line ends in a blank)
    // for a frame without data.
    static std::string encodeCanMessage(const CANMessage& message);
    // The same into `out` (at least kMaxLineLength bytes); its length. Does not allocate.
    static std::size_t encodeCanMessage(const CANMessage& message, std::span<char> out) noexcept;
    // The frame of a line, or nothing: empty lines and lines with too few fields silently, lines
    // whose numbers do not parse with "Unable to parse: <line> - <reason>" as a console message.
    // "0x123 0" (no data field) is a frame without data. Does not allocate unless it reports.
    static std::optional<CANMessage> decodeCanMessage(std::string_view line);
    // The bytes that the text's hex digit pairs spell (whitespace and "0x" removed first);
    // nothing when a character is not a hex digit or a digit has no partner.
    static std::optional<std::vector<std::uint8_t>> hexStringToByteArray(std::string_view text);

private:
    class Network;
    friend class Network;

    const Timings m_timings;
    std::atomic<CanConfig> m_config;
    std::atomic<quint16> m_port;
    QHostAddress m_bindAddress;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopped{false};
    std::atomic<std::size_t> m_clientCount{0};
    std::unique_ptr<Network> m_network;
    mutable std::mutex m_errorMutex;
    QString m_setUpError;
};

} // namespace gantrel::connectivity::tcp
