// The single-instance guard against real loopback peers: an answering copy, a silent holder of
// the port, and clients of our listener that misbehave.
#include "core/MainPreloader.h"
#include "support/utility/Eventually.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

using gantrel::core::MainPreloader;

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A Python peer on the port: "answer" replies with the given line, "silent" accepts and says nothing.
class PythonPeer
{
public:
    PythonPeer(quint16 port, const QString& mode, const QString& reply = {})
    {
        const QString script = QStringLiteral(
            "import socket,sys,time\n"
            "s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
            "s.bind(('127.0.0.1', int(sys.argv[1]))); s.listen(5); print('ready', flush=True)\n"
            "while True:\n"
            "    c,_=s.accept()\n"
            "    if sys.argv[2]=='silent':\n"
            "        time.sleep(30); continue\n"
            "    f=c.makefile('rb'); line=f.readline()\n"
            "    sys.stdout.write('got:'+line.decode()); sys.stdout.flush()\n"
            "    c.sendall((sys.argv[3]+'\\n').encode()); c.close()\n");
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"), script, QString::number(port), mode, reply});
        m_process.waitForStarted();
        while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
        }
        m_process.readLine(); // "ready"
    }
    ~PythonPeer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    QString received()
    {
        while (!m_process.canReadLine() && m_process.waitForReadyRead(2000)) {
        }
        return QString::fromUtf8(m_process.readLine());
    }

private:
    QProcess m_process;
};

MainPreloader::Timings fast()
{
    return {1000, 1500, 300, 10};
}

// One client exchange with our listener: sends `line` (unless empty) and reads one reply line.
QByteArray ask(quint16 port, const QByteArray& line, bool closeWithoutLine = false)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(1000))
        return "<no connection>";
    if (closeWithoutLine) {
        socket.abort();
        return {};
    }
    if (!line.isEmpty()) {
        socket.write(line + "\n");
        socket.flush();
    }
    QElapsedTimer t;
    t.start();
    while (!socket.canReadLine() && socket.state() == QAbstractSocket::ConnectedState && t.elapsed() < 2000)
        socket.waitForReadyRead(20);
    return socket.canReadLine() ? socket.readLine().trimmed() : QByteArray();
}

} // namespace

TEST(MainPreloaderTest, ProbeAsksAndAcceptsVelkoInAnyCase)
{
    const quint16 port = freePort();
    PythonPeer peer(port, "answer", "Hello vElKo");
    EXPECT_TRUE(MainPreloader::probe(port, fast()));
    EXPECT_EQ(peer.received(), "got:focus requested by " + MainPreloader::instanceId() + "\n");
    EXPECT_EQ(MainPreloader::instanceId().size(), 36);
}

TEST(MainPreloaderTest, ProbeSaysNoForOtherAnswersNobodyAndSilentPeers)
{
    {
        const quint16 port = freePort();
        PythonPeer other(port, "answer", "HELLO");
        EXPECT_FALSE(MainPreloader::probe(port, fast()));
    }
    EXPECT_FALSE(MainPreloader::probe(freePort(), fast())); // refused
    const quint16 port = freePort();
    PythonPeer silent(port, "silent");
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(MainPreloader::probe(port, fast()));
    EXPECT_LT(t.elapsed(), 4000);
}

TEST(MainPreloaderTest, ListenerAnswersFocusAndSurvivesBadClients)
{
    const quint16 port = freePort();
    MainPreloader preloader(MainPreloader::Options{port, fast()});
    ASSERT_TRUE(preloader.runSingleInstance());
    // A silent client and one that closes at once do not block the listener.
    QTcpSocket silent;
    silent.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(silent.waitForConnected(1000));
    EXPECT_EQ(ask(port, {}, true), QByteArray());
    EXPECT_EQ(ask(port, "Focus please"), QByteArray()); // case-sensitive: no answer
    EXPECT_EQ(ask(port, "focus requested by test"), "VELKO");
    EXPECT_EQ(preloader.focusRequests(), 1);
    QTest::qWait(100); // the focus request reaches the UI thread after its delay
    // The silent client is dropped after the read time-out.
    EXPECT_TRUE(gantrel::test::eventually(
        [&] {
            silent.waitForReadyRead(20);
            return silent.state() == QAbstractSocket::UnconnectedState;
        },
        std::chrono::milliseconds(3000)));
    // A second copy's probe sees this one.
    EXPECT_TRUE(MainPreloader::probe(port, fast()));
    // Our port is taken now: a second listener on it fails quietly.
    MainPreloader second(MainPreloader::Options{port, fast()});
    EXPECT_FALSE(second.runSingleInstance());
}

TEST(MainPreloaderTest, AStartThatEndsOrCannotTakeThePortSaysWhy)
{
    const quint16 port = freePort();
    {
        // A running copy answers: the new start ends and says so.
        MainPreloader running(MainPreloader::Options{port, fast()});
        ASSERT_TRUE(running.runSingleInstance());
        MainPreloader second(MainPreloader::Options{port, fast()});
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(second.init());
        const std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(told.find("Gantrel is already running"), std::string::npos) << told;
        EXPECT_NE(told.find("this start ends"), std::string::npos) << told;
    }
    {
        // Something that is no copy of ours holds the port: this copy runs on, and says that a
        // later start cannot hand over to it.
        PythonPeer holder(port, QStringLiteral("silent"));
        MainPreloader alone(MainPreloader::Options{port, fast()});
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(alone.init());
        const std::string told = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(told.find(QStringLiteral("127.0.0.1:%1 cannot be opened").arg(port).toStdString()), std::string::npos)
            << told;
        EXPECT_NE(told.find("cannot hand over to this one"), std::string::npos) << told;
    }
}
