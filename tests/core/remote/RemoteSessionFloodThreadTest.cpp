// A supporter that streams refused frames without pause while the tool answers them: every
// frame it sent reaches the bike's CAN bus and the display bootloader's link exactly once and in
// order, nothing else does, the answers stay bounded, and its close still ends the session.
#include "RemoteSessionFixture.h"

#include "core/remote/quorra/QuorraRemoteOperations.h"
#include "support/connectivity/RecordingListener.h"

#include <QRegularExpression>

using namespace remotetest;
using gantrel::connectivity::CANMessage;
using gantrel::connectivity::remote::ParasiteCAN;
using gantrel::core::remote::Util;
using gantrel::test::RecordingListener;
using gantrel::test::eventually;

namespace {

class RemoteSessionFloodThreadTest : public RemoteSessionFixture
{
protected:
    // A CAN_LISTEN (type 02) or CAN_UN_LISTEN (03) frame of the ids.
    static QByteArray idFrame(std::uint8_t type, const std::vector<int>& ids)
    {
        QByteArray hex = QByteArray::number(type, 16).rightJustified(2, '0');
        for (const int id : ids)
            hex += QByteArray::number(id & 0xFF, 16).rightJustified(2, '0')
                   + QByteArray::number(id >> 8, 16).rightJustified(2, '0');
        return frame(hex.constData());
    }
    static std::vector<int> idRange(int first, int count)
    {
        std::vector<int> ids(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            ids[static_cast<std::size_t>(i)] = first + i;
        return ids;
    }

    // Listens to the relay's whole bound, ids 0 to kMaxListenedIds - 1.
    void fillListenBound()
    {
        const int bound = static_cast<int>(ParasiteCAN::kMaxListenedIds);
        for (int first = 0; first < bound; first += 1000)
            m_peer->send(idFrame(0x02, idRange(first, std::min(1000, bound - first))));
        ASSERT_TRUE(
            eventually([&] { return m_client->parasiteCAN()->listenedIds().size() == ParasiteCAN::kMaxListenedIds; }));
    }

    // The chat texts the supporter receives until none comes for `settle`.
    std::vector<QString> chatTexts(std::chrono::milliseconds settle = 50ms)
    {
        std::vector<QString> texts;
        while (true) {
            const QString hex = nextFrame(settle, "04"); // type, eight bytes of time, the text
            if (hex.isEmpty())
                return texts;
            texts.push_back(QString::fromUtf8(QByteArray::fromHex(hex.mid(18).toLatin1())));
        }
    }

    int consoleLines(const char* text) const
    {
        const QStringList lines = m_console->lines();
        return static_cast<int>(
            std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(text); }));
    }

    // The supporter closes; the session socket must go (the loop then leaves IN_SESSION_SOCKET)
    // while nobody reads what the supporter heard.
    void expectCloseNoticed()
    {
        m_peer->closeSupporter();
        EXPECT_TRUE(eventually([&] { return m_client->getState() != ClientState::IN_SESSION_SOCKET; }));
        EXPECT_TRUE(eventually([&] { return !m_client->parasiteCAN()->isRelayActive(); }));
        EXPECT_TRUE(m_peer->waitFor(QStringLiteral("closed"), 20s));
    }

    // A raw chunk after the frames sent before it: the tool has read them all once it is written.
    void sendMarkerAndWait(const QByteArray& marker)
    {
        m_peer->send(Util::encodeRawMessage(
            {reinterpret_cast<const std::uint8_t*>(marker.constData()), static_cast<std::size_t>(marker.size())}));
        ASSERT_TRUE(eventually(
            [&] {
                const auto writes = m_device->writes();
                return !writes.empty() && writes.back() == marker;
            },
            60s));
    }
};

// The refused frames carry every byte value, the frame types among them, so that a frame read
// from the wrong place shows as a CAN write, a serial write or an unknown frame.
TEST_F(RemoteSessionFloodThreadTest, RefusedListensInAStreamLetOnlyTheSupportersFramesThrough)
{
    reachSession();
    RecordingListener bikeSide;
    auto end = m_bike->newEnd();
    end->addMessageListener(&bikeSide, {}); // every id
    fillListenBound();
    m_console->clear();
    const std::size_t localWrites = m_device->writes().size(); // the bootloader's before relay mode

    constexpr int kFrames = 2000;
    constexpr int kIdsPerFrame = 839; // 1679-byte bodies
    QByteArray stream;
    std::vector<QByteArray> rawSent;
    std::vector<std::uint8_t> canSent;
    for (int i = 0; i < kFrames; ++i) {
        std::vector<int> ids(kIdsPerFrame);
        for (int k = 0; k < kIdsPerFrame; ++k)
            ids[static_cast<std::size_t>(k)] = 0x800 + (i * kIdsPerFrame + k) % 0xF000;
        stream += idFrame(0x02, ids);
        if (i % 50 == 0) {
            const auto n = static_cast<std::uint8_t>(i / 50);
            stream += Util::encodeCanMessage(CANMessage(0x123, {n, 0xF1}, n));
            canSent.push_back(n);
            const QByteArray raw = QByteArray::fromHex("abf0") + char(n);
            stream += Util::encodeRawMessage({reinterpret_cast<const std::uint8_t*>(raw.constData()), 3});
            rawSent.push_back(raw);
        }
    }
    // The end marker: one more raw chunk after every refused frame.
    const QByteArray last = QByteArray::fromHex("e0d0c0");
    stream += Util::encodeRawMessage({reinterpret_cast<const std::uint8_t*>(last.constData()), 3});
    rawSent.push_back(last);
    m_peer->send(stream);

    ASSERT_TRUE(eventually(
        [&] {
            const auto writes = m_device->writes();
            return !writes.empty() && writes.back() == last;
        },
        60s));
    ASSERT_TRUE(m_bike->bus()->waitUntilDelivered());
    const auto writes = m_device->writes();
    EXPECT_EQ(std::vector<QByteArray>(writes.begin() + static_cast<std::ptrdiff_t>(localWrites), writes.end()), rawSent);
    std::vector<std::uint8_t> canHeard;
    for (const CANMessage& message : bikeSide.frames()) {
        EXPECT_EQ(message.getId(), 0x123);
        canHeard.push_back(message.dataBytes().isEmpty() ? 0xFF : static_cast<std::uint8_t>(message.dataBytes()[0]));
    }
    EXPECT_EQ(canHeard, canSent);
    EXPECT_EQ(consoleLines("UNKNOWN FRAME"), 0);
    EXPECT_EQ(m_client->parasiteCAN()->listenedIds().size(), ParasiteCAN::kMaxListenedIds);
    expectCloseNoticed();
    end->removeMessageListener(&bikeSide);
}

// Bursts of refusals of both kinds, then the supporter closes: the close is noticed.
TEST_F(RemoteSessionFloodThreadTest, TheSupportersCloseEndsTheSessionAfterAFloodOfRefusals)
{
    reachSession();
    fillListenBound();
    QByteArray listens;
    for (int i = 0; i < 10000; ++i)
        listens += idFrame(0x02, {0x900 + i});
    QByteArray operations;
    for (int i = 0; i < 1000; ++i)
        operations += frame("060104");
    m_peer->send(operations);
    m_peer->send(listens);
    sendMarkerAndWait(QByteArray::fromHex("e0d0c0"));
    expectCloseNoticed();
}

// A flood of refused frames gets at most one chat answer and one console line a second, and the
// answers count every refused id; un-listening ids that were never listened re-arms nothing.
TEST_F(RemoteSessionFloodThreadTest, RefusalsAreToldAtMostOnceASecondWithTheirCount)
{
    reachSession();
    fillListenBound();
    m_console->clear();
    constexpr int kFrames = 20000;
    QByteArray stream;
    for (int i = 0; i < kFrames; ++i) {
        stream += idFrame(0x02, {0x900 + i % 1000});
        if (i % 40 == 0)
            stream += idFrame(0x03, {0x7000 + i}); // never listened
    }
    const auto started = std::chrono::steady_clock::now();
    m_peer->send(stream);
    // Every refused id is counted in some answer; the last ones come at most a second later.
    std::vector<QString> texts;
    int counted = 0;
    const QRegularExpression count(QStringLiteral("^CAN listen refused for (\\d+) ids"));
    ASSERT_TRUE(eventually(
        [&] {
            for (const QString& text : chatTexts()) {
                texts.push_back(text);
                const auto match = count.match(text);
                EXPECT_TRUE(match.hasMatch()) << text.toStdString();
                counted += match.captured(1).toInt();
            }
            return counted >= kFrames;
        },
        60s))
        << counted << " counted in " << texts.size()
        << " answers, the last: " << (texts.empty() ? "" : texts.back().toStdString());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(counted, kFrames);
    EXPECT_LE(static_cast<double>(texts.size()), seconds + 1.0) << texts.size() << " answers in " << seconds << " s";
    EXPECT_TRUE(chatTexts(1500ms).empty());
    EXPECT_EQ(consoleLines("CAN listen refused"), 1);
    expectCloseNoticed();
}

} // namespace
