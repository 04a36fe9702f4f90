// A session with CAN traffic both ways (the bike's frames to the supporter on the interface's
// dispatcher threads, the supporter's frames onto the bike on the socket's thread) while the
// about window's destroy races it; afterwards the Quorra system has its interface back. Frames
// of several writers at once reach the supporter whole, all of them, each writer's in order.
#include "RemoteSessionFixture.h"

#include "support/connectivity/RecordingListener.h"

#include <atomic>
#include <map>
#include <thread>
#include <vector>

using namespace remotetest;
using gantrel::connectivity::CANMessage;
using gantrel::core::remote::Util;
using gantrel::test::RecordingListener;
using gantrel::test::eventually;

namespace {

class RemoteSessionThreadTest : public RemoteSessionFixture
{
};

} // namespace

TEST_F(RemoteSessionThreadTest, DestroyRacesTrafficBothWays)
{
    reachSession();
    RecordingListener bikeSide;
    auto end = m_bike->newEnd();
    end->addMessageListener(&bikeSide, {0x123});
    m_peer->send(QByteArray::fromHex("f0025604f1")); // CAN_LISTEN 0x456
    ASSERT_TRUE(eventually([&] { return m_client->parasiteCAN()->listenedIds().contains(0x456); }));

    std::atomic<bool> stop{false};
    std::thread bike([&] {
        std::uint8_t n = 0;
        while (!stop.load())
            end->writeImpl(CANMessage(0x456, {n++}, 1));
    });
    for (int i = 0; i < 20; ++i)
        m_peer->send(Util::encodeCanMessage(CANMessage(0x123, {static_cast<std::uint8_t>(i)}, 2)));
    ASSERT_TRUE(m_peer->waitFor(QStringLiteral("frame"), 10s)); // the bike's frames reach the supporter
    ASSERT_TRUE(bikeSide.waitForCount(1));                      // and the supporter's the bike

    std::thread destroyer([&] { m_client->destroy(); });
    destroyer.join();
    stop.store(true);
    bike.join();

    EXPECT_EQ(m_system->getCANIf(), m_bike->toolEnd());
    EXPECT_EQ(m_bootloader->getSerialDevice(), m_device);
    EXPECT_FALSE(m_client->parasiteCAN()->isRelayActive());
    ASSERT_TRUE(eventually([&] { return !m_client->isRunning(); }));
    end->removeMessageListener(&bikeSide);
}

TEST_F(RemoteSessionThreadTest, FramesOfSeveralWritersAtOnceArriveWholeAndInEachWritersOrder)
{
    reachSession();
    constexpr int kWriters = 4;
    constexpr int kFrames = 50;
    std::atomic<int> written{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kFrames; ++i) {
                // 0xF1 in every frame: an interleaved escape would show.
                if (m_client->accept(CANMessage(0x100 + w, {static_cast<std::uint8_t>(i), 0xF1}, i)))
                    ++written;
            }
        });
    }
    for (auto& t : writers)
        t.join();
    EXPECT_EQ(written.load(), kWriters * kFrames);
    std::map<int, std::vector<int>> heard; // writer -> frame numbers in arrival order
    for (int n = 0; n < kWriters * kFrames; ++n) {
        const QByteArray body = QByteArray::fromHex(nextFrame().toLatin1());
        ASSERT_EQ(body.size(), 13) << n;
        const int writer = static_cast<std::uint8_t>(body[1]);
        const int frame = static_cast<std::uint8_t>(body[11]);
        EXPECT_EQ(static_cast<std::uint8_t>(body[0]), 0x01);
        EXPECT_EQ(static_cast<std::uint8_t>(body[2]), 0x01);
        EXPECT_EQ(static_cast<std::uint8_t>(body[3]), frame); // the time stamp
        EXPECT_EQ(static_cast<std::uint8_t>(body[12]), 0xF1);
        heard[writer].push_back(frame);
    }
    std::vector<int> inOrder(kFrames);
    for (int i = 0; i < kFrames; ++i)
        inOrder[static_cast<std::size_t>(i)] = i;
    ASSERT_EQ(heard.size(), static_cast<std::size_t>(kWriters));
    for (const auto& [writer, frames] : heard)
        EXPECT_EQ(frames, inOrder) << writer;
}
