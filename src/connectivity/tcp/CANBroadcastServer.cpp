#include "connectivity/tcp/CANBroadcastServer.h"

#include "connectivity/EventLoopThread.h"
#include "connectivity/GrowableRing.h"
#include "connectivity/Hex.h"

#include "utility/OutputConsole.h"
#include "utility/Secrets.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

namespace gantrel::connectivity::tcp {

namespace {

constexpr const char* kUpperHex = Hex::kUpperDigits;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

int hexValue(char c)
{
    return Hex::digitValue(c);
}

// A signed 32-bit number in the radix, digits only (a leading '-' allowed for decimal).
std::optional<std::int64_t> parseNumber(std::string_view text, int radix)
{
    bool negative = false;
    if (radix == 10 && !text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        const int digit = hexValue(c);
        if (digit < 0 || digit >= radix)
            return std::nullopt;
        value = value * radix + digit;
        if (value > 0x7FFFFFFF)
            return std::nullopt;
    }
    return negative ? -value : value;
}

// Fills `out` with the bytes of the hex text (whitespace and every "0x" removed); the count,
// or nothing for a bad character, an unpaired digit or more bytes than `out` holds.
std::optional<std::size_t> hexBytes(std::string_view text, std::span<std::uint8_t> out)
{
    std::size_t count = 0;
    int pending = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isBlank(c))
            continue;
        if (c == '0' && i + 1 < text.size() && text[i + 1] == 'x') {
            ++i;
            continue;
        }
        const int digit = hexValue(c);
        if (digit < 0)
            return std::nullopt;
        if (pending < 0) {
            pending = digit;
            continue;
        }
        if (count == out.size())
            return std::nullopt;
        out[count++] = static_cast<std::uint8_t>(pending << 4 | digit);
        pending = -1;
    }
    if (pending >= 0)
        return std::nullopt;
    return count;
}

void reportUnparsable(std::string_view line, const std::string& reason)
{
    utility::OutputConsole::message(QStringLiteral("Unable to parse: ")
                                    + QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()))
                                    + QStringLiteral(" - ") + QString::fromStdString(reason));
}

std::string forInput(std::string_view field)
{
    return "For input string: \"" + std::string(field) + "\"";
}

// The frame of a line, or nothing; why a number did not parse goes to `reason` (when given),
// which stays empty for lines that are merely not frames (empty, too few fields).
std::optional<CANMessage> decodeLine(std::string_view rawLine, std::string* reason)
{
    const std::string_view line = trimmed(rawLine);
    if (line.empty())
        return std::nullopt;
    std::array<std::string_view, 3> fields;
    std::size_t count = 0;
    for (std::size_t i = 0; i < line.size() && count < fields.size();) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        const std::size_t begin = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i > begin)
            fields[count++] = line.substr(begin, i - begin);
    }
    if (count < 2)
        return std::nullopt;

    const auto length = parseNumber(fields[1], 10);
    if (!length || *length < 0) {
        if (reason)
            *reason = length ? "negative length " + std::string(fields[1]) : forInput(fields[1]);
        return std::nullopt;
    }
    // Without a data field only a frame of no data is complete.
    if (count < 3 && *length != 0)
        return std::nullopt;

    std::string_view idText = fields[0];
    if (idText.substr(0, 2) == "0x")
        idText.remove_prefix(2);
    const auto id = parseNumber(idText, 16);
    if (!id) {
        if (reason)
            *reason = forInput(idText);
        return std::nullopt;
    }

    std::array<std::uint8_t, CANBroadcastServer::kMaxClientLine / 2> data{};
    std::size_t bytes = 0;
    if (count == 3) {
        const auto decoded = hexBytes(fields[2], data);
        if (!decoded) {
            if (reason)
                *reason = forInput(fields[2]);
            return std::nullopt;
        }
        bytes = *decoded;
    }
    const std::size_t used = std::min<std::size_t>(bytes, static_cast<std::size_t>(*length));
    if (used > CANMessage::kMaxDataLength) {
        if (reason)
            *reason = "more than " + std::to_string(CANMessage::kMaxDataLength) + " data bytes";
        return std::nullopt;
    }
    return CANMessage(static_cast<std::int32_t>(*id), std::span<const std::uint8_t>(data.data(), used));
}

} // namespace

// The network thread: listening socket, clients, and the queue of lines the program writes.
//
// An EventLoopThread: other threads reach it only through its wake-up and the line queue under
// the thread's queue mutex, and stopping it is a join. Everything below runs on that thread.
class CANBroadcastServer::Network
{
public:
    explicit Network(CANBroadcastServer& owner) : m_owner(owner), m_queue(256) {}

    ~Network() { shutDown(); }

    // Starts the thread and listens; the port listened on, or nothing (with the reason).
    std::optional<quint16> start(const QHostAddress& address, quint16 port, QString& error)
    {
        std::optional<quint16> bound;
        EventLoopThread::Hooks hooks;
        hooks.setUp = [this, &address, port, &error, &bound] {
            bound = listen(address, port, error);
            return bound.has_value();
        };
        hooks.woken = [this] { sendQueuedLines(); };
        hooks.tearDown = [this] { closeAll(); };
        if (m_thread.running()) {
            error = QStringLiteral("already started");
            return std::nullopt;
        }
        if (!m_thread.start("CANBroadcastServer", std::move(hooks))) {
            if (error.isEmpty())
                error = QStringLiteral("cannot start the network thread");
            return std::nullopt;
        }
        return bound;
    }

    // Ends the thread (which closes every client and the listening socket) and joins it. Safe
    // to call more than once and from several threads.
    void shutDown() { m_thread.stop(); }

    bool queueLine(std::span<const char> line)
    {
        return m_thread.withQueue([&] {
            Line& slot = m_queue.pushSlot();
            slot.length = std::min(line.size(), slot.text.size());
            std::copy_n(line.data(), slot.length, slot.text.data());
        });
    }

private:
    using Clock = std::chrono::steady_clock;

    struct Line
    {
        std::array<char, kMaxLineLength + 1> text{};
        std::size_t length = 0;
    };

    struct Client
    {
        std::uint64_t serial = 0;
        QTcpSocket* socket = nullptr;
        QString address;
        bool running = true;
        bool gone = false;            // left or dropped; taken out of the list by sweep()
        bool discarding = false;      // skipping the rest of an overlong line
        bool readQueued = false;      // a turn of its input is queued
        bool lagging = false;         // kLagBacklog bytes or more unsent (after a chance to send)
        std::uint64_t queued = 0;     // bytes handed to the socket so far
        std::uint64_t taken = 0;      // of them, the bytes the system has taken
        Clock::time_point lastTaken;  // while lagging: when the system last took bytes
        Clock::time_point lastActive; // when the client last sent or took a byte (or connected)
        std::size_t unparsable = 0;   // lines not relayed since the last report
        QString firstUnparsable;      // the first of them, with the reason
        Clock::time_point unparsableSince;
    };

    // Keeps clients in the list while a pass over it runs: a client that leaves meanwhile is
    // only marked and taken out when the outermost pass ends.
    class Pass
    {
    public:
        explicit Pass(Network& network) : m_network(network) { ++m_network.m_passes; }
        ~Pass()
        {
            if (--m_network.m_passes == 0)
                m_network.sweep();
        }
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

    private:
        Network& m_network;
    };

    // On the thread, its event loop running: listens and connects the server's notice.
    std::optional<quint16> listen(const QHostAddress& address, quint16 port, QString& error)
    {
        auto server = std::make_unique<QTcpServer>();
        if (!server->listen(address, port)) {
            error = server->errorString();
            return std::nullopt;
        }
        server->setMaxPendingConnections(50);
        QTcpServer* raw = server.get();
        QObject::connect(raw, &QTcpServer::newConnection, raw, [this, raw] { accept(*raw); });
        m_housekeeping = std::make_unique<QTimer>();
        const auto shortest = std::min(m_owner.m_timings.stallTimeout, m_owner.m_timings.reportPeriod);
        m_housekeeping->setInterval(std::max<std::chrono::milliseconds>(shortest / 4, std::chrono::milliseconds(1)));
        QObject::connect(m_housekeeping.get(), &QTimer::timeout, m_housekeeping.get(), [this] { houseKeep(); });
        m_server = std::move(server);
        return m_server->serverPort();
    }

    void accept(QTcpServer& server)
    {
        Pass pass(*this);
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            const QString address = socket->peerAddress().toString() + QLatin1Char(':')
                                    + QString::number(socket->peerPort());
            if (liveClients() >= kMaxClients && !closeLongestIdle(address)) {
                refuse(socket, address);
                continue;
            }
            auto client = std::make_unique<Client>();
            client->serial = ++m_lastSerial;
            client->socket = socket;
            client->address = address;
            client->lastActive = Clock::now();
            // Lines are small and often answer a request: no delayed-ACK stall behind Nagle.
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            // What is not taken yet stays in the system's buffers, which hold the sender back.
            socket->setReadBufferSize(kReadBufferSize);
            utility::OutputConsole::debug(QStringLiteral("New client connected: ") + client->address);
            utility::OutputConsole::debug(QStringLiteral("Total clients: %1").arg(liveClients() + 1));
            Client* raw = client.get();
            m_clients.push_back(std::move(client));
            m_owner.m_clientCount.store(liveClients());
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, raw] { readLines(*raw); });
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, raw] { noteTaken(*raw, Clock::now()); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, raw] { leave(*raw); });
            QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [raw](QAbstractSocket::SocketError e) {
                if (e != QAbstractSocket::RemoteHostClosedError)
                    utility::OutputConsole::message(QStringLiteral("Client disconnected: ") + raw->address);
            });
            if (socket->bytesAvailable() > 0)
                readLines(*raw);
        }
    }

    std::size_t liveClients() const
    {
        return static_cast<std::size_t>(
            std::count_if(m_clients.begin(), m_clients.end(), [](const auto& c) { return !c->gone; }));
    }

    // Every place is taken: the client that has sent and taken nothing for the longest time, at
    // least idleLimit, makes room for the newcomer. False when none has been idle that long.
    bool closeLongestIdle(const QString& newcomer)
    {
        const auto now = Clock::now();
        Client* idlest = nullptr;
        for (const auto& client : m_clients)
            if (!client->gone && now - client->lastActive >= m_owner.m_timings.idleLimit
                && (!idlest || client->lastActive < idlest->lastActive))
                idlest = client.get();
        if (!idlest)
            return false;
        const auto idleFor = std::chrono::duration_cast<std::chrono::seconds>(now - idlest->lastActive);
        utility::OutputConsole::error(QStringLiteral("Client %1 sent and took nothing for %2 s; closed to make room for %3")
                                          .arg(idlest->address)
                                          .arg(idleFor.count())
                                          .arg(newcomer));
        closeClient(*idlest);
        return true;
    }

    // One connection too many: told why, then closed once the line is out.
    void refuse(QTcpSocket* socket, const QString& address)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        socket->write(QByteArray("Refused: this simulator takes at most ") + QByteArray::number(kMaxClients)
                      + " clients\n");
        socket->disconnectFromHost();
        // Once for each run of refusals: a program that keeps connecting cannot flood the console.
        if (!m_refusalTold)
            utility::OutputConsole::error(
                QStringLiteral("Client %1 refused: %2 clients are connected already").arg(address).arg(kMaxClients));
        m_refusalTold = true;
    }

    // One turn of the client's input: at most kInputPerTurn bytes, then every socket may send;
    // what is left is read in a later turn. A client that lags holds no one's input back: what
    // it does not take waits in its own backlog.
    //
    // Not re-entered: the relayed lines only go into the other sockets' buffers here, and the
    // sockets send them in afterTurn, once this client's lines have been read; neither writing
    // nor flushing a socket reads one or runs the event loop.
    void readLines(Client& client)
    {
        client.readQueued = false;
        if (!client.running || client.gone || !m_owner.m_running.load())
            return;
        Pass pass(*this);
        char buffer[kMaxClientLine + 1];
        std::size_t taken = 0;
        while (taken < kInputPerTurn && client.running && !client.gone) {
            if (!client.socket->canReadLine()) {
                if (client.socket->bytesAvailable() < static_cast<qint64>(kMaxClientLine))
                    break;
                // A "line" of 8 KiB without an end: drop it and the rest of it.
                const qint64 n = client.socket->read(buffer, sizeof buffer);
                if (n <= 0)
                    break;
                taken += static_cast<std::size_t>(n);
                if (!client.discarding)
                    noteOverlong(client, std::string_view(buffer, static_cast<std::size_t>(n)));
                client.discarding = true;
                continue;
            }
            const qint64 n = client.socket->readLine(buffer, sizeof buffer);
            if (n <= 0)
                break;
            taken += static_cast<std::size_t>(n);
            const bool complete = buffer[n - 1] == '\n';
            if (client.discarding) {
                client.discarding = !complete;
                continue;
            }
            if (!complete) {
                noteOverlong(client, std::string_view(buffer, static_cast<std::size_t>(n)));
                client.discarding = true;
                continue;
            }
            relay(trimmed(std::string_view(buffer, static_cast<std::size_t>(n))), client);
        }
        if (taken > 0)
            client.lastActive = Clock::now();
        afterTurn();
        if (client.running && !client.gone)
            takeInputAgain(*client.socket);
        if (client.running && !client.gone
            && (client.socket->canReadLine() || client.socket->bytesAvailable() >= static_cast<qint64>(kMaxClientLine)))
            queueRead(client);
    }

    // A socket whose read buffer was full stops taking input from the system and does not start
    // again when the buffer is read outside its own readyRead; setting the buffer's size makes it
    // take input again when there is room.
    static void takeInputAgain(QTcpSocket& socket)
    {
        socket.setReadBufferSize(kReadBufferSize + 1);
        socket.setReadBufferSize(kReadBufferSize);
    }

    // A line of a client: relayed to the others and delivered when it holds a frame, else
    // counted for the client's next report.
    void relay(std::string_view line, Client& sender)
    {
        if (line.empty())
            return;
        const auto frame = decodeLine(line, nullptr);
        if (!frame) {
            std::string reason;
            if (sender.unparsable == 0) {
                decodeLine(line, &reason);
                if (reason.empty())
                    reason = "too few fields";
            }
            noteUnparsable(sender, line, QString::fromStdString(reason));
            return;
        }
        for (const auto& client : m_clients)
            if (client.get() != &sender)
                send(*client, line);
        m_owner.dispatch(*frame);
    }

    void noteOverlong(Client& client, std::string_view start)
    {
        noteUnparsable(client, start, QStringLiteral("longer than %1 characters").arg(kMaxClientLine));
    }

    void noteUnparsable(Client& client, std::string_view line, const QString& reason)
    {
        if (client.unparsable++ > 0)
            return;
        static constexpr std::size_t kShown = 100;
        const std::string_view shown = line.substr(0, kShown);
        client.firstUnparsable = QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()))
                                 + (line.size() > kShown ? QStringLiteral("...") : QString()) + QStringLiteral(" - ")
                                 + reason;
        client.unparsableSince = Clock::now();
        startHousekeeping();
    }

    void reportUnparsable(Client& client)
    {
        if (client.unparsable == 0)
            return;
        utility::OutputConsole::message(QStringLiteral("Unable to parse %1 lines from %2 (not relayed); the first: %3")
                                            .arg(client.unparsable)
                                            .arg(client.address, client.firstUnparsable));
        client.unparsable = 0;
        client.firstUnparsable.clear();
    }

    void send(Client& client, std::string_view line)
    {
        if (!client.running || client.gone || client.socket->state() != QAbstractSocket::ConnectedState)
            return;
        for (const std::string_view part : {line, std::string_view("\n", 1)}) {
            if (client.socket->write(part.data(), static_cast<qint64>(part.size())) < 0) {
                client.running = false;
                return;
            }
            client.queued += part.size();
        }
    }

    // After a turn: every socket sends what its system buffer takes now; then the backlogs count.
    void afterTurn()
    {
        Pass pass(*this);
        const auto now = Clock::now();
        for (const auto& client : m_clients) {
            if (client->gone || client->socket->bytesToWrite() == 0)
                continue;
            client->socket->flush();
            if (client->gone) // the flush found the connection broken
                continue;
            noteTaken(*client, now);
            const qint64 unsent = client->socket->bytesToWrite();
            if (unsent > static_cast<qint64>(kMaxClientBacklog)) {
                drop(*client);
            } else if (!client->lagging && unsent >= static_cast<qint64>(kLagBacklog)) {
                client->lagging = true;
                client->lastTaken = now;
                startHousekeeping();
            }
        }
    }

    // Counts what the system has taken of the client's lines so far: a client whose backlog
    // shrank took bytes, however few, and a lagging one that has sent half its backlog lags no
    // more.
    void noteTaken(Client& client, Clock::time_point now)
    {
        const qint64 unsent = client.socket->bytesToWrite();
        const std::uint64_t taken = client.queued - static_cast<std::uint64_t>(unsent);
        if (taken > client.taken) {
            client.taken = taken;
            client.lastTaken = now;
            client.lastActive = now;
        }
        if (client.lagging && unsent < static_cast<qint64>(kLagBacklog / 2))
            client.lagging = false;
    }

    // A later turn of the client's input, after the loop has handled what else is due.
    void queueRead(Client& client)
    {
        if (client.readQueued)
            return;
        client.readQueued = true;
        const std::uint64_t serial = client.serial;
        QMetaObject::invokeMethod(
            m_server.get(),
            [this, serial] {
                if (Client* c = find(serial))
                    readLines(*c);
            },
            Qt::QueuedConnection);
    }

    Client* find(std::uint64_t serial) const
    {
        for (const auto& client : m_clients)
            if (client->serial == serial && !client->gone)
                return client.get();
        return nullptr;
    }

    void startHousekeeping()
    {
        if (!m_housekeeping->isActive())
            m_housekeeping->start();
    }

    // Drops the lagging clients that took nothing for stallTimeout, and reports the unparsable
    // lines of each client once per reportPeriod. A lagging socket is offered its backlog on
    // every round: the system takes what room a slow reader has made, which it does not always
    // announce (a full send buffer signals room only once much of it is free).
    void houseKeep()
    {
        Pass pass(*this);
        const auto now = Clock::now();
        bool pending = false;
        for (const auto& client : m_clients) {
            if (client->gone)
                continue;
            if (client->lagging) {
                client->socket->flush();
                if (client->gone)
                    continue;
                noteTaken(*client, now);
            }
            if (client->lagging && now - client->lastTaken >= m_owner.m_timings.stallTimeout)
                drop(*client);
            if (client->unparsable > 0 && now - client->unparsableSince >= m_owner.m_timings.reportPeriod)
                reportUnparsable(*client);
            pending = pending || (!client->gone && (client->lagging || client->unparsable > 0));
        }
        if (!pending)
            m_housekeeping->stop();
    }

    // A client that does not read what it is sent.
    void drop(Client& client)
    {
        utility::OutputConsole::error(QStringLiteral("Client %1 does not read its lines; dropped with %2 bytes unsent")
                                          .arg(client.address)
                                          .arg(client.socket->bytesToWrite()));
        closeClient(client);
    }

    // Ends a client the server gives up on.
    void closeClient(Client& client)
    {
        reportUnparsable(client);
        client.running = false;
        client.gone = true;
        client.lagging = false;
        QObject::disconnect(client.socket, nullptr, nullptr, nullptr);
        client.socket->abort();
        client.socket->deleteLater(); // kept until the loop runs again: nothing uses a gone client's socket
    }

    // The client closed its connection (or it broke).
    void leave(Client& client)
    {
        if (client.gone)
            return;
        Pass pass(*this);
        reportUnparsable(client);
        client.running = false;
        client.gone = true;
        client.lagging = false;
        QObject::disconnect(client.socket, nullptr, nullptr, nullptr);
        client.socket->deleteLater();
        m_leftSinceSweep = true;
    }

    // Takes the clients that went out of the list (outside any pass over it).
    void sweep()
    {
        const std::size_t before = m_clients.size();
        std::erase_if(m_clients, [](const auto& c) { return c->gone; });
        if (m_clients.size() == before)
            return;
        m_owner.m_clientCount.store(m_clients.size());
        m_refusalTold = false; // room again: the next refusal is told too
        if (m_leftSinceSweep)
            utility::OutputConsole::debug(QStringLiteral("Client removed. Total clients: %1").arg(m_clients.size()));
        m_leftSinceSweep = false;
    }

    void sendQueuedLines()
    {
        m_sendQueued = false;
        Pass pass(*this);
        bool more = false;
        for (std::size_t n = 0; n < kLinesPerTurn; ++n) {
            Line line;
            {
                std::lock_guard lock(m_thread.queueMutex());
                if (m_queue.empty())
                    break;
                line = m_queue.front();
                m_queue.pop();
                more = !m_queue.empty();
            }
            for (const auto& client : m_clients)
                send(*client, std::string_view(line.text.data(), line.length));
        }
        afterTurn();
        if (more && !m_sendQueued) {
            m_sendQueued = true;
            QMetaObject::invokeMethod(
                m_server.get(), [this] { sendQueuedLines(); }, Qt::QueuedConnection);
        }
    }

    void closeAll()
    {
        for (const auto& client : m_clients) {
            if (client->gone)
                continue;
            reportUnparsable(*client);
            client->running = false;
            QObject::disconnect(client->socket, nullptr, nullptr, nullptr);
            client->socket->abort();
            delete client->socket;
        }
        m_clients.clear();
        m_owner.m_clientCount.store(0);
        m_housekeeping.reset();
        if (m_server && m_server->isListening())
            m_server->close();
        m_server.reset(); // also the refused sockets still closing, its children
    }

    CANBroadcastServer& m_owner;
    std::unique_ptr<QTcpServer> m_server; // network thread only, as all below but the queue
    std::unique_ptr<QTimer> m_housekeeping;
    std::vector<std::unique_ptr<Client>> m_clients;
    std::uint64_t m_lastSerial = 0;
    int m_passes = 0;
    bool m_leftSinceSweep = false;
    bool m_refusalTold = false;
    bool m_sendQueued = false;
    GrowableRing<Line> m_queue; // under the thread's queue mutex
    EventLoopThread m_thread;   // last: stopped before the members its thread uses go away
};

std::shared_ptr<CANBroadcastServer> CANBroadcastServer::create(CanConfig config)
{
    QHostAddress address(QHostAddress::LocalHost);
    if (const auto setting = utility::Secrets::instance().findSetting(kBindAddressSetting)) {
        QHostAddress configured;
        if (configured.setAddress(setting->trimmed())) {
            address = configured;
        } else {
            utility::OutputConsole::error(QStringLiteral("Setting %1 is not an address; the simulator listens on %2")
                                              .arg(kBindAddressSetting, address.toString()));
        }
    }
    auto server = std::make_shared<CANBroadcastServer>(config, kDefaultPort, address);
    if (!server->start()) {
        utility::OutputConsole::error(QStringLiteral("Port %1 is not available, trying next...").arg(kDefaultPort));
        return nullptr;
    }
    utility::OutputConsole::message(QStringLiteral("CAN Broadcast Server started on port: %1").arg(server->port()));
    return server;
}

CANBroadcastServer::CANBroadcastServer(CanConfig config, quint16 port, QHostAddress bindAddress)
    : CANBroadcastServer(config, port, std::move(bindAddress), Timings())
{
}

CANBroadcastServer::CANBroadcastServer(CanConfig config, quint16 port, QHostAddress bindAddress, Timings timings)
    : m_timings(timings)
    , m_config(config)
    , m_port(port)
    , m_bindAddress(std::move(bindAddress))
    , m_network(std::make_unique<Network>(*this)) // for the object's whole life: writers read it
{
}

CANBroadcastServer::~CANBroadcastServer()
{
    m_running.store(false);
    m_network->shutDown();
}

QString CANBroadcastServer::setUpError() const
{
    std::lock_guard lock(m_errorMutex);
    return m_setUpError;
}

bool CANBroadcastServer::start()
{
    if (m_running.load() || m_stopped.load())
        return false;
    m_running.store(true); // before the first client can send
    QString error;
    const auto bound = m_network->start(m_bindAddress, m_port.load(), error);
    if (!bound) {
        m_running.store(false);
        {
            std::lock_guard lock(m_errorMutex);
            m_setUpError = QStringLiteral("CAN Broadcast Server cannot listen on %1:%2: %3")
                               .arg(m_bindAddress.toString())
                               .arg(m_port.load())
                               .arg(error);
            utility::OutputConsole::error(m_setUpError);
        }
        return false;
    }
    m_port.store(*bound);
    return true;
}

void CANBroadcastServer::stop()
{
    const bool wasRunning = m_running.exchange(false);
    m_stopped.store(true);
    m_network->shutDown();
    if (wasRunning) {
        utility::OutputConsole::message(QStringLiteral("Server stopped"));
    }
}

bool CANBroadcastServer::writeImpl(const CANMessage& message)
{
    if (!m_running.load())
        return false;
    char line[kMaxLineLength];
    const std::size_t n = encodeCanMessage(message, line);
    if (!m_network->queueLine(std::span<const char>(line, n)))
        return false;
    dispatchOutgoing(CANMessage(message.getId(), message.getData()));
    return true;
}

bool CANBroadcastServer::disconnect()
{
    stop();
    return true;
}

bool CANBroadcastServer::reInitialize(CanConfig config)
{
    m_config.store(config);
    return true;
}

std::string CANBroadcastServer::toString() const
{
    return "TcpCANSim_" + std::to_string(port());
}

std::size_t CANBroadcastServer::encodeCanMessage(const CANMessage& message, std::span<char> out) noexcept
{
    char line[kMaxLineLength + 8];
    const int head = std::snprintf(line, sizeof line, "0x%03X %zu ", static_cast<std::uint32_t>(message.getId()),
                                   message.getLength());
    std::size_t n = head > 0 ? static_cast<std::size_t>(head) : 0;
    for (const std::uint8_t b : message.getData()) {
        line[n++] = kUpperHex[b >> 4];
        line[n++] = kUpperHex[b & 0xF];
    }
    if (n > out.size())
        return 0;
    std::copy_n(line, n, out.data());
    return n;
}

std::string CANBroadcastServer::encodeCanMessage(const CANMessage& message)
{
    char line[kMaxLineLength];
    return std::string(line, encodeCanMessage(message, line));
}

std::optional<CANMessage> CANBroadcastServer::decodeCanMessage(std::string_view line)
{
    std::string reason;
    auto frame = decodeLine(line, &reason);
    if (!reason.empty())
        reportUnparsable(trimmed(line), reason);
    return frame;
}

std::optional<std::vector<std::uint8_t>> CANBroadcastServer::hexStringToByteArray(std::string_view text)
{
    std::vector<std::uint8_t> bytes(text.size() / 2 + 1);
    const auto count = hexBytes(text, bytes);
    if (!count)
        return std::nullopt;
    bytes.resize(*count);
    return bytes;
}

} // namespace gantrel::connectivity::tcp
