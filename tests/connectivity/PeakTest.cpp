#include "connectivity/peakcan/CANChannelInformation.h"
#include "connectivity/peakcan/CANMsgFD.h"
#include "connectivity/peakcan/PCANLibrary.h"
#include "connectivity/peakcan/Peak.h"
#include "connectivity/peakcan/PeakClassic.h"
#include "connectivity/peakcan/PeakError.h"
#include "connectivity/CanSetUpError.h"
#include "connectivity/peakcan/PeakFD.h"

#include "support/connectivity/FakeVendorLibrary.h"
#include "support/connectivity/RecordingListener.h"
#include "support/connectivity/fakes/FakeVendorControl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <thread>

using namespace gantrel::connectivity;
using namespace gantrel::connectivity::peakcan;
using namespace std::chrono_literals;
using gantrel::test::FakeVendorLibrary;
using gantrel::test::RecordingListener;

namespace {

struct TxRecord
{
    std::uint32_t id = 0;
    std::uint8_t type = 0;
    std::uint8_t lengthOrDlc = 0;
    std::uint8_t data[64] = {};
};

class PeakTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake.call<fakepcan_reset_fn>("fakepcan_reset")();
        PCANLibrary::setInstance(PCANLibrary::load(fake.path()));
    }
    void TearDown() override { PCANLibrary::setInstance(nullptr); }

    std::optional<TxRecord> nextWritten(std::uint16_t channel, std::chrono::milliseconds timeout = 2s)
    {
        const auto pop = fake.call<fakepcan_pop_tx_fn>("fakepcan_pop_tx");
        const auto until = std::chrono::steady_clock::now() + timeout;
        TxRecord r;
        while (std::chrono::steady_clock::now() < until) {
            if (pop(channel, &r.id, &r.type, &r.lengthOrDlc, r.data))
                return r;
            std::this_thread::sleep_for(1ms);
        }
        return std::nullopt;
    }

    void attach(std::vector<std::uint16_t> handles, std::vector<std::uint32_t> features,
                std::vector<std::uint32_t> conditions)
    {
        fake.call<fakepcan_set_attached_fn>("fakepcan_set_attached")(handles.data(), features.data(), conditions.data(),
                                                                     static_cast<int>(handles.size()));
    }

    FakeVendorLibrary fake{"FakePcanLibrary"};
};

} // namespace

TEST(PeakLibraryTest, AMissingLibraryIsAClearErrorAndFindsNoChannels)
{
    PCANLibrary::setInstance(nullptr);
    try {
        PCANLibrary::load(PCANLibrary::defaultFileName());
        GTEST_SKIP() << "PCAN-Basic is installed here";
    } catch (const PeakError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("PCAN-Basic library cannot be loaded"));
    }
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(Peak::scanForDevices().empty());
    EXPECT_EQ(Peak::init(0x51, false), nullptr);
    try {
        Peak::setUp(0x51, false);
        ADD_FAILURE() << "set up without a library";
    } catch (const gantrel::connectivity::CanSetUpError& e) {
        EXPECT_EQ(e.interfaceName(), "PCAN channel 0x51");
        EXPECT_THAT(e.detail(), ::testing::HasSubstr("PCAN-Basic library cannot be loaded"));
    }
    EXPECT_EQ(Peak::readParameter(0x51, 13).status, 0u);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), ::testing::HasSubstr("cannot be loaded"));
}

TEST(PeakRecordsTest, DataLengthCodesFollowTheCanFdTable)
{
    const std::vector<std::pair<int, int>> lengthToCode = {{0, 0},   {3, 3},   {8, 8},   {9, 9},   {10, 9},
                                                           {12, 9},  {13, 10}, {20, 11}, {24, 12}, {25, 13},
                                                           {32, 13}, {48, 14}, {49, 15}, {64, 15}};
    for (const auto& [length, code] : lengthToCode)
        EXPECT_EQ(CANMsgFD::lengthToDLC(length), code) << length;
    const std::vector<int> lengths = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
    for (int code = 0; code < 16; ++code)
        EXPECT_EQ(CANMsgFD::dlcToLength(code), lengths[static_cast<size_t>(code)]);
}

TEST(PeakRecordsTest, RecordsForFrames)
{
    auto fd = PeakFD::toRecord(CANMessage(0x100, std::vector<std::uint8_t>(10, 1)));
    EXPECT_EQ(fd.MSGTYPE, 0x0C);
    EXPECT_EQ(fd.DLC, 9);
    fd = PeakFD::toRecord(CANMessage(0x100, std::vector<std::uint8_t>(64, 1)));
    EXPECT_EQ(fd.DLC, 15);
    fd = PeakFD::toRecord(CANMessage(0x100, {1, 2, 3}));
    EXPECT_EQ(fd.MSGTYPE, 0);
    EXPECT_EQ(fd.DLC, 3);
    // From 0x800 up frames are extended.
    EXPECT_EQ(PeakFD::toRecord(CANMessage(0x800, {1})).MSGTYPE, 0x02);
    const auto classic = PeakClassic::toRecord(CANMessage(0x123, std::vector<std::uint8_t>(8, 2)));
    EXPECT_EQ(classic.ID, 0x123u);
    EXPECT_EQ(classic.MSGTYPE, 0);
    EXPECT_EQ(classic.LEN, 8);
    EXPECT_EQ(PeakClassic::toRecord(CANMessage(0x1ABCDE, {})).MSGTYPE, 0x02);
}

TEST(PeakRecordsTest, ChannelInformationNeedsA33ByteName)
{
    EXPECT_NO_THROW(CANChannelInformation(0x51, 0, 0, 1, std::vector<char>(33), 0, 1));
    try {
        CANChannelInformation(0x51, 0, 0, 1, std::vector<char>(32), 0, 1);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Wrong array size !");
    }
}

TEST_F(PeakTest, AttachedChannelsAreFoundWithTheirFdFlag)
{
    attach({0x52, 0x51, 0x53}, {0, 1, 1}, {2, 1, 0});
    EXPECT_EQ(Peak::scanForDevicesWindows(), (std::map<std::uint16_t, bool>{{0x51, true}, {0x52, false}}));
    EXPECT_EQ(Peak::scanForDevicesMac(), (std::map<std::uint16_t, bool>{{0x51, true}, {0x52, false}}));
    attach({}, {}, {});
    EXPECT_TRUE(Peak::scanForDevices().empty());
}

TEST_F(PeakTest, AClassicChannelCarriesFramesBothWays)
{
    auto peak = Peak::init(0x51, false);
    ASSERT_TRUE(peak);
    ASSERT_TRUE(peak->isConnected());
    EXPECT_EQ(peak->getCanType(), CANInterfaceType::PEAK);
    EXPECT_EQ(peak->getCurrentCanConfig(), CanConfig::CLASSIC);
    EXPECT_EQ(fake.call<fakepcan_open_mode_fn>("fakepcan_open_mode")(0x51), 1);
    EXPECT_TRUE(peak->supportsConfig(CanConfig::CLASSIC));
    EXPECT_FALSE(peak->supportsConfig(CanConfig::FD));

    RecordingListener received;
    RecordingListener sent;
    peak->addMessageListener(&received);
    peak->addOutgoingMessageListener(&sent);

    EXPECT_FALSE(peak->writeImpl(CANMessage(0x100, std::vector<std::uint8_t>(9, 1))));
    ASSERT_TRUE(peak->writeImpl(CANMessage(0x100, std::vector<std::uint8_t>(8, 1))));
    const auto written = nextWritten(0x51);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->id, 0x100u);
    EXPECT_EQ(written->lengthOrDlc, 8);
    ASSERT_EQ(sent.waitFor(1).size(), 1u);

    const std::uint8_t data[] = {7, 8};
    const auto push = fake.call<fakepcan_push_rx_fn>("fakepcan_push_rx");
    push(0x51, 0, 0x80, nullptr, 0); // a status message, not a frame
    push(0x51, 0x234, 0, data, 2);
    push(0x51, 0x12345, 0x02, data, 1);
    auto frames = received.waitFor(2);
    ASSERT_EQ(frames.size(), 2u);
    // Two dispatcher threads may deliver them in either order.
    std::sort(frames.begin(), frames.end(), [](const auto& a, const auto& b) { return a.getId() < b.getId(); });
    EXPECT_EQ(frames[0].getId(), 0x234);
    EXPECT_EQ(frames[0].getLength(), 2u);
    EXPECT_EQ(frames[1].getId(), 0x12345);
    EXPECT_TRUE(frames[1].isExtended());

    EXPECT_TRUE(peak->disconnect());
    EXPECT_FALSE(peak->isConnected());
    EXPECT_EQ(fake.call<fakepcan_open_mode_fn>("fakepcan_open_mode")(0x51), 0);
    EXPECT_FALSE(peak->writeImpl(CANMessage(0x100, {1})));
    peak->removeMessageListener(&received);
    peak->removeOutgoingMessageListener(&sent);
}

TEST_F(PeakTest, AnFdChannelOpensWithTheBitTimingOfItsBus)
{
    auto peak = Peak::init(0x52, true);
    ASSERT_TRUE(peak && peak->isConnected());
    EXPECT_EQ(peak->getCurrentCanConfig(), CanConfig::FD);
    EXPECT_EQ(std::string(fake.call<fakepcan_last_bit_timing_fn>("fakepcan_last_bit_timing")()),
              std::string(PeakFD::kBitTimingFd));
    EXPECT_FALSE(peak->supportsConfig(CanConfig::NOT_DEFINED));

    ASSERT_TRUE(peak->writeImpl(CANMessage(0x101, std::vector<std::uint8_t>(10, 5))));
    const auto written = nextWritten(0x52);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->type, 0x0C);
    EXPECT_EQ(written->lengthOrDlc, 9);

    // The same configuration keeps the channel; another one reopens it.
    fake.call<fakepcan_reset_fn>("fakepcan_reset")();
    EXPECT_TRUE(peak->reInitialize(CanConfig::FD));
    EXPECT_EQ(std::string(fake.call<fakepcan_last_bit_timing_fn>("fakepcan_last_bit_timing")()), "");
    EXPECT_TRUE(peak->reInitialize(CanConfig::CLASSIC));
    EXPECT_EQ(std::string(fake.call<fakepcan_last_bit_timing_fn>("fakepcan_last_bit_timing")()),
              std::string(PeakFD::kBitTimingClassic));
    EXPECT_EQ(peak->getCurrentCanConfig(), CanConfig::CLASSIC);
    EXPECT_FALSE(peak->reInitialize(CanConfig::NOT_DEFINED));
    EXPECT_TRUE(peak->isConnected());
}

TEST_F(PeakTest, AChannelThatDoesNotOpenIsNotConnected)
{
    fake.call<fakepcan_set_fail_open_fn>("fakepcan_set_fail_open")(1);
    auto peak = Peak::init(0x53, false);
    ASSERT_TRUE(peak);
    EXPECT_FALSE(peak->isConnected());
    EXPECT_FALSE(peak->writeImpl(CANMessage(0x1, {1})));
    EXPECT_TRUE(peak->disconnect());
    try {
        Peak::setUp(0x53, false);
        ADD_FAILURE() << "a channel that does not open was set up";
    } catch (const gantrel::connectivity::CanSetUpError& e) {
        EXPECT_EQ(e.summary(), "PCAN channel 0x53 cannot be opened");
        EXPECT_THAT(e.detail(), ::testing::StartsWith("status 0x"));
        EXPECT_NE(e.detail(), "status 0x0");
    }
}
