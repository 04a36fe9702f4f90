#include "support/quorra/SimulatedDfuPeer.h"

#include <poll.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>

namespace gantrel::test::quorra {

namespace {

constexpr std::uint8_t END = 0xC0;
constexpr std::uint8_t ESC = 0xDB;

void putU32(std::vector<std::uint8_t> &out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t u32At(const std::vector<std::uint8_t> &b, std::size_t at)
{
    if (b.size() < at + 4)
        return 0;
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8)
           | (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

} // namespace

SimulatedDfuPeer::SimulatedDfuPeer() : SimulatedDfuPeer(Options{}) {}

SimulatedDfuPeer::SimulatedDfuPeer(Options options)
    : m_options(options), m_thread("DFU-Peer", [this](std::stop_token token) { run(token); })
{
}

SimulatedDfuPeer::~SimulatedDfuPeer()
{
    m_thread.requestStop();
    m_thread.join();
}

void SimulatedDfuPeer::run(std::stop_token token)
{
    std::vector<std::uint8_t> frame;
    bool escape = false;
    std::uint8_t buffer[4096];
    while (!token.stop_requested()) {
        int fd;
        {
            std::lock_guard lock(m_mutex);
            if (m_hungUp)
                return;
            fd = m_pty.masterFd();
        }
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
            continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        for (ssize_t i = 0; i < n; ++i) {
            const std::uint8_t b = buffer[i];
            if (escape) {
                frame.push_back(b == 0xDC ? END : b == 0xDD ? ESC : b);
                escape = false;
            } else if (b == ESC) {
                escape = true;
            } else if (b == END) {
                if (!frame.empty())
                    handleFrame(frame);
                frame.clear();
            } else {
                frame.push_back(b);
            }
        }
    }
}

std::uint32_t SimulatedDfuPeer::crcOf(const QByteArray &bytes) const
{
    return static_cast<std::uint32_t>(
        ::crc32(0L, reinterpret_cast<const Bytef *>(bytes.constData()), static_cast<uInt>(bytes.size())));
}

// Called with m_mutex held.
void SimulatedDfuPeer::reply(std::uint8_t opcode, std::uint8_t result, const std::vector<std::uint8_t> &payload)
{
    if (m_silent || m_hungUp)
        return;
    std::vector<std::uint8_t> packet{0x60, opcode, result};
    packet.insert(packet.end(), payload.begin(), payload.end());
    QByteArray out;
    for (const std::uint8_t b : packet) {
        if (b == END)
            out.append(char(ESC)).append(char(0xDC));
        else if (b == ESC)
            out.append(char(ESC)).append(char(0xDD));
        else
            out.append(char(b));
    }
    out.append(char(END));
    m_pty.write(out);
}

void SimulatedDfuPeer::handleFrame(const std::vector<std::uint8_t> &packet)
{
    std::lock_guard lock(m_mutex);
    const std::uint8_t opcode = packet[0];
    ++m_requests[opcode];
    if (const auto it = m_rejections.find(opcode); it != m_rejections.end()) {
        reply(opcode, it->second);
        return;
    }
    QByteArray &object = m_currentType == 1 ? m_command : m_data;
    const auto offsetAndCrc = [&] {
        std::vector<std::uint8_t> payload;
        putU32(payload, static_cast<std::uint32_t>(object.size()));
        putU32(payload, crcOf(object) ^ (m_corruptCrc ? 1u : 0u));
        return payload;
    };
    switch (opcode) {
    case 0x09: // ping
        reply(opcode, 0x01, {m_pingOverride ? m_pingAnswer : (packet.size() > 1 ? packet[1] : std::uint8_t(0))});
        break;
    case 0x02: // receipt notification
        m_prn = u32At(packet, 1);
        reply(opcode, 0x01);
        break;
    case 0x07: // MTU
        reply(opcode, 0x01, {static_cast<std::uint8_t>(m_options.mtu), static_cast<std::uint8_t>(m_options.mtu >> 8)});
        break;
    case 0x06: { // select
        const std::uint8_t type = packet.size() > 1 ? packet[1] : 0;
        std::vector<std::uint8_t> payload;
        const QByteArray &sel = type == 1 ? m_command : m_data;
        putU32(payload, type == 1 ? m_options.commandMaxSize : m_options.dataMaxSize);
        putU32(payload, static_cast<std::uint32_t>(sel.size()));
        putU32(payload, crcOf(sel));
        reply(opcode, 0x01, payload);
        break;
    }
    case 0x01: { // create
        const std::uint8_t type = packet.size() > 1 ? packet[1] : 0;
        m_currentType = type;
        m_writesSinceNotice = 0;
        if (type == 1)
            m_command.clear();
        else
            m_data.truncate(m_dataCommitted);
        reply(opcode, 0x01);
        break;
    }
    case 0x08: { // write
        if (m_currentType == 0)
            break;
        QByteArray &target = m_currentType == 1 ? m_command : m_data;
        target.append(reinterpret_cast<const char *>(packet.data() + 1), static_cast<qsizetype>(packet.size() - 1));
        ++m_writes;
        if (m_hangUpAfter >= 0 && m_writes >= m_hangUpAfter) {
            m_hungUp = true;
            m_pty.closeMaster();
            return;
        }
        m_noticeJustSent = false;
        if (m_options.receiptNotifications && m_prn > 0 && ++m_writesSinceNotice >= static_cast<int>(m_prn)) {
            m_writesSinceNotice = 0;
            reply(0x03, 0x01, offsetAndCrc());
            m_noticeJustSent = true;
        }
        break;
    }
    case 0x03: { // offset and CRC
        ++m_checks;
        if (m_loseTimes > 0) {
            --m_loseTimes;
            const qsizetype floor = m_currentType == 1 ? 0 : m_dataCommitted;
            object.truncate(std::max(floor, object.size() - static_cast<qsizetype>(m_loseBytes)));
        }
        if (m_options.lateSecondAnswer && m_noticeJustSent && m_deferredAnswer.empty()) {
            m_deferredAnswer = offsetAndCrc();
            break;
        }
        if (!m_deferredAnswer.empty()) {
            reply(opcode, 0x01, m_deferredAnswer);
            m_deferredAnswer.clear();
        }
        reply(opcode, 0x01, offsetAndCrc());
        break;
    }
    case 0x04: // execute
        if (m_currentType == 1)
            m_initPacket = m_command;
        else if (m_currentType == 2)
            m_dataCommitted = m_data.size();
        reply(opcode, 0x01);
        break;
    case 0x0B: { // firmware version
        std::vector<std::uint8_t> payload{0};
        putU32(payload, m_options.version);
        putU32(payload, 0x1000);
        putU32(payload, 0x2000);
        reply(opcode, 0x01, payload);
        break;
    }
    case 0x0A: { // hardware version
        std::vector<std::uint8_t> payload;
        putU32(payload, 52840);
        putU32(payload, m_options.variant);
        putU32(payload, 1024 * 1024);
        putU32(payload, 256 * 1024);
        putU32(payload, 4096);
        reply(opcode, 0x01, payload);
        break;
    }
    case 0x0C:
        m_aborted = true;
        break;
    default:
        reply(opcode, 0x02);
        break;
    }
}

void SimulatedDfuPeer::setSilent(bool silent)
{
    std::lock_guard lock(m_mutex);
    m_silent = silent;
}

void SimulatedDfuPeer::setRejection(std::uint8_t opcode, std::uint8_t result)
{
    std::lock_guard lock(m_mutex);
    if (result == 0x01)
        m_rejections.erase(opcode);
    else
        m_rejections[opcode] = result;
}

void SimulatedDfuPeer::setCorruptCrc(bool corrupt)
{
    std::lock_guard lock(m_mutex);
    m_corruptCrc = corrupt;
}

void SimulatedDfuPeer::loseBeforeChecks(std::uint32_t bytes, int times)
{
    std::lock_guard lock(m_mutex);
    m_loseBytes = bytes;
    m_loseTimes = times;
}

void SimulatedDfuPeer::setPingAnswer(std::uint8_t id)
{
    std::lock_guard lock(m_mutex);
    m_pingAnswer = id;
    m_pingOverride = true;
}

void SimulatedDfuPeer::hangUpAfterWrites(int writes)
{
    std::lock_guard lock(m_mutex);
    m_hangUpAfter = writes;
}

QByteArray SimulatedDfuPeer::initPacket() const
{
    std::lock_guard lock(m_mutex);
    return m_initPacket;
}

QByteArray SimulatedDfuPeer::firmware() const
{
    std::lock_guard lock(m_mutex);
    return m_data.left(m_dataCommitted);
}

int SimulatedDfuPeer::requests(std::uint8_t opcode) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_requests.find(opcode);
    return it == m_requests.end() ? 0 : it->second;
}

int SimulatedDfuPeer::writes() const
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

int SimulatedDfuPeer::checks() const
{
    std::lock_guard lock(m_mutex);
    return m_checks;
}

bool SimulatedDfuPeer::aborted() const
{
    std::lock_guard lock(m_mutex);
    return m_aborted;
}

} // namespace gantrel::test::quorra
