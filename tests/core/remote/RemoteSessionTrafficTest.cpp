// Session traffic against the Python supporter and the simulated bike: CAN frames both ways,
// the bootloader link, chat, frames of a session that is not the accepted one, and an escape
// left at one socket's end.
#include "RemoteSessionFixture.h"

#include "support/connectivity/RecordingListener.h"
#include "support/quorra/SimulatedDfuPeer.h"

using namespace remotetest;
using gantrel::connectivity::CANMessage;
using gantrel::core::remote::Util;
using gantrel::test::RecordingListener;
using gantrel::test::eventually;

namespace {

class RemoteSessionTrafficTest : public RemoteSessionFixture
{
protected:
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
// with a chat answer that counts them (those refused within a second of it in the next one), and
// the technician's console says so once for each run of refusals. Un-listening makes room again.
TEST_F(RemoteSessionTrafficTest, ListensBeyondTheBoundAreRefusedToBothSides)
{
    reachSession();
    const auto refusals = [&] {
        const QStringList lines = m_console->lines();
        return std::count_if(lines.begin(), lines.end(),
                             [](const QString& l) { return l.contains("CAN listen refused"); });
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
        return std::any_of(lines.begin(), lines.end(),
                           [](const QString& l) { return l.endsWith("UNKNOWN FRAME: 00 01 "); });
    }));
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
