// The Torvel heart-beat of the main window: the version bytes, the sequence counter and the
// role byte as a fake USB link receives them, stops before and while a loop runs, restarts,
// and starts and stops racing from several threads.
#include "TestMainControllers.h"

#include "support/core/ShellFixture.h"
#include "support/utility/Eventually.h"

#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace gantrel::core::controllers {
namespace {

using namespace std::chrono_literals;
using auth::AuthRoles;
using test::PlainMainController;

// Records every payload; the first send can be held until released.
class FakeTorvelLink : public TorvelUsbCommunicator
{
public:
    void sendHeartBeat(const QByteArray& payload) override
    {
        if (m_sending.exchange(true))
            m_overlapped = true;
        std::unique_lock lock(m_mutex);
        m_frames.push_back(payload);
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_holdFirst || m_frames.size() > 1 || m_released; });
        m_sending = false;
    }
    // Whether two sends ever ran at the same time.
    bool overlapped() const { return m_overlapped; }
    void holdFirstFrame() { m_holdFirst = true; }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    bool waitFor(std::size_t count, std::chrono::milliseconds limit = 10s)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return m_frames.size() >= count; });
    }
    std::vector<QByteArray> frames() const
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<QByteArray> m_frames;
    bool m_holdFirst = false;
    bool m_released = false;
    std::atomic<bool> m_sending{false};
    std::atomic<bool> m_overlapped{false};
};

TEST(BreHeartBeatVersion, FromThePackedVersionElseFromTheText)
{
    struct Case
    {
        qint64 raw;
        const char* text;
        std::array<std::uint8_t, 3> bytes;
    };
    const Case cases[] = {
        {0, "1.4.2", {1, 4, 2}},
        {0, "v1.4.2", {1, 4, 2}},
        {0, "2.0", {2, 0, 0}},
        {0, "dev", {0, 0, 0}},
        {0, "1.4.2-rc1", {1, 4, 2}},
        {0, "0.9", {0, 0, 0}},
        {(qint64(1) << 32) | (qint64(9) << 24) | (qint64(3) << 16), "7.7.7", {1, 9, 3}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BreMainDuties::heartBeatVersion(c.raw, QString::fromLatin1(c.text)), c.bytes) << c.text;
}

class BreHeartBeatTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_main = std::make_unique<PlainMainController>();
        m_main->brenna().setHeartBeatPeriod(1ms);
        m_main->brenna().setTorvelCommunicatorProvider([link = m_link] { return link; });
    }
    void TearDown() override
    {
        m_link->release();
        m_main.reset();
        ShellFixture::TearDown();
    }

    // Waits until every heart-beat loop queued so far has ended.
    bool loopsEnded() const
    {
        return gantrel::test::eventually([&] { return m_main->brenna().heartBeatLoopsPending() == 0; });
    }

    std::unique_ptr<PlainMainController> m_main;
    std::shared_ptr<FakeTorvelLink> m_link = std::make_shared<FakeTorvelLink>();
};

TEST_F(BreHeartBeatTest, CounterRunsFromZeroAndWrapsAfter255)
{
    m_main->setRole(AuthRoles::DEALER);
    m_main->brenna().startSendingBreHeartBeat();
    ASSERT_TRUE(m_link->waitFor(258));
    m_main->brenna().stopSendingBreHeartBeat();
    const auto frames = m_link->frames();
    for (const QByteArray& frame : frames)
        ASSERT_EQ(frame.size(), 5);
    EXPECT_EQ(quint8(frames[0][4]), 0);
    EXPECT_EQ(quint8(frames[5][4]), 5); // the sixth frame
    EXPECT_EQ(quint8(frames[255][4]), 255);
    EXPECT_EQ(quint8(frames[256][4]), 0); // the 257th
    EXPECT_EQ(quint8(frames[257][4]), 1);
    EXPECT_EQ(quint8(frames[0][3]), 1); // DEALER's position among the roles
}

TEST_F(BreHeartBeatTest, StopEndsTheRunningLoopBeforeItsNextFrame)
{
    m_main->brenna().setHeartBeatPeriod(20ms);
    m_main->brenna().startSendingBreHeartBeat();
    ASSERT_TRUE(m_link->waitFor(3));
    EXPECT_TRUE(m_main->brenna().isSendingBreHeartBeat());
    m_main->brenna().stopSendingBreHeartBeat();
    const std::size_t atStop = m_link->frames().size();
    EXPECT_FALSE(m_main->brenna().isSendingBreHeartBeat());
    ASSERT_TRUE(loopsEnded());
    EXPECT_LE(m_link->frames().size(), atStop + 1); // at most a send already under way
}

TEST_F(BreHeartBeatTest, StopBeforeTheNewLoopBeganStillEndsIt)
{
    // The first loop is held in its first send; a second start queues its loop behind it and a
    // stop follows before that loop began.
    m_link->holdFirstFrame();
    m_main->brenna().startSendingBreHeartBeat();
    ASSERT_TRUE(m_link->waitFor(1));
    m_main->brenna().startSendingBreHeartBeat();
    m_main->brenna().stopSendingBreHeartBeat();
    m_link->release();
    ASSERT_TRUE(loopsEnded()); // the held loop and the one queued behind it
    EXPECT_EQ(m_link->frames().size(), 1u);
    EXPECT_FALSE(m_main->brenna().isSendingBreHeartBeat());
}

TEST_F(BreHeartBeatTest, RestartBeginsANewLoopAtCounterZero)
{
    m_main->brenna().setHeartBeatPeriod(5ms);
    m_main->brenna().startSendingBreHeartBeat();
    ASSERT_TRUE(m_link->waitFor(4));
    m_main->brenna().startSendingBreHeartBeat();
    const std::size_t before = m_link->frames().size();
    ASSERT_TRUE(m_link->waitFor(before + 3));
    m_main->brenna().stopSendingBreHeartBeat();
    const auto frames = m_link->frames();
    int restarts = 0;
    for (std::size_t i = 1; i < frames.size(); ++i)
        restarts += quint8(frames[i][4]) == 0;
    EXPECT_EQ(restarts, 1);
}

TEST_F(BreHeartBeatTest, WithoutAUsbLinkTheLoopEndsSilently)
{
    m_main->brenna().setTorvelCommunicatorProvider({});
    m_main->brenna().startSendingBreHeartBeat();
    ASSERT_TRUE(loopsEnded());
    EXPECT_FALSE(m_main->brenna().isSendingBreHeartBeat());
    EXPECT_TRUE(m_link->frames().empty());
}

TEST_F(BreHeartBeatTest, RacingStartsAndStopsLeaveOneLoopOrNone)
{
    m_main->brenna().setHeartBeatPeriod(1ms);
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([this, t] {
            for (int i = 0; i < 50; ++i) {
                if ((i + t) % 3 == 0)
                    m_main->brenna().stopSendingBreHeartBeat();
                else
                    m_main->brenna().startSendingBreHeartBeat();
                std::this_thread::sleep_for(200us);
            }
        });
    for (auto& caller : callers)
        caller.join();
    m_main->brenna().stopSendingBreHeartBeat();
    // No loop is left running or queued: nothing sends any more.
    ASSERT_TRUE(loopsEnded());
    EXPECT_FALSE(m_main->brenna().isSendingBreHeartBeat());
    EXPECT_FALSE(m_link->overlapped());
}

} // namespace
} // namespace gantrel::core::controllers
