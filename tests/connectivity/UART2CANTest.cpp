#include "connectivity/uart2can/UART2CAN.h"
#include "support/connectivity/BadInputTally.h"
#include "support/connectivity/PtyPair.h"
#include "support/connectivity/RecordingListener.h"
#include "support/utility/CapturingConsole.h"
#include "support/utility/Eventually.h"
#include "utility/OutputConsole.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using gantrel::connectivity::CANMessage;
using gantrel::connectivity::SerialDevice;
using gantrel::connectivity::USBDeviceType;
using gantrel::connectivity::uart2can::UART2CAN;
using gantrel::test::BadInputTally;
using gantrel::test::CapturingConsole;
using gantrel::test::PtyPair;
using gantrel::test::RecordingListener;
using namespace std::chrono_literals;

namespace {

// The bridge with a way to wait until its dispatcher has delivered every frame decoded so far.
class DrainableUART2CAN : public UART2CAN
{
public:
    using UART2CAN::UART2CAN;
    bool drained() { return waitUntilDelivered(std::chrono::seconds(20)); }
};

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

std::span<const std::uint8_t> bytesOf(const QByteArray& b)
{
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())};
}

QByteArray dataOf(const CANMessage& m)
{
    return m.dataBytes();
}

SerialDevice::Timings fastOpen()
{
    SerialDevice::Timings t;
    t.settle = 0ms;
    t.attempts = 1;
    return t;
}

TEST(UART2CANTest, EncodesFramesWithTheEscapeRule)
{
    std::uint8_t out[UART2CAN::kMaxSerialFrame];
    const std::size_t n = UART2CAN::encode(CANMessage(0x123, {0xF0}), out);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out), n), hex("F0022301 01F20FD1F1").replace(' ', ""));
    EXPECT_EQ(UART2CAN::escape(hex("F0F1F241")), hex("F20FF20EF20D41"));
    // The body carries 16 bits of identifier: a wider one is refused, not cut.
    EXPECT_EQ(UART2CAN::encode(CANMessage(0x12345, std::span<const std::uint8_t>()), out), 0u);
    const std::size_t m = UART2CAN::encode(CANMessage(0xFFFF, std::span<const std::uint8_t>()), out);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out), m), hex("F002FFFF0002F1"));
}

struct UART2CANReceiving : ::testing::Test
{
    void SetUp() override { bridge.addMessageListener(&listener); }
    void TearDown() override { bridge.removeAllListeners(); }
    std::vector<CANMessage> feed(const QByteArray& bytes, bool oneByOne = false)
    {
        if (oneByOne)
            for (qsizetype i = 0; i < bytes.size(); ++i)
                bridge.handleData(bytesOf(bytes.mid(i, 1)));
        else
            bridge.handleData(bytesOf(bytes));
        EXPECT_TRUE(bridge.drained());
        auto frames = listener.frames();
        listener.clear();
        return frames;
    }
    // Every bad body on a line of its own (no counting period), so that each text shows.
    static UART2CAN::Timings eachLine()
    {
        UART2CAN::Timings t;
        t.reportPeriod = 0ms;
        return t;
    }
    DrainableUART2CAN bridge{nullptr, eachLine()};
    RecordingListener listener;
};

TEST_F(UART2CANReceiving, UnpacksSerialFrames)
{
    struct Case
    {
        const char* bytes;
        int id;
        const char* data;
    };
    for (const Case& c : {Case{"F0012106020102 27F1", 0x621, "0102"}, Case{"F001F001210602010227F1", 0x621, "0102"},
                          Case{"F0 01 2106 01 F20E D6 F1", 0x621, "F1"}, Case{"F0 01 2106 00 26 F1", 0x621, ""},
                          Case{"AABB F0 01 0008 00 09 F1", 0x800, ""}}) {
        QByteArray bytes = hex(QByteArray(c.bytes).replace(' ', "").constData());
        for (const bool split : {false, true}) {
            const auto frames = feed(bytes, split);
            ASSERT_EQ(frames.size(), 1u) << c.bytes;
            EXPECT_EQ(frames[0].getId(), c.id) << c.bytes;
            EXPECT_EQ(frames[0].isExtended(), c.id >= 0x800);
            EXPECT_EQ(dataOf(frames[0]), hex(c.data)) << c.bytes;
        }
    }
}

TEST_F(UART2CANReceiving, DropsBadBodiesWithOneLineAndResynchronises)
{
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(feed(hex("F0F1")).empty());
    EXPECT_TRUE(feed(hex("F00121060201022AF1")).empty()); // check byte wrong
    EXPECT_TRUE(feed(hex("F00101F1")).empty());           // CAN_REC of 2 bytes
    EXPECT_TRUE(feed(hex("F005AA55FAF1")).empty());       // status
    EXPECT_TRUE(feed(hex("F00601020702F1")).empty());     // unknown type 6
    QByteArray overlong = hex("F0");
    overlong.append(QByteArray(1500, '\x11'));
    overlong.append(hex("F1F0012106020102 27F1").replace(' ', ""));
    const auto frames = feed(hex(overlong.toHex().constData()));
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(frames.size(), 1u); // the frame after the overlong one
    EXPECT_EQ(frames[0].getId(), 0x621);
    EXPECT_THAT(out, ::testing::HasSubstr("BAD CRC: 01 21 06 02 01 02 2a \n"));
    EXPECT_THAT(out, ::testing::HasSubstr("UART2CAN BAD FRAME LENGTH: 01 01 \n"));
    EXPECT_THAT(out, ::testing::HasSubstr("UART2CAN STATUS FRAME: 05 aa 55 fa \n"));
    EXPECT_THAT(out, ::testing::HasSubstr("UNKNOWN FRAME: 06 01 02 07 02 \n"));
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5); // one line each, plus the overlong one
}

TEST(UART2CANTest, WithoutDeviceNothingIsSent)
{
    UART2CAN bridge(nullptr);
    EXPECT_FALSE(bridge.isConnected());
    EXPECT_FALSE(bridge.writeImpl(CANMessage(0x100, {1})));
    EXPECT_FALSE(bridge.test());
    EXPECT_EQ(bridge.getCanType(), gantrel::connectivity::CANInterfaceType::UART2CAN);
    EXPECT_TRUE(bridge.supportsConfig(gantrel::connectivity::CanConfig::CLASSIC));
    EXPECT_FALSE(bridge.supportsConfig(gantrel::connectivity::CanConfig::FD));
}

struct UART2CANOverPty : ::testing::Test
{
    PtyPair pty;
    std::shared_ptr<SerialDevice> device = std::make_shared<SerialDevice>(pty.slavePath(), "D123",
                                                                          USBDeviceType::QUORRA_HMI, fastOpen());
};

TEST_F(UART2CANOverPty, EchoTestPassesOnTheFirstAnswer)
{
    ASSERT_TRUE(device->isConnected());
    UART2CAN bridge(device);
    EXPECT_EQ(bridge.toString(), "Display: D123");
    std::atomic<int> requests{0};
    std::thread peer([&] {
        // Silent to the first two requests, answers the third.
        while (requests < 3) {
            const QByteArray got = pty.read(8, 2s);
            if (got.isEmpty())
                return;
            EXPECT_EQ(got, hex("F0030102030407F1"));
            if (++requests == 3)
                pty.write(hex("F004AABB15F1"));
        }
    });
    EXPECT_TRUE(bridge.test());
    peer.join();
    EXPECT_EQ(requests.load(), 3);
}

TEST_F(UART2CANOverPty, EchoTestGivesUpAfterFiveRequests)
{
    UART2CAN bridge(device);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(bridge.test());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 140ms);
    EXPECT_EQ(pty.read(40, 500ms), hex("F0030102030407F1").repeated(5));
}

TEST_F(UART2CANOverPty, FramesTravelBothWaysAndSendsAreSpaced)
{
    DrainableUART2CAN bridge(device);
    RecordingListener received, sent;
    bridge.addMessageListener(&received);
    bridge.addOutgoingMessageListener(&sent);

    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(bridge.writeImpl(CANMessage(0x123, {0xF0})));
    ASSERT_TRUE(bridge.writeImpl(CANMessage(0x124, {0x01, 0x02})));
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(elapsed, 1ms);                                     // the second waited for the first's millisecond
    EXPECT_FALSE(bridge.writeImpl(CANMessage(0x12345, {0x01}))); // refused, not cut to 0x2345
    EXPECT_EQ(pty.read(17), hex("F002230101F20FD1F1") + hex("F0022401020102 26F1").replace(' ', ""));
    ASSERT_TRUE(sent.waitForCount(2));
    std::vector<int> ids;
    for (const CANMessage& m : sent.frames())
        ids.push_back(m.getId());
    std::sort(ids.begin(), ids.end()); // two dispatcher threads: either order
    EXPECT_EQ(ids, (std::vector<int>{0x123, 0x124}));

    // Garbage, a truncated frame and a corrupted one are dropped; the good frame arrives.
    ::testing::internal::CaptureStdout();
    pty.write(hex("1234F00121") + hex("F001210602010228F1") + hex("F0012106020102 27F1").replace(' ', ""));
    // The bad bytes come before the good frame: once it is delivered, they have been judged.
    ASSERT_TRUE(received.waitForCount(1));
    ASSERT_TRUE(bridge.drained());
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(received.count(), 1u);
    EXPECT_EQ(received.frames()[0].getId(), 0x621);
    bridge.removeAllListeners();
}

// A bridge sending garbage: bad frames cost one console line a period, each is counted once,
// and the good frames between them still arrive.
TEST_F(UART2CANOverPty, AFloodOfBadFramesGivesCountLinesAndTheFramesStillArrive)
{
    gantrel::utility::OutputConsole::resetForTesting();
    auto console = std::make_shared<CapturingConsole>();
    gantrel::utility::OutputConsole::init(console);
    UART2CAN::Timings timings;
    timings.reportPeriod = 100ms; // several periods pass during the flood
    // The bridge itself, not a subclass: it attaches to the device as its constructor ends.
    auto bridge = std::make_unique<UART2CAN>(device, timings);
    RecordingListener received;
    bridge->addMessageListener(&received);

    // Per round: bad checks, a CAN_REC too short, an unknown type, an over-long body; then a good frame.
    constexpr std::size_t kRounds = 40, kBadChecks = 300;
    QByteArray bad = hex("F00121060201022AF1").repeated(kBadChecks) + hex("F00101F1") + hex("F00601020702F1");
    bad += hex("F0") + QByteArray(1200, '\x11') + hex("F1");
    const std::size_t badPerRound = kBadChecks + 3;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(pty.write(bad + hex("F0012106020102 27F1").replace(' ', "")));
        std::this_thread::sleep_for(10ms); // the flood lasts a few periods
    }
    ASSERT_TRUE(received.waitForCount(kRounds, 20s));
    bridge->removeAllListeners();
    // Detached (a notice still running has ended), the count still pending goes out.
    bridge->disconnect();
    const auto elapsed = std::chrono::steady_clock::now() - start;

    QStringList lines = console->lines();
    const BadInputTally tally = BadInputTally::of(lines, QStringLiteral("M "));
    EXPECT_EQ(tally.items, kRounds * badPerRound);
    EXPECT_LE(tally.lines, 2 + static_cast<std::size_t>(elapsed / timings.reportPeriod)) << tally.lines;
    EXPECT_EQ(received.count(), kRounds);
    for (const CANMessage& m : received.frames())
        EXPECT_EQ(m.getId(), 0x621);
    gantrel::utility::OutputConsole::resetForTesting();
}

TEST_F(UART2CANOverPty, AfterTheDeviceIsLostWritesFailAndTheBridgeDetaches)
{
    UART2CAN bridge(device);
    RecordingListener received;
    bridge.addMessageListener(&received);
    ASSERT_TRUE(bridge.isConnected());
    pty.closeMaster();
    EXPECT_TRUE(gantrel::test::eventually([&] { return !device->isConnected(); }));
    EXPECT_FALSE(bridge.isConnected());
    EXPECT_FALSE(bridge.writeImpl(CANMessage(0x100, {1})));
    bridge.removeAllListeners();
}

} // namespace
