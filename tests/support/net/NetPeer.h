#pragma once
// A loopback server process for the network tests: one of the Python peers of PeerScripts.h, or
// another program (s3rver), started on a free port of 127.0.0.1 and stopped (terminated, then
// killed) when the object goes. The port is read from the peer's output. The child starts
// through SpawnedProcess (not QProcess), so suites under ThreadSanitizer can use it; a shell
// that only redirects (program and arguments passed as its positional parameters, never in the
// command text) sends its output to a file, so a peer that keeps writing never blocks on a pipe.
#include "support/connectivity/SpawnedProcess.h"
#include "support/net/PeerScripts.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace gantrel::test::net {

class NetPeer
{
public:
    // python3 running `script` (a text of PeerScripts.h) with `args`; it prints "PORT <n>".
    static std::unique_ptr<NetPeer> python(const char* script, const QStringList& args)
    {
        auto peer = std::unique_ptr<NetPeer>(new NetPeer());
        const QString file = peer->m_dir.filePath(QStringLiteral("peer.py"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(script) < 0)
            return peer;
        out.close();
        peer->start(QStringLiteral("python3"), QStringList{file} + args, QStringLiteral("PORT (\\d+)"));
        return peer;
    }

    // The loopback HTTPS server with its routes file in the peer's own folder.
    static std::unique_ptr<NetPeer> https(const QString& cert, const QString& key)
    {
        auto dir = std::make_unique<QTemporaryDir>();
        const QString routes = dir->filePath(QStringLiteral("routes.json"));
        auto peer = python(HTTPS_PEER_PY, {"--cert", cert, "--key", key, "--routes", routes});
        peer->m_routesFile = routes;
        peer->m_routesDir = std::move(dir);
        return peer;
    }

    // Any program that names its port in a line matching `portPattern` (one capture group).
    static std::unique_ptr<NetPeer> program(const QString& program, const QStringList& args, const QString& portPattern)
    {
        auto peer = std::unique_ptr<NetPeer>(new NetPeer());
        peer->start(program, args, portPattern);
        return peer;
    }

    ~NetPeer()
    {
        if (m_process && m_process->running()) {
            m_process->terminate();
            if (!m_process->waitForExit(std::chrono::seconds(3))) {
                m_process->kill();
                m_process->waitForExit(std::chrono::seconds(3));
            }
        }
    }

    bool ok() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString url(const QString& path) const { return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path); }
    QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_port); }
    const QString& output() const { return m_output; }
    QString folder() const { return m_dir.path(); }

    // Replaces every route of the HTTPS peer (see its script); written whole, then renamed.
    bool setRoutes(const QJsonObject& routes)
    {
        QSaveFile file(m_routesFile);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QJsonDocument(routes).toJson(QJsonDocument::Compact));
        return file.commit();
    }

private:
    NetPeer() = default;

    void start(const QString& program, const QStringList& args, const QString& portPattern)
    {
        // Output goes to a file, so a peer that keeps writing never blocks on a full pipe.
        const QString log = m_dir.filePath(QStringLiteral("output.txt"));
        SpawnedProcess::Options options;
        options.workingDirectory = m_dir.path();
        options.environment = {{QStringLiteral("NETPEER_LOG"), log}};
        m_process = std::make_unique<SpawnedProcess>(
            QStringLiteral("/bin/sh"),
            QStringList{QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" >\"$NETPEER_LOG\" 2>&1"), program} + args,
            options);
        if (!m_process->started())
            return;
        const QRegularExpression pattern(portPattern);
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            QFile file(log);
            if (file.open(QIODevice::ReadOnly))
                m_output = QString::fromLocal8Bit(file.readAll());
            const auto match = pattern.match(m_output);
            if (match.hasMatch()) {
                m_port = static_cast<quint16>(match.captured(1).toUInt());
                return;
            }
            if (m_process->waitForExit(std::chrono::milliseconds(50)) || !m_process->running())
                return; // ended before it listened
        }
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SpawnedProcess> m_process;
    quint16 m_port = 0;
    QString m_output;
    QString m_routesFile;
    std::unique_ptr<QTemporaryDir> m_routesDir;
};

} // namespace gantrel::test::net
