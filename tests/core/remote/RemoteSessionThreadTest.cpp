// A session with CAN traffic both ways (the bike's frames to the supporter on the interface's
// dispatcher threads, the supporter's frames onto the bike on the socket's thread) while the
// about window's destroy races it; afterwards the Quorra system has its interface back.
#include "RemoteSessionFixture.h"

#include "support/connectivity/RecordingListener.h"

#include <atomic>
#include <thread>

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
