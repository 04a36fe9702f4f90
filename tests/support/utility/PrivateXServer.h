#pragma once
// A private X server (Xvfb) on a display it chooses itself (-displayfd), for the lifetime of the
// object: programs started with DISPLAY=display() and QT_QPA_PLATFORM=xcb draw real windows
// there, out of sight of anything else on the machine. Start it in the machine's own network
// namespace: Xvfb tells the display numbers in use by their abstract sockets, which a private
// network namespace has its own of, so there it would take a number another server holds and
// replace that server's socket file. Clients in private network namespaces still reach it through
// its socket file.
#include <QProcess>
#include <QString>

namespace gantrel::test {

class PrivateXServer
{
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":<n>", or empty when the server could not be started (error() says why).
    const QString& display() const { return m_display; }
    const QString& error() const { return m_error; }

private:
    QProcess m_server;
    QString m_display;
    QString m_error;
};

} // namespace gantrel::test
