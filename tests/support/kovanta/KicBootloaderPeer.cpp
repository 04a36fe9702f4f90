#include "support/kovanta/KicBootloaderPeer.h"

#include <QThread>

namespace gantrel::test::kovanta {

using namespace std::chrono_literals;

KicBootloaderPeer::KicBootloaderPeer(const QString &script, const QStringList &options)
{
    if (!m_pty.ok()) {
        m_why = QStringLiteral("socat pty pair: ") + m_pty.diagnostics();
        return;
    }
    QStringList arguments{script, m_pty.endB()};
    arguments += options;
    m_process = std::make_unique<SpawnedProcess>(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_process->started()) {
        m_why = QStringLiteral("python3 did not start");
        return;
    }
    const auto ready = m_process->readLine(10s);
    if (!ready || *ready != "READY") {
        m_why = QStringLiteral("emulator: ") + QString::fromLocal8Bit(m_process->takeErrors());
        return;
    }
    m_ok = true;
    m_reader = std::thread([this] { collect(); });
}

KicBootloaderPeer::~KicBootloaderPeer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    if (m_reader.joinable())
        m_reader.join();
    if (m_process && m_process->running()) {
        m_process->write("quit\n");
        m_process->closeInput();
        if (!m_process->waitForExit(2s)) {
            m_process->kill();
            m_process->waitForExit(2s);
        }
    }
}

void KicBootloaderPeer::collect()
{
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
        }
        const auto line = m_process->readLine(20ms);
        if (!line)
            continue;
        std::lock_guard lock(m_mutex);
        if (line->startsWith("> "))
            m_wire.push_back({true, QByteArray::fromHex(line->mid(2))});
        else if (line->startsWith("< "))
            m_wire.push_back({false, QByteArray::fromHex(line->mid(2))});
        else if (line->startsWith("DUMP "))
            m_dumps.push_back(QByteArray::fromHex(line->mid(5)));
    }
}

std::vector<KicBootloaderPeer::Wire> KicBootloaderPeer::wire() const
{
    std::lock_guard lock(m_mutex);
    return m_wire;
}

std::vector<QByteArray> KicBootloaderPeer::received() const
{
    std::vector<QByteArray> out;
    for (const Wire &w : wire())
        if (w.fromTool)
            out.push_back(w.bytes);
    return out;
}

bool KicBootloaderPeer::waitForReceived(std::size_t count, std::chrono::milliseconds limit) const
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (received().size() < count) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        QThread::msleep(5);
    }
    return true;
}

std::optional<QByteArray> KicBootloaderPeer::dump(std::uint32_t address, int length)
{
    std::size_t before = 0;
    {
        std::lock_guard lock(m_mutex);
        before = m_dumps.size();
    }
    if (!m_process->write(QByteArray("dump ") + QByteArray::number(address, 16) + ' ' + QByteArray::number(length) + '\n'))
        return std::nullopt;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        {
            std::lock_guard lock(m_mutex);
            if (m_dumps.size() > before)
                return m_dumps.back();
        }
        QThread::msleep(5);
    }
    return std::nullopt;
}

} // namespace gantrel::test::kovanta
