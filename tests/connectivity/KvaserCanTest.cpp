/*
 * Drives KvaserCan through a fake CANlib that is loaded as a real shared library. The tests steer
 * the fake through its exported fakecanlib_ functions: they push frames to be received, pop frames
 * that were sent, and inject failures. The binding is a process-wide instance, set before each
 * fixture test and dropped after it. Frames and failures are handled on another thread, so results
 * are polled or awaited rather than read at once.
 */
#include "connectivity/CanSetUpError.h"
#include "connectivity/kvaser/Canlib.h"
#include "connectivity/kvaser/CanlibException.h"
#include "connectivity/kvaser/KvaserCan.h"

#include "support/connectivity/FakeVendorLibrary.h"
#include "support/connectivity/RecordingListener.h"
#include "support/connectivity/fakes/FakeVendorControl.h"

#include "support/utility/Eventually.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

using namespace gantrel::connectivity;
using namespace gantrel::connectivity::kvaser;
using namespace std::chrono_literals;
using gantrel::test::FakeVendorLibrary;
using gantrel::test::RecordingListener;

namespace {

class KvaserCanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes first, so settings from an earlier test, such as a failing open, do not
        // reach this one.
        fake.call<fakecanlib_reset_fn>("fakecanlib_reset")();
        Canlib::setInstance(Canlib::load(fake.path()));
    }
    // Runs before the fixture's members are destroyed, so the shared binding is dropped while the
    // fake still exists.
    void TearDown() override { Canlib::setInstance(nullptr); }

    // Polls because a frame accepted by writeImpl leaves later, on another thread. After 2000
    // tries with a 1 ms sleep each, so at least two seconds, it gives up and returns false; data
    // is then unchanged.
    bool nextWritten(int channel, long& id, std::vector<std::uint8_t>& data, unsigned& flags)
    {
        const auto pop = fake.call<fakecanlib_pop_tx_fn>("fakecanlib_pop_tx");
        // 64 bytes is the longest CAN FD payload.
        std::uint8_t bytes[64];
        unsigned dlc = 0;
        for (int i = 0; i < 2000; ++i) {
            if (pop(channel, &id, bytes, &dlc, &flags)) {
                data.assign(bytes, bytes + dlc);
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    FakeVendorLibrary fake{"FakeCanlib"};
};

} // namespace

TEST(CanlibTest, AMissingLibraryLeavesTheBindingAbsent)
{
    Canlib::setInstance(nullptr);
    ::testing::internal::CaptureStderr();
    const auto binding = Canlib::loadNativeLibrary();
    const auto err = ::testing::internal::GetCapturedStderr();
    // On a machine with the real CANlib the missing library cannot be tested, so the rest is
    // skipped.
    if (binding)
        GTEST_SKIP() << "CANlib is installed here";
    EXPECT_THAT(err, ::testing::HasSubstr("CANlib cannot be loaded"));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(KvaserCan::open(0, CanConfig::CLASSIC, false), nullptr);
    ::testing::internal::GetCapturedStderr();
}

TEST_F(KvaserCanTest, AChannelCarriesFramesBothWays)
{
    auto can = KvaserCan::open(2, CanConfig::CLASSIC, false);
    ASSERT_TRUE(can);
    EXPECT_TRUE(can->isConnected());
    // Channels count from 0 but are shown from 1: channel 2 is named KvaserCan3.
    EXPECT_EQ(can->toString(), "KvaserCan3");
    EXPECT_EQ(can->getCanType(), CANInterfaceType::KVASER);
    EXPECT_EQ(fake.call<fakecanlib_is_on_bus_fn>("fakecanlib_is_on_bus")(2), 1);

    RecordingListener received;
    RecordingListener sent;
    can->addMessageListener(&received);
    can->addOutgoingMessageListener(&sent);

    // More than 8 bytes cannot go out whole: refused rather than cut.
    EXPECT_FALSE(can->writeImpl(CANMessage(0x100, std::vector<std::uint8_t>(12, 1))));
    ASSERT_TRUE(can->writeImpl(CANMessage(0x100, {1, 2, 3})));
    // 0x7FF is the highest 11-bit id, so 0x800 has to go out as an extended frame, while 0x100
    // above stays standard.
    ASSERT_TRUE(can->writeImpl(CANMessage(0x800, {4})));
    long id = 0;
    std::vector<std::uint8_t> data;
    unsigned flags = 0;
    // The first frame popped is the three-byte one, which shows that nothing of the refused
    // 12-byte message was sent.
    ASSERT_TRUE(nextWritten(2, id, data, flags));
    EXPECT_EQ(id, 0x100);
    EXPECT_EQ(data, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(flags, Canlib::kMsgStd);
    ASSERT_TRUE(nextWritten(2, id, data, flags));
    EXPECT_EQ(flags, Canlib::kMsgExt);
    EXPECT_EQ(sent.waitFor(2).size(), 2u);

    const std::uint8_t bytes[] = {9, 8, 7};
    const auto push = fake.call<fakecanlib_push_rx_fn>("fakecanlib_push_rx");
    // The remote frame goes in ahead of the data frame, yet the listener must end up with the data
    // frame alone.
    push(2, 0x10, bytes, 0, Canlib::kMsgRtr);
    push(2, 0x321, bytes, 3, Canlib::kMsgStd);
    const auto frames = received.waitFor(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].getId(), 0x321);
    EXPECT_EQ(frames[0].getLength(), 3u);

    EXPECT_TRUE(can->disconnect());
    EXPECT_FALSE(can->isConnected());
    EXPECT_EQ(fake.call<fakecanlib_is_on_bus_fn>("fakecanlib_is_on_bus")(2), 0);
    EXPECT_FALSE(can->writeImpl(CANMessage(0x100, {1})));
    // Both listeners were declared after can and are destroyed before it, so they are detached
    // first.
    can->removeMessageListener(&received);
    can->removeOutgoingMessageListener(&sent);
}

TEST_F(KvaserCanTest, SupportedConfigurationsDependOnTheFdFlag)
{
    auto classic = KvaserCan::open(0, CanConfig::CLASSIC, false);
    auto fd = KvaserCan::open(1, CanConfig::FD, true);
    ASSERT_TRUE(classic && fd);
    EXPECT_FALSE(classic->supportsConfig(CanConfig::FD));
    EXPECT_TRUE(fd->supportsConfig(CanConfig::FD));
    EXPECT_TRUE(classic->supportsConfig(CanConfig::CLASSIC));
    EXPECT_TRUE(fd->supportsConfig(CanConfig::CLASSIC));
    EXPECT_FALSE(classic->supportsConfig(CanConfig::NOT_DEFINED));
    EXPECT_FALSE(fd->supportsConfig(CanConfig::NOT_DEFINED));
    EXPECT_EQ(fd->getCurrentCanConfig(), CanConfig::FD);
}

TEST_F(KvaserCanTest, AFailingOpenGivesNoInterface)
{
    fake.call<fakecanlib_set_fail_open_fn>("fakecanlib_set_fail_open")(1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(KvaserCan::open(0, CanConfig::CLASSIC, false), nullptr);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("cannot be opened"));
}

TEST_F(KvaserCanTest, ASetUpFailureSaysWhichChannelAndWhy)
{
    fake.call<fakecanlib_set_fail_open_fn>("fakecanlib_set_fail_open")(1);
    try {
        KvaserCan::setUp(1, CanConfig::CLASSIC, false);
        FAIL() << "the channel opened";
    } catch (const CanSetUpError& e) {
        // The same shift as in the interface name: channel 1 is reported as channel 2.
        EXPECT_EQ(e.interfaceName(), "Kvaser channel 2");
        EXPECT_EQ(e.summary(), "Kvaser channel 2 cannot be opened");
        EXPECT_THAT(e.detail(), ::testing::StartsWith("status -"));
    }
    fake.call<fakecanlib_set_fail_open_fn>("fakecanlib_set_fail_open")(0);
    // Opening works again here, so this failure comes from asking for FD with the FD flag off. The
    // next line opens the same channel as classic.
    EXPECT_THROW(KvaserCan::setUp(0, CanConfig::FD, false), CanSetUpError);
    EXPECT_TRUE(KvaserCan::setUp(0, CanConfig::CLASSIC, false));
}

TEST_F(KvaserCanTest, AFailingLibraryCallStopsTheInterface)
{
    auto can = KvaserCan::open(0, CanConfig::CLASSIC, false);
    ASSERT_TRUE(can);
    fake.call<fakecanlib_set_status_failure_fn>("fakecanlib_set_status_failure")(-3);
    // The test only asks isConnected from here on, so the interface has to notice the failing
    // status by itself. Polling is needed because that happens on another thread.
    EXPECT_TRUE(gantrel::test::eventually([&] { return !can->isConnected(); }));
    EXPECT_EQ(fake.call<fakecanlib_is_on_bus_fn>("fakecanlib_is_on_bus")(0), 0); // closed by the worker
}
