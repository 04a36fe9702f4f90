// How a new copy reads the answer of the copy that already runs: only the first line counts, it
// may come in pieces or without a line end before the peer closes, and it is positive when it
// holds "velko" in any case.
#include "core/MainPreloader.h"

#include <QProcess>
#include <QTcpServer>
#include <gtest/gtest.h>

using gantrel::core::MainPreloader;

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A Python peer on the port that reads the request line and answers with the given bytes
// (Python escapes; each "|" is a short pause with the bytes so far already sent), then closes.
class AnsweringPeer
{
public:
    AnsweringPeer(quint16 port, const QString& answer)
    {
        const QString script = QStringLiteral(
            "import codecs,socket,sys,time\n"
            "s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
            "s.bind(('127.0.0.1', int(sys.argv[1]))); s.listen(5); print('ready', flush=True)\n"
            "c,_=s.accept(); c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)\n"
            "c.makefile('rb').readline()\n"
            "pieces=sys.argv[2].split('|')\n"
            "for i,p in enumerate(pieces):\n"
            "    c.sendall(codecs.decode(p,'unicode_escape').encode('latin-1'))\n"
            "    if i+1<len(pieces): time.sleep(0.2)\n"
            "c.shutdown(socket.SHUT_WR); time.sleep(0.5); c.close()\n");
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"), script, QString::number(port), answer});
        m_process.waitForStarted();
        while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
        }
        m_process.readLine(); // "ready"
    }
    ~AnsweringPeer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    AnsweringPeer(const AnsweringPeer&) = delete;
    AnsweringPeer& operator=(const AnsweringPeer&) = delete;

private:
    QProcess m_process;
};

} // namespace

TEST(MainPreloaderAnswerTest, OnlyTheFirstAnswerLineCountsAndItMayComeInPieces)
{
    struct Case
    {
        const char* answer;
        bool anotherCopy;
    };
    const Case cases[] = {
        {"VELKO\\n", true},          // the running copy's own answer
        {"velko\\r\\n", true},       // any case, any line end
        {"  Velko ready\\n", true},  // contained anywhere in the line
        {"VEL|KO\\n", true},         // the line arrives in two pieces
        {"VELKO", true},             // the peer closes after it without a line end
        {"HELLO\\nVELKO\\n", false}, // only the first line is read
        {"VELK0\\n", false},         // a zero, not an O
        {"VEL\\nKO\\n", false},      // split over two lines
        {"\\n", false},              // an empty line
        {"", false},                 // closed without a word
    };
    MainPreloader::Timings timings;
    timings.probeConnectMs = 1000;
    timings.probeReplyMs = 3000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const quint16 port = freePort();
        AnsweringPeer peer(port, QString::fromLatin1(c.answer));
        EXPECT_EQ(MainPreloader::probe(port, timings), c.anotherCopy);
    }
}
