// Session traffic against the Python supporter and the simulated bike: CAN frames both ways,
// the bootloader link, chat, torque-sensor parameter reads, frames of a session that is not the
// accepted one, and an escape left at one socket's end.
#include "RemoteSessionFixture.h"

#include "support/quorra/SimulatedTorqueSensor.h"
#include "support/connectivity/RecordingListener.h"
#include "support/quorra/SimulatedDfuPeer.h"
#include "quorra/torquesensor/TSParametersMS.h"

using namespace remotetest;
using gantrel::connectivity::CANMessage;
using gantrel::core::remote::Util;
using gantrel::test::RecordingListener;
using gantrel::test::eventually;
using gantrel::test::quorra::SimulatedTorqueSensor;

namespace {

class RemoteSessionTrafficTest : public RemoteSessionFixture
{
protected:
    static QByteArray frame(const char* bodyHex)
    {
        const QByteArray body = QByteArray::fromHex(bodyHex);
        std::vector<std::uint8_t> out(2 * static_cast<std::size_t>(body.size()) + 2);
        const std::size_t n = Util::frameInto(
            {reinterpret_cast<const std::uint8_t*>(body.constData()), static_cast<std::size_t>(body.size())}, out);
        return QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(n));
    }

    // A CAN_LISTEN (type 02) or CAN_UN_LISTEN (03) frame of `count` ids from `first` on.
    static QByteArray idFrame(std::uint8_t type, int first, int count)
    {
        QByteArray hex = QByteArray::number(type, 16).rightJustified(2, '0');
        for (int id = first; id < first + count; ++id)
            hex += QByteArray::number(id & 0xFF, 16).rightJustified(2, '0')
                   + QByteArray::number(id >> 8, 16).rightJustified(2, '0');
        return frame(hex.constData());
    }

    bool deviceGot(const QByteArray& bytes)
    {
        return eventually([&] {
            const auto writes = m_device->writes();
            return std::find(writes.begin(), writes.end(), bytes) != writes.end();
        });
    }
};

} // namespace

TEST_F(RemoteSessionTrafficTest, CanFramesTravelBothWays)
{
    reachSession();
    RecordingListener bikeSide;
    auto end = m_bike->newEnd();
    end->addMessageListener(&bikeSide, {0x123});
    // The supporter writes a frame onto the bike and listens to 0x456.
    m_peer->send(Util::encodeCanMessage(CANMessage(0x123, {0xDE, 0xAD}, 5)));
    m_peer->send(frame("025604"));
    const auto written = bikeSide.waitFor(1);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].dataBytes(), QByteArray::fromHex("dead"));
    ASSERT_TRUE(eventually([&] { return m_client->parasiteCAN()->listenedIds().contains(0x456); }));
    end->writeImpl(CANMessage(0x456, {0x01, 0xF0}, 77));
    end->writeImpl(CANMessage(0x457, {0x02}, 78)); // not listened: not sent
    const QString got = nextFrame();
    EXPECT_EQ(got, "0156044d0000000000000001f0");
    EXPECT_FALSE(m_peer->waitFor(QStringLiteral("frame"), 300ms));
    end->removeMessageListener(&bikeSide);
}

TEST_F(RemoteSessionTrafficTest, TheBootloaderLinkIsTheSupportersInRelayMode)
{
    reachSession();
    m_peer->send(frame("05")); // F0 05 F1: an empty chunk
    EXPECT_TRUE(deviceGot(QByteArray()));
    m_peer->send(frame("05f00102"));
    EXPECT_TRUE(deviceGot(QByteArray::fromHex("f00102")));
    m_device->receive(QByteArray::fromHex("c0ffee"));
    EXPECT_EQ(nextFrame(), "05c0ffee");
}

TEST_F(RemoteSessionTrafficTest, SerialChunksOfEverySizeReachTheSupporterWhole)
{
    reachSession();
    // Sizes on both sides of the relay's buffer on the stack; delimiters and the escape inside.
    for (const int size : {1, 512, 513, 1500}) {
        QByteArray chunk(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            chunk[i] = static_cast<char>(0xEE + i % 6);
        m_device->receive(chunk);
        EXPECT_EQ(nextFrame(), QStringLiteral("05") + QString::fromLatin1(chunk.toHex())) << size;
    }
}

TEST_F(RemoteSessionTrafficTest, ChatGoesBothWaysAndOwnLinesShowAfterAGoodWriteOnly)
{
    m_peer->set(QStringLiteral("handshake"), QString::number(kNow + 1000).prepend(QStringLiteral("OK ")));
    reachSession();
    m_peer->send(Util::encodeChatMessage(QStringLiteral("Hello  <b>Anna</b>"), 42));
    ASSERT_TRUE(eventually([&] { return chat().size() == 1; }));
    EXPECT_EQ(chat()[0].text, QStringLiteral("Hello <b>Anna</b>"));
    EXPECT_EQ(chat()[0].sender.name, QStringLiteral("Eve"));
    EXPECT_EQ(chat()[0].time, 42);

    m_client->sendMessage(QStringLiteral("  hi\u0007 there "));
    const QByteArray expected = Util::encodeChatMessage(QStringLiteral("hi there"), kNow + 1000);
    EXPECT_EQ(nextFrame(), QString::fromLatin1(expected.mid(1, expected.size() - 2).toHex()));
    ASSERT_EQ(chat().size(), 2u);
    EXPECT_EQ(chat()[1].sender.id, m_client->getRegisteredUser()->id);
    EXPECT_EQ(chat()[1].time, kNow + 1000);

    // The socket goes: a line typed now is neither sent nor shown.
    m_peer->closeSupporter();
    ASSERT_TRUE(m_peer->waitFor(QStringLiteral("closed")));
    ASSERT_TRUE(eventually([&] { return m_client->getState() != gantrel::core::remote::ClientState::IN_SESSION_SOCKET; }));
    m_client->sendMessage(QStringLiteral("lost"));
    EXPECT_EQ(chat().size(), 2u);
}

TEST_F(RemoteSessionTrafficTest, AnEscapeAtOneSocketsEndSparesTheNext)
{
    reachSession();
    m_peer->send(QByteArray::fromHex("f005f2"));
    m_peer->closeSupporter();
    ASSERT_TRUE(m_peer->waitFor(QStringLiteral("closed")));
    ASSERT_TRUE(m_peer->waitFor(QStringLiteral("hello"), 10s)); // the next socket's hand-shake
    ASSERT_TRUE(waitForState(gantrel::core::remote::ClientState::IN_SESSION_SOCKET));
    m_peer->send(frame("05abcd"));
    EXPECT_TRUE(deviceGot(QByteArray::fromHex("abcd")));
}

TEST_F(RemoteSessionTrafficTest, FramesOutsideTheAcceptedSessionAreIgnored)
{
    makeClient(settings());
    const QByteArray raw = QByteArray::fromHex("0501");
    const auto body = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(raw.constData()), 2);
    m_client->parseFrame(body); // no session
    start();
    ASSERT_TRUE(waitForState(gantrel::core::remote::ClientState::LOGGED_IN));
    m_peer->setSession(sessionJson("s1", "e1", m_client->getRegisteredUser()->id, true, true));
    ASSERT_TRUE(waitForState(gantrel::core::remote::ClientState::WAITING_CLIENT_APPROVAL));
    m_client->parseFrame(body); // a session the customer has not accepted
    const auto writes = m_device->writes();
    EXPECT_EQ(std::find(writes.begin(), writes.end(), QByteArray::fromHex("01")), writes.end());
}

// The supporter listens to at most ParasiteCAN::kMaxListenedIds ids; the ids beyond are refused
// with a chat answer for each frame, and the technician's console says so once for each run of
// refusals. Un-listening makes room again.
TEST_F(RemoteSessionTrafficTest, ListensBeyondTheBoundAreRefusedToBothSides)
{
    reachSession();
    const auto refusals = [&] {
        const QStringList lines = m_console->lines();
        return std::count_if(lines.begin(), lines.end(), [](const QString& l) { return l.contains("CAN listen refused"); });
    };
    const auto chatText = [&] {
        const QString chat = nextFrame(10s, "04"); // type, then eight bytes of time, then the text
        return QString::fromUtf8(QByteArray::fromHex(chat.mid(18).toLatin1()));
    };
    const auto relay = m_client->parasiteCAN();
    const int bound = static_cast<int>(gantrel::connectivity::remote::ParasiteCAN::kMaxListenedIds);
    for (int first = 0; first < 3000; first += 1000)
        m_peer->send(idFrame(0x02, first, 1000));
    EXPECT_EQ(chatText(), QStringLiteral("CAN listen refused for %1 ids: this tool listens to at most %2 CAN ids for the "
                                         "supporter; un-listen some first")
                              .arg(3000 - bound)
                              .arg(bound));
    m_peer->send(idFrame(0x02, 3000, 10));
    EXPECT_TRUE(chatText().startsWith(QStringLiteral("CAN listen refused for 10 ids")));
    EXPECT_EQ(relay->listenedIds().size(), static_cast<std::size_t>(bound));
    EXPECT_TRUE(relay->listenedIds().contains(bound - 1));
    EXPECT_FALSE(relay->listenedIds().contains(bound));
    EXPECT_EQ(refusals(), 1);

    // Room for ten after un-listening ten: taken without a word.
    m_peer->send(idFrame(0x03, 0, 10));
    m_peer->send(idFrame(0x02, 3000, 10));
    ASSERT_TRUE(eventually([&] { return relay->listenedIds().contains(3009); }));
    EXPECT_TRUE(nextFrame(300ms, "04").isEmpty());
    EXPECT_EQ(relay->listenedIds().size(), static_cast<std::size_t>(bound));
    // Full again: the next refusal reaches the technician again.
    m_peer->send(idFrame(0x02, 4000, 1));
    EXPECT_TRUE(chatText().startsWith(QStringLiteral("CAN listen refused for 1 ids")));
    ASSERT_TRUE(eventually([&] { return refusals() == 2; }));
}

TEST_F(RemoteSessionTrafficTest, UnknownFramesGiveOnlyAWarning)
{
    reachSession();
    m_console->clear();
    m_peer->send(frame("0001"));
    EXPECT_TRUE(eventually([&] {
        const QStringList lines = m_console->lines();
        return std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.endsWith("UNKNOWN FRAME: 00 01 "); });
    }));
}

class RemoteParameterReadTest : public RemoteSessionTrafficTest
{
protected:
    void SetUp() override
    {
        RemoteSessionTrafficTest::SetUp();
        m_sensor = &m_bike->add<SimulatedTorqueSensor>(SimulatedTorqueSensor::Options{});
        m_sensor->setItem(0x04, {0x11, 0x22, 0x33, 0x44}); // HARDWARE_REVISION, four bytes
        reachSession();
        // The program's own torque-sensor module reads the sensor's identity a while after it
        // hears it, so a session that is slow to come (a busy machine) lets that read reach the
        // sensor too. In the session the relay holds the bus and the modules write nothing more:
        // once what they asked before is answered and delivered, the sensor's requests are the
        // remote read's alone.
        ASSERT_TRUE(eventually([&] { return m_client->parasiteCAN()->isRelayActive(); }));
        ASSERT_TRUE(m_bike->bus()->waitUntilDelivered());
        ASSERT_TRUE(eventually([&] { return m_sensor->answersSent() == static_cast<int>(m_sensor->requests().size()); }));
        ASSERT_TRUE(m_bike->bus()->waitUntilDelivered());
        m_sensor->clearRequests();
    }
    SimulatedTorqueSensor* m_sensor = nullptr;
};

TEST_F(RemoteParameterReadTest, ACodeTwiceIsReadOnceAndAnsweredTwice)
{
    const auto& item = gantrel::quorra::torquesensor::TSParametersMS::TSParCmdReq::of(0x04);
    ASSERT_EQ(item.valueLength(), 4u);
    m_peer->send(frame("06010404"));
    // The sensor's answers also reach the supporter, as frames of a listened id.
    EXPECT_TRUE(nextFrame(10s, "011203").endsWith("318011223344"));
    EXPECT_EQ(nextFrame(10s, "06"), "06010411223344" "0411223344");
    EXPECT_EQ(m_sensor->requestCount(0x31), 1);
    EXPECT_TRUE(m_client->parasiteCAN()->listenedIds().contains(0x312));
}

TEST_F(RemoteParameterReadTest, CodesThatAllMapToNaAskNothing)
{
    m_peer->send(frame("060100fe"));
    m_peer->send(frame("0602")); // another operation: ignored
    EXPECT_FALSE(m_peer->waitFor(QStringLiteral("frame"), 500ms));
    EXPECT_EQ(m_sensor->requestCount(0x31), 0);
    EXPECT_FALSE(m_client->parasiteCAN()->listenedIds().contains(0x312));
}

TEST_F(RemoteParameterReadTest, AStateOtherThanOkIsAskedAgainUntilTheWaitHasPassed)
{
    m_sensor->setStateFor(0x31, 0x81);
    const auto started = std::chrono::steady_clock::now();
    m_peer->send(frame("060104"));
    ASSERT_TRUE(eventually([&] { return m_sensor->requestCount(0x31) >= 6; }));
    // Three passes of at least 300 ms each, then nothing is sent.
    ASSERT_TRUE(eventually([&] { return std::chrono::steady_clock::now() - started > 1200ms; }));
    EXPECT_TRUE(nextFrame(300ms, "06").isEmpty());
}

// The supporter's remote operations are taken up to a bound (the running one and those waiting);
// each one beyond it is refused with a chat answer to the supporter, and the technician's
// console says so once. Once the taken ones are answered, the next is taken again.
TEST_F(RemoteParameterReadTest, OperationsBeyondTheBoundAreRefusedToBothSides)
{
    const std::size_t bound = RemoteCustomerAuthenticator::MAX_REMOTE_OPERATIONS;
    const auto refusals = [&] {
        const QStringList lines = m_console->lines();
        return std::count_if(lines.begin(), lines.end(), [](const QString& l) { return l.contains("Remote operation refused"); });
    };
    m_sensor->setStateFor(0x31, 0x81); // not answered OK: each read runs its passes out
    for (std::size_t i = 0; i < bound + 2; ++i)
        m_peer->send(frame("060104"));
    for (int i = 0; i < 2; ++i) {
        const QString chat = nextFrame(10s, "04"); // type, then eight bytes of time, then the text
        ASSERT_FALSE(chat.isEmpty());
        EXPECT_TRUE(QString::fromUtf8(QByteArray::fromHex(chat.mid(18).toLatin1())).startsWith("Remote operation refused"))
            << chat.toStdString();
    }
    ASSERT_TRUE(eventually([&] { return refusals() >= 1; }));
    EXPECT_EQ(refusals(), 1);

    // The taken ones are answered now (the first may have run its passes out already, and a read
    // without every value sends nothing); then there is room again.
    m_sensor->clearStates();
    std::size_t answered = 0;
    while (nextFrame(bound == answered ? 300ms : 5s, "06") == "06010411223344")
        ++answered;
    EXPECT_GE(answered + 1, bound);
    EXPECT_LE(answered, bound);
    m_peer->send(frame("060104"));
    EXPECT_EQ(nextFrame(10s, "06"), "06010411223344");
    EXPECT_TRUE(nextFrame(300ms, "04").isEmpty());
}

TEST_F(RemoteParameterReadTest, AnAnswerOverItsBoundIsNotSent)
{
    // 210 four-byte items need 1050 answer bytes.
    QByteArray body = QByteArray::fromHex("0601");
    body.append(210, '\x04');
    std::vector<std::uint8_t> out(2 * static_cast<std::size_t>(body.size()) + 2);
    const std::size_t n = Util::frameInto(
        {reinterpret_cast<const std::uint8_t*>(body.constData()), static_cast<std::size_t>(body.size())}, out);
    m_peer->send(QByteArray(reinterpret_cast<const char*>(out.data()), static_cast<qsizetype>(n)));
    EXPECT_TRUE(eventually([&] {
        const QStringList lines = m_console->lines();
        return std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains("1050 answer bytes"); });
    }));
    EXPECT_EQ(m_sensor->requestCount(0x31), 0);
    EXPECT_FALSE(m_peer->waitFor(QStringLiteral("frame"), 300ms));
}

TEST_F(RemoteSessionTrafficTest, TheDisplaysDfuClientTalksToItsBootloaderThroughTheRelay)
{
    // A real serial device on a pty with the simulated DFU bootloader behind it.
    gantrel::test::quorra::SimulatedDfuPeer dfuPeer;
    auto device = std::make_shared<gantrel::connectivity::SerialDevice>(
        dfuPeer.devicePath(), "HMI", gantrel::connectivity::USBDeviceType::QUORRA_HMI_BL,
        gantrel::connectivity::SerialDevice::Timings{0ms, 0ms, 0, 2ms});
    ASSERT_TRUE(device->isConnected());
    m_bootloader->setSerialDevice(device);
    makeClient(settings());
    EXPECT_EQ(m_bootloader->getSerialDevice(), m_client->parasiteSerialDevice());
    EXPECT_EQ(m_client->parasiteSerialDevice()->getHostDevice(), device);
    // Relay mode off: the client's probe goes through the relay and its answers come back.
    EXPECT_TRUE(eventually([&] { return m_bootloader->isConnected(); }));
    EXPECT_GT(m_bootloader->getBootloaderVersion(), 0);
    m_client->destroy();
    EXPECT_EQ(m_bootloader->getSerialDevice(), device);
    // The device goes before its peer's pty does.
    m_bootloader->setSerialDevice(m_device);
}
