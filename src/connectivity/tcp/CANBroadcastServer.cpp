#include "connectivity/tcp/CANBroadcastServer.h"

#include "connectivity/EventLoopThread.h"
#include "connectivity/GrowableRing.h"
#include "connectivity/Hex.h"

#include "utility/OutputConsole.h"
#include "utility/Secrets.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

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

} // namespace

// The network thread: listening socket, clients, and the queue of lines the program writes.
//
// An EventLoopThread: other threads reach it only through its wake-up and the line queue under
// the thread's queue mutex, and stopping it is a join.
class CANBroadcastServer::Network
{
public:
    explicit Network(CANBroadcastServer& owner)
        : m_owner(owner)
        , m_queue(256)
    {
    }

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
    struct Line
    {
        std::array<char, kMaxLineLength + 1> text{};
        std::size_t length = 0;
    };

    struct Client
    {
        QTcpSocket* socket = nullptr;
        QString address;
        bool running = true;
        bool discarding = false; // skipping the rest of an overlong line
        bool overflowed = false; // does not read what it is sent; dropped after the current pass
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
        m_server = std::move(server);
        return m_server->serverPort();
    }

    void accept(QTcpServer& server)
    {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            auto client = std::make_unique<Client>();
            client->socket = socket;
            client->address = socket->peerAddress().toString() + QLatin1Char(':') + QString::number(socket->peerPort());
            // Lines are small and often answer a request: no delayed-ACK stall behind Nagle.
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            utility::OutputConsole::debug(QStringLiteral("New client connected: ") + client->address);
            utility::OutputConsole::debug(QStringLiteral("Total clients: %1").arg(m_clients.size() + 1));
            Client* raw = client.get();
            m_clients.push_back(std::move(client));
            m_owner.m_clientCount.store(m_clients.size());
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, raw] { readLines(*raw); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, raw] { removeClient(raw); });
            QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [raw](QAbstractSocket::SocketError e) {
                if (e != QAbstractSocket::RemoteHostClosedError)
                    utility::OutputConsole::message(QStringLiteral("Client disconnected: ") + raw->address);
            });
            if (socket->bytesAvailable() > 0)
                readLines(*raw);
        }
    }

    void readLines(Client& client)
    {
        char buffer[kMaxClientLine + 1];
        while (client.running && m_owner.m_running.load()) {
            if (!client.socket->canReadLine()) {
                if (client.socket->bytesAvailable() < static_cast<qint64>(kMaxClientLine))
                    return;
                // A "line" of 8 KiB without an end: drop it and the rest of it.
                client.socket->read(buffer, sizeof buffer);
                if (!client.discarding)
                    utility::OutputConsole::error(QStringLiteral("Line from %1 longer than %2 characters dropped")
                                                      .arg(client.address)
                                                      .arg(kMaxClientLine));
                client.discarding = true;
                continue;
            }
            const qint64 n = client.socket->readLine(buffer, sizeof buffer);
            if (n <= 0)
                return;
            const bool complete = buffer[n - 1] == '\n';
            if (client.discarding) {
                client.discarding = !complete;
                continue;
            }
            if (!complete) {
                client.discarding = true;
                continue;
            }
            broadcast(trimmed(std::string_view(buffer, static_cast<std::size_t>(n))), &client);
        }
    }

    void broadcast(std::string_view line, const Client* sender)
    {
        for (const auto& client : m_clients)
            if (client.get() != sender)
                send(*client, line);
        dropOverflowed();
        if (const auto frame = decodeCanMessage(line))
            m_owner.dispatch(*frame);
    }

    void send(Client& client, std::string_view line)
    {
        if (!client.running || client.socket->state() != QAbstractSocket::ConnectedState)
            return;
        if (client.socket->write(line.data(), static_cast<qint64>(line.size())) < 0
            || client.socket->write("\n", 1) < 0)
            client.running = false;
        if (client.socket->bytesToWrite() > static_cast<qint64>(kMaxClientBacklog))
            client.overflowed = true;
    }

    // Drops the clients whose unsent lines passed kMaxClientBacklog (outside any loop over
    // m_clients, which this changes).
    void dropOverflowed()
    {
        for (auto it = m_clients.begin(); it != m_clients.end();) {
            Client& client = **it;
            if (!client.overflowed) {
                ++it;
                continue;
            }
            utility::OutputConsole::error(QStringLiteral("Client %1 does not read its lines; dropped with %2 bytes unsent")
                                              .arg(client.address)
                                              .arg(client.socket->bytesToWrite()));
            client.running = false;
            QObject::disconnect(client.socket, nullptr, nullptr, nullptr);
            client.socket->abort();
            client.socket->deleteLater();
            it = m_clients.erase(it);
            m_owner.m_clientCount.store(m_clients.size());
        }
    }

    void sendQueuedLines()
    {
        while (true) {
            Line line;
            {
                std::lock_guard lock(m_thread.queueMutex());
                if (m_queue.empty())
                    break;
                line = m_queue.front();
                m_queue.pop();
            }
            for (const auto& client : m_clients)
                send(*client, std::string_view(line.text.data(), line.length));
        }
        dropOverflowed();
    }

    void removeClient(Client* client)
    {
        const auto it = std::find_if(m_clients.begin(), m_clients.end(),
                                     [client](const auto& c) { return c.get() == client; });
        if (it == m_clients.end())
            return;
        (*it)->running = false;
        (*it)->socket->deleteLater();
        m_clients.erase(it);
        m_owner.m_clientCount.store(m_clients.size());
        utility::OutputConsole::debug(QStringLiteral("Client removed. Total clients: %1").arg(m_clients.size()));
    }

    void closeAll()
    {
        for (const auto& client : m_clients) {
            client->running = false;
            QObject::disconnect(client->socket, nullptr, nullptr, nullptr);
            client->socket->abort();
            delete client->socket;
        }
        m_clients.clear();
        m_owner.m_clientCount.store(0);
        if (m_server && m_server->isListening())
            m_server->close();
        m_server.reset();
    }

    CANBroadcastServer& m_owner;
    std::unique_ptr<QTcpServer> m_server;           // network thread only
    std::vector<std::unique_ptr<Client>> m_clients; // network thread only
    GrowableRing<Line> m_queue;                     // under the thread's queue mutex
    EventLoopThread m_thread; // last: stopped before the members its thread uses go away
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
    : m_config(config)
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

std::optional<CANMessage> CANBroadcastServer::decodeCanMessage(std::string_view rawLine)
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
        reportUnparsable(line, length ? "negative length " + std::string(fields[1]) : forInput(fields[1]));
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
        reportUnparsable(line, forInput(idText));
        return std::nullopt;
    }

    std::array<std::uint8_t, kMaxClientLine / 2> data{};
    std::size_t bytes = 0;
    if (count == 3) {
        const auto decoded = hexBytes(fields[2], data);
        if (!decoded) {
            reportUnparsable(line, forInput(fields[2]));
            return std::nullopt;
        }
        bytes = *decoded;
    }
    const std::size_t used = std::min<std::size_t>(bytes, static_cast<std::size_t>(*length));
    if (used > CANMessage::kMaxDataLength) {
        reportUnparsable(line, "more than " + std::to_string(CANMessage::kMaxDataLength) + " data bytes");
        return std::nullopt;
    }
    return CANMessage(static_cast<std::int32_t>(*id), std::span<const std::uint8_t>(data.data(), used));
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
