/*
 * Exercises a LinuxSocketCan with its threads running, on a fake socket whose far end the tests
 * hold. Frames sent into the far end have to come out at the received listener; messages passed to
 * writeImpl are queued, sent by the interface's thread, read back at the far end and reported to
 * the sent listener. Nearly all effects appear on other threads, so the tests wait with a time
 * limit. The command runner, the channel opener and the timings are static and are reset after
 * each test.
 */
#include "connectivity/socketcan/LinuxSocketCan.h"
#include "connectivity/socketcan/NativeCanUtils.h"

#include "support/connectivity/FakeCanSocket.h"
#include "support/connectivity/FakeCommandRunner.h"
#include "support/connectivity/RecordingListener.h"

#include "support/utility/Eventually.h"
#include <gtest/gtest.h>

#include <linux/can.h>
#include <linux/can/error.h>

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace gantrel::connectivity;
using namespace gantrel::connectivity::socketcan;
using namespace std::chrono_literals;
using gantrel::test::FakeCanSocket;
using gantrel::test::FakeCommandRunner;
using gantrel::test::RecordingListener;

namespace {

const std::string kShowCan0 = "ip -det link show dev can0";

class LinuxSocketCanThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        runner = std::make_shared<FakeCommandRunner>();
        NativeCanUtils::setCommandRunner(runner);
        LinuxSocketCan::setChannelOpener(bus.opener());
        // The adapter is already up as a classic one, so open() takes it as it runs and needs no
        // set-up command.
        runner->answer(kShowCan0, 0, {"3: can0: <NOARP,UP,LOWER_UP,ECHO> mtu 16 state UP", "bitrate 250000"});
        runner->answer("pkexec ip -batch -", 0);
    }
    void TearDown() override
    {
        // Stopping the interface first ends its thread while the bus and the listeners still
        // exist. The pointer is null if a test never got an interface.
        if (can)
            can->disconnect();
        LinuxSocketCan::setChannelOpener(nullptr);
        // Undoes the timings a test may have set, which would otherwise apply to later tests.
        LinuxSocketCan::setTimings({});
        NativeCanUtils::setCommandRunner(nullptr);
    }

    // The flag says what the adapter may do, not what it runs: with the answer from SetUp the bus
    // is classic either way.
    void open(bool fd = true)
    {
        can = LinuxSocketCan::init("can0", fd);
        ASSERT_TRUE(can);
        can->addMessageListener(&received);
        can->addOutgoingMessageListener(&sent);
    }

    std::shared_ptr<FakeCommandRunner> runner;
    FakeCanSocket bus;
    RecordingListener received;
    RecordingListener sent;
    // Declared last and so released first, before the listeners and the bus it works with.
    std::shared_ptr<LinuxSocketCan> can;
};

// Holds each delivery of the marker id until as many are held at once as the interface has
// dispatcher threads: then every thread has ended the delivery it ran before, so every frame
// received before the markers has reached every listener.
class DeliveryBarrier : public gantrel::connectivity::CANMessageListener
{
public:
    DeliveryBarrier(std::int32_t markerId, int threads) : m_markerId(markerId), m_threads(threads) {}
    void receiveCANMessage(const CANMessage& message) override
    {
        // Other frames pass through without waiting, so only markers hold a dispatcher thread.
        if (message.getId() != m_markerId)
            return;
        std::unique_lock lock(m_mutex);
        // The count never goes down, so once it reaches the number of threads the condition stays
        // true for each waiter. With three threads, the first two markers wait and the third
        // releases all of them.
        ++m_inside;
        m_changed.notify_all();
        // The limit keeps a lost marker from blocking the dispatcher threads for good.
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_inside >= m_threads; });
    }
    // Called from the test thread; false means that too few markers arrived within the limit.
    bool reached()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_inside >= m_threads; });
    }

private:
    const std::int32_t m_markerId;
    const int m_threads;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_inside = 0;
};

std::uint32_t idWordOf(const std::vector<std::uint8_t>& record)
{
    // Copied rather than cast, since the vector's bytes need not be aligned for a 32-bit read. The
    // record must hold at least 4 bytes.
    std::uint32_t word;
    std::memcpy(&word, record.data(), 4);
    return word;
}

} // namespace

TEST_F(LinuxSocketCanThreadTest, ReceivedFramesReachTheListenersRemoteAndErrorFramesDoNot)
{
    open();
    auto record = FakeCanSocket::classicFrame(0x100 | CAN_RTR_FLAG, {0, 0});
    ASSERT_TRUE(bus.sendToInterface(record.data(), record.size()));
    record = FakeCanSocket::classicFrame(CAN_ERR_FLAG | CAN_ERR_BUSOFF, {});
    ASSERT_TRUE(bus.sendToInterface(record.data(), record.size()));
    record = FakeCanSocket::classicFrame(0x123, {1, 2, 3});
    ASSERT_TRUE(bus.sendToInterface(record.data(), record.size()));
    record = FakeCanSocket::classicFrame(0x800 | CAN_EFF_FLAG, {4});
    ASSERT_TRUE(bus.sendToInterface(record.data(), record.size()));
    record = FakeCanSocket::fdFrame(0x124, std::vector<std::uint8_t>(20, 7), CANFD_BRS | CANFD_FDF);
    ASSERT_TRUE(bus.sendToInterface(record.data(), record.size()));

    auto frames = received.waitFor(3);
    ASSERT_EQ(frames.size(), 3u);
    // Several dispatcher threads deliver the frames, so their order of arrival is not fixed and
    // they are sorted by id before the checks.
    std::sort(frames.begin(), frames.end(), [](auto& a, auto& b) { return a.getId() < b.getId(); });
    EXPECT_EQ(frames[0].getId(), 0x123);
    EXPECT_FALSE(frames[0].isExtended());
    EXPECT_EQ(frames[0].getLength(), 3u);
    EXPECT_EQ(frames[1].getId(), 0x124);
    EXPECT_EQ(frames[1].getLength(), 20u);
    EXPECT_EQ(frames[2].getId(), 0x800);
    EXPECT_TRUE(frames[2].isExtended());
    // Markers after all of them: once the barrier holds one on every dispatcher thread, a remote
    // or error frame passed on would have arrived.
    DeliveryBarrier barrier(0x7AA, can->dispatcherThreads());
    can->addMessageListener(&barrier);
    // One marker for each thread: a held thread cannot take a second one, so the markers spread
    // over all of them.
    for (int i = 0; i < can->dispatcherThreads(); ++i) {
        record = FakeCanSocket::classicFrame(0x7AA, {});
        ASSERT_TRUE(bus.sendToInterface(record.data(), record.size()));
    }
    ASSERT_TRUE(barrier.reached());
    // The barrier is destroyed at the end of this test while the interface lives on until
    // TearDown.
    can->removeMessageListener(&barrier);
    std::size_t others = 0;
    // The received listener sees the markers as well, so they are left out; each comparison adds 0
    // or 1.
    for (const CANMessage& f : received.frames())
        others += f.getId() != 0x7AA;
    EXPECT_EQ(others, 3u);
}

TEST_F(LinuxSocketCanThreadTest, QueuedFramesGoOutAndReachTheSentListeners)
{
    open();
    ASSERT_TRUE(can->writeImpl(CANMessage(0x321, {0xAA, 0xBB})));
    const auto record = bus.receiveFromInterface(2s);
    ASSERT_TRUE(record);
    // Two bytes fit a classic record, and the plain id word below shows that no format bit was
    // added.
    EXPECT_EQ(record->size(), sizeof(can_frame));
    EXPECT_EQ(idWordOf(*record), 0x321u);
    const auto frames = sent.waitFor(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].getId(), 0x321);
    EXPECT_EQ(frames[0].getLength(), 2u);
}

TEST_F(LinuxSocketCanThreadTest, SendsKeepTheirSpacing)
{
    // Set before open(), so the interface starts with these values.
    LinuxSocketCan::setTimings({std::chrono::milliseconds(2), 30ms, 15ms});
    open();
    // Measured from before the first write: the second frame cannot arrive earlier than one
    // spacing after the first was sent, however late this thread sees the first one.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(can->writeImpl(CANMessage(0x1, {1})));
    ASSERT_TRUE(can->writeImpl(CANMessage(0x2, {2})));
    ASSERT_TRUE(bus.receiveFromInterface(2s));
    ASSERT_TRUE(bus.receiveFromInterface(2s));
    // 25 ms leaves a little room below the 30 ms timing but is still more than the 15 ms one.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 25ms);
}

TEST_F(LinuxSocketCanThreadTest, FramesLongerThanClassicAreRefusedOnAClassicAdapter)
{
    open(false);
    EXPECT_FALSE(can->writeImpl(CANMessage(0x100, std::vector<std::uint8_t>(12, 1))));
    // Eight bytes is the longest classic payload and has to pass.
    EXPECT_TRUE(can->writeImpl(CANMessage(0x100, std::vector<std::uint8_t>(8, 1))));
}

TEST_F(LinuxSocketCanThreadTest, AfterDisconnectNothingIsQueuedAndTheThreadHasEnded)
{
    open();
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(can->disconnect());
    // The text is complete as soon as disconnect() returns, which shows that it waits for the
    // thread to end.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "LinuxSocketCan thread for can0 stopped\n");
    EXPECT_FALSE(can->isConnected());
    EXPECT_FALSE(can->writeImpl(CANMessage(0x1, {1})));
}

TEST_F(LinuxSocketCanThreadTest, ABusErrorStopsTheInterface)
{
    open();
    // Closing the far end makes the next write fail with a broken pipe.
    bus.closeBusEnds();
    // The write is still accepted because it only queues the message. The failure comes later,
    // when the thread sends it, so the stop is polled for below.
    ASSERT_TRUE(can->writeImpl(CANMessage(0x1, {1})));
    EXPECT_TRUE(gantrel::test::eventually([&] { return !can->isConnected(); }));
    EXPECT_FALSE(can->writeImpl(CANMessage(0x1, {1})));
}

TEST_F(LinuxSocketCanThreadTest, ReInitialisationEndsTheOldThreadBeforeTheNewChannel)
{
    open();
    runner->clearCalls();
    // Asking for the configuration in use succeeds without a command and without opening a second
    // channel.
    EXPECT_TRUE(can->reInitialize(CanConfig::CLASSIC)); // already on it
    EXPECT_TRUE(runner->calls().empty());
    EXPECT_EQ(bus.openings(), 1);

    EXPECT_TRUE(can->reInitialize(CanConfig::FD));
    EXPECT_EQ(can->getCurrentCanConfig(), CanConfig::FD);
    EXPECT_EQ(bus.openings(), 2);
    EXPECT_TRUE(can->isConnected());
    // The interface was up: taken down first, then set up for the new bus.
    const auto calls = runner->calls();
    ASSERT_FALSE(calls.empty());
    // rfind with position 0 only matches at the start, so this checks that the batch begins with
    // the down command.
    EXPECT_EQ(calls.back().standardInput.rfind("link set can0 down\n", 0), 0u);

    // The new channel is the live one.
    ASSERT_TRUE(can->writeImpl(CANMessage(0x55, std::vector<std::uint8_t>(12, 3))));
    const auto record = bus.receiveFromInterface(2s);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size(), sizeof(canfd_frame));
    // Byte 5 is the flags field of the FD record; its value shows that the new channel sends as
    // FD.
    EXPECT_EQ((*record)[5], CANFD_BRS | CANFD_FDF);
}

TEST_F(LinuxSocketCanThreadTest, AFailedReInitialisationLeavesTheInterfaceStopped)
{
    open();
    // Replaces the successful answer from SetUp, so the set-up for the new bus fails after the old
    // thread has ended.
    runner->answer("pkexec ip -batch -", 126);
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(can->reInitialize(CanConfig::FD));
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(can->isConnected());
    // The new configuration is not taken over when its set-up fails.
    EXPECT_EQ(can->getCurrentCanConfig(), CanConfig::CLASSIC);
}

TEST_F(LinuxSocketCanThreadTest, AVirtualInterfaceReadsItsConfigurationOnceNotPerFrame)
{
    runner->setModules(std::vector<std::string>{"vcan"});
    runner->answer("ip -det link show dev vcan0", 0, {"5: vcan0: <NOARP,UP,LOWER_UP> mtu 72 state UNKNOWN"});
    // Classic is asked for, but the interface is already up with mtu 72, the size of an FD record,
    // so it stays FD.
    can = LinuxSocketCan::initVirtual("vcan0", CanConfig::CLASSIC);
    ASSERT_TRUE(can);
    can->addMessageListener(&received);
    EXPECT_EQ(can->getCurrentCanConfig(), CanConfig::FD); // adopted as it runs
    // Counted after the set-up, so any query made while frames arrive would raise the number
    // compared at the end.
    const auto queries = runner->calls().size();
    for (int i = 0; i < 20; ++i) {
        const auto record = FakeCanSocket::classicFrame(0x712, {1, 2});
        ASSERT_TRUE(bus.sendToInterface(record.data(), record.size()));
    }
    const auto frames = received.waitFor(20);
    ASSERT_EQ(frames.size(), 20u);
    EXPECT_EQ(frames[0].getId(), 0x232); // the Kovanta re-labelling saw the configuration
    EXPECT_EQ(runner->calls().size(), queries);
}
