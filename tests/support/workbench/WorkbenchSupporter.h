#pragma once
// The supporter's side of a workbench remote-support session: the project's local remote-support
// test service (RemoteServicePeer) on loopback with certificates made for this run (TestPki), the
// deployment settings that point the program at it, and a supporter who, once the technician has
// read out the user id, asks for a session with it and, once the session socket is up and the
// technician's window shows the chat, greets the technician, reads torque-sensor parameters of the
// bike through the session and waits for the technician's chat line. (Frames that reach the tool
// before its window shows the chat are lost to the technician: the chat is emptied as it opens.) The supporter runs on a thread of its own; progress() may be read from
// any thread.
#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace gantrel::test::net {
class RemoteServicePeer;
class TestPki;
} // namespace gantrel::test::net

namespace gantrel::test::workbench {

class WorkbenchSupporter
{
public:
    // What the supporter has seen so far.
    struct Progress
    {
        bool requested = false;    // the session request was made
        bool socketUp = false;     // the tool's session socket passed its hand-shake
        QByteArray readAnswer;     // the parameter read's answer: code and value bytes per item
        QString technicianLine;    // the first chat line the technician sent
        bool socketClosed = false; // the session socket closed after it was up
        QString failure;           // what went wrong (the supporter stops there)
    };

    static inline const QString SUPPORTER_NAME = QStringLiteral("Eve");
    static inline const QString GREETING =
        QStringLiteral("Hello, this is Eve from the service desk. I am reading your torque sensor.");

    // `codes`: the torque-sensor parameter codes the supporter reads.
    explicit WorkbenchSupporter(QByteArray codes);
    ~WorkbenchSupporter();
    WorkbenchSupporter(const WorkbenchSupporter&) = delete;
    WorkbenchSupporter& operator=(const WorkbenchSupporter&) = delete;

    // Makes the certificates and starts the service; false with `error` set.
    bool start(QString& error);
    // The remote.* deployment settings for the running service (key, value).
    QList<std::pair<QString, QString>> deploymentSettings() const;
    // The technician has read out the user id: the supporter asks for a session with it and
    // plays the rest on its thread. Once only.
    void requestSession(const QString& clientId);
    // The technician's window shows the chat: the supporter starts talking.
    void technicianInChat() { m_inChat.store(true); }
    Progress progress() const;

private:
    void play(const QString& clientId);
    void fail(const QString& text);

    const QByteArray m_codes;
    std::unique_ptr<net::TestPki> m_pki;
    std::unique_ptr<net::RemoteServicePeer> m_service;
    QString m_challenge;
    mutable std::mutex m_mutex;
    Progress m_progress;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_inChat{false};
    std::thread m_thread;
};

} // namespace gantrel::test::workbench
