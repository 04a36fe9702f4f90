#include "connectivity/uart2can/EscapedFrameReceiver.h"
#include "connectivity/uart2canfd/UART2CANFD.h"
#include "support/connectivity/BadInputTally.h"
#include "support/connectivity/PtyPair.h"
#include "support/connectivity/RecordingListener.h"
#include "support/connectivity/SpawnedProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/utility/CapturingConsole.h"
#include "utility/OutputConsole.h"

#include <thread>

using gantrel::connectivity::CANMessage;
using gantrel::connectivity::SerialDevice;
using gantrel::connectivity::USBDeviceType;
using gantrel::connectivity::uart2can::EscapedFrameReceiver;
using gantrel::connectivity::uart2canfd::UART2CANFD;
using gantrel::test::BadInputTally;
using gantrel::test::CapturingConsole;
using gantrel::test::PtyPair;
using gantrel::test::RecordingListener;
using gantrel::test::SpawnedProcess;
using namespace std::chrono_literals;

namespace {

// The bridge with a way to wait until its dispatcher has delivered every frame decoded so far.
class DrainableUART2CANFD : public UART2CANFD
{
public:
    using UART2CANFD::UART2CANFD;
    bool drained() { return waitUntilDelivered(std::chrono::seconds(20)); }
};

std::span<const std::uint8_t> bytesOf(const QByteArray& b)
{
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())};
}

QByteArray body(const CANMessage& m)
{
    std::uint8_t out[UART2CANFD::kFdBodySize];
    const std::size_t n = UART2CANFD::encodeBody(m, out);
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(n));
}

// A body with its CRC appended (little-endian), as the dongle sends it.
QByteArray withCrc(QByteArray b)
{
    std::uint8_t scratch[256];
    std::copy(b.begin(), b.end(), scratch);
    // Reuse the encoder's CRC through verifyCRC: find the two bytes that make it pass.
    for (int crc = 0; crc <= 0xFFFF; ++crc) {
        scratch[b.size()] = static_cast<std::uint8_t>(crc & 0xFF);
        scratch[b.size() + 1] = static_cast<std::uint8_t>(crc >> 8);
        if (UART2CANFD::verifyCRC(std::span<const std::uint8_t>(scratch, b.size() + 2)))
            return QByteArray(reinterpret_cast<const char*>(scratch), b.size() + 2);
    }
    return {};
}

QByteArray serialFrame(const QByteArray& b)
{
    std::uint8_t out[2 * 256 + 2];
    const std::size_t n = EscapedFrameReceiver::frame(bytesOf(b), out);
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(n));
}

TEST(UART2CANFDTest, BodiesHaveTheirFixedSizesFillAndCrc)
{
    const QByteArray empty = body(CANMessage(0x232, std::span<const std::uint8_t>()));
    ASSERT_EQ(empty.size(), 14);
    EXPECT_EQ(empty.left(4), QByteArray::fromHex("02320200"));
    EXPECT_EQ(empty.mid(4, 8), QByteArray(8, '\x42'));

    std::vector<std::uint8_t> eight(8, 0x11), nine(9, 0x22);
    const QByteArray classic = body(CANMessage(0x100, eight));
    ASSERT_EQ(classic.size(), 14);
    EXPECT_EQ(classic.mid(4, 8), QByteArray(8, '\x11'));
    const QByteArray fd = body(CANMessage(0x100, nine));
    ASSERT_EQ(fd.size(), 70);
    EXPECT_EQ(static_cast<std::uint8_t>(fd.at(0)), 3);
    EXPECT_EQ(fd.mid(13, 55), QByteArray(55, '\x42'));

    // Python's binascii.crc_hqx with 0xFFFF is CRC-16/CCITT-FALSE: an independent check.
    for (const QByteArray& b : {empty, classic, fd}) {
        EXPECT_TRUE(UART2CANFD::verifyCRC(bytesOf(b)));
        const auto python = SpawnedProcess::run(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import binascii,sys; d=bytes.fromhex(sys.argv[1]); "
                            "print(binascii.crc_hqx(d[:-2],0xFFFF)==int.from_bytes(d[-2:],'little'))"),
             QString::fromLatin1(b.toHex())},
            10s);
        ASSERT_EQ(python.exitCode, 0) << python.errors.toStdString();
        EXPECT_EQ(python.output.trimmed(), QByteArray("True"));
    }
    EXPECT_FALSE(UART2CANFD::verifyCRC(bytesOf(QByteArray("\x01", 1))));
}

struct UART2CANFDReceiving : ::testing::Test
{
    void SetUp() override { bridge.addMessageListener(&listener); }
    void TearDown() override { bridge.removeAllListeners(); }
    std::vector<CANMessage> parse(const QByteArray& b)
    {
        bridge.parseData(bytesOf(b));
        EXPECT_TRUE(bridge.drained());
        auto frames = listener.frames();
        listener.clear();
        return frames;
    }
    // Every bad body on a line of its own (no counting period), so that each text shows.
    static UART2CANFD::Timings eachLine()
    {
        UART2CANFD::Timings t;
        t.reportPeriod = 0ms;
        return t;
    }
    DrainableUART2CANFD bridge{nullptr, eachLine()};
    RecordingListener listener;
};

TEST_F(UART2CANFDReceiving, FramesStatusAndBadBodies)
{
    auto frames = parse(withCrc(QByteArray::fromHex("021207030a0b0c42424242424242")));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].getId(), 0x232); // a short 0x712 on the Kovanta bus is relabelled
    EXPECT_EQ(frames[0].dataBytes(), QByteArray::fromHex("0a0b0c"));
    // A CAN_2 body may carry more than 8 bytes, as long as they fit.
    frames = parse(withCrc(QByteArray::fromHex("0200080a") + QByteArray(10, '\x01')));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].getLength(), 10u);
    EXPECT_TRUE(frames[0].isExtended());

    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(parse(QByteArray::fromHex("020102")).empty());
    EXPECT_TRUE(parse(withCrc(QByteArray::fromHex("0201"))).empty());   // 4 bytes: n + 6 > length
    EXPECT_TRUE(parse(withCrc(QByteArray::fromHex("020102"))).empty()); // 5 bytes
    EXPECT_TRUE(parse(QByteArray::fromHex("0201020000")).empty());      // bad CRC
    EXPECT_TRUE(parse(withCrc(QByteArray::fromHex("010400"))).empty());
    EXPECT_TRUE(parse(withCrc(QByteArray::fromHex("010000"))).empty());
    EXPECT_TRUE(parse(withCrc(QByteArray::fromHex("010900"))).empty());
    EXPECT_TRUE(parse(withCrc(QByteArray::fromHex("830102"))).empty());
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, ::testing::HasSubstr("UART2CANFD: Received data too short: 02 01 02 \n"));
    EXPECT_THAT(err, ::testing::HasSubstr("UART2CANFD: CRC check failed for data: 02 01 02 00 00 \n"));
    EXPECT_THAT(err, ::testing::HasSubstr("UART2CANFD UNKNOWN FRAME: 83 01 02 "));
    EXPECT_EQ(out, "UART2CANFD STATUS FRAME: BUS_OFF\nUART2CANFD STATUS FRAME: NA\nUART2CANFD STATUS FRAME: NA\n");
}

TEST(UART2CANFDTest, ADisconnectedDongleRefusesWrites)
{
    UART2CANFD bridge(nullptr);
    EXPECT_FALSE(bridge.writeImpl(CANMessage(0x100, {1})));
    EXPECT_EQ(bridge.getCurrentCanConfig(), gantrel::connectivity::CanConfig::FD);
    EXPECT_TRUE(bridge.supportsConfig(gantrel::connectivity::CanConfig::FD));
    EXPECT_FALSE(bridge.supportsConfig(gantrel::connectivity::CanConfig::CLASSIC));
}

TEST(UART2CANFDTest, RoundTripOverAPtyWithEscapedCrcBytes)
{
    PtyPair pty;
    SerialDevice::Timings timings;
    timings.settle = 0ms;
    auto device = std::make_shared<SerialDevice>(pty.slavePath(), "K1", USBDeviceType::KIC1_FD, timings);
    ASSERT_TRUE(device->isConnected());
    UART2CANFD bridge(device);
    EXPECT_EQ(bridge.toString(), "KIC1: K1");
    RecordingListener received, sent;
    bridge.addMessageListener(&received);
    bridge.addOutgoingMessageListener(&sent);

    // Find data whose CRC has a byte that must be escaped.
    std::vector<std::uint8_t> data(12);
    QByteArray b;
    for (int seed = 0; seed < 5000; ++seed) {
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(seed * 7 + i);
        b = body(CANMessage(0x321, data));
        const auto lo = static_cast<std::uint8_t>(b.at(b.size() - 2)), hi = static_cast<std::uint8_t>(b.back());
        if ((lo >= 0xF0 && lo <= 0xF2) || (hi >= 0xF0 && hi <= 0xF2))
            break;
    }
    ASSERT_TRUE(bridge.writeImpl(CANMessage(0x321, data)));
    const QByteArray expected = serialFrame(b);
    EXPECT_EQ(pty.read(static_cast<std::size_t>(expected.size())), expected);
    ASSERT_TRUE(sent.waitForCount(1));

    // The dongle sends it back, split in two writes, after some noise.
    pty.write(QByteArray::fromHex("0102") + expected.left(10));
    std::this_thread::sleep_for(10ms);
    pty.write(expected.mid(10));
    ASSERT_TRUE(received.waitForCount(1));
    EXPECT_EQ(received.frames()[0].getId(), 0x321);
    EXPECT_EQ(received.frames()[0].getLength(), 12u);
    bridge.removeAllListeners();
}

// A dongle sending garbage: bad bodies cost one console line a period, each is counted once,
// and the good frames between them still arrive.
TEST(UART2CANFDTest, AFloodOfBadBodiesGivesCountLinesAndTheFramesStillArrive)
{
    gantrel::utility::OutputConsole::resetForTesting();
    auto console = std::make_shared<CapturingConsole>();
    gantrel::utility::OutputConsole::init(console);
    PtyPair pty;
    SerialDevice::Timings deviceTimings;
    deviceTimings.settle = 0ms;
    auto device = std::make_shared<SerialDevice>(pty.slavePath(), "K1", USBDeviceType::KIC1_FD, deviceTimings);
    ASSERT_TRUE(device->isConnected());
    UART2CANFD::Timings timings;
    timings.reportPeriod = 100ms; // several periods pass during the flood
    // The bridge itself, not a subclass: it attaches to the device as its constructor ends.
    auto bridge = std::make_unique<UART2CANFD>(device, timings);
    RecordingListener received;
    bridge->addMessageListener(&received);

    // Per round: bodies failing their CRC, one too short, one of an unknown type; then a good frame.
    constexpr std::size_t kRounds = 40, kBadCrcs = 300;
    QByteArray bad = serialFrame(QByteArray::fromHex("0201020000")).repeated(kBadCrcs);
    bad += serialFrame(QByteArray::fromHex("020102")) + serialFrame(withCrc(QByteArray::fromHex("830102")));
    const std::size_t badPerRound = kBadCrcs + 2;
    const QByteArray good = serialFrame(body(CANMessage(0x321, {1, 2, 3})));
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(pty.write(bad + good));
        std::this_thread::sleep_for(10ms); // the flood lasts a few periods
    }
    ASSERT_TRUE(received.waitForCount(kRounds, 20s));
    bridge->removeAllListeners();
    // Detached (a notice still running has ended), the count still pending goes out.
    bridge->disconnect();
    const auto elapsed = std::chrono::steady_clock::now() - start;

    const BadInputTally tally = BadInputTally::of(console->lines(), QStringLiteral("UART2CANFD"));
    EXPECT_EQ(tally.items, kRounds * badPerRound);
    EXPECT_LE(tally.lines, 2 + static_cast<std::size_t>(elapsed / timings.reportPeriod)) << tally.lines;
    EXPECT_EQ(received.count(), kRounds);
    gantrel::utility::OutputConsole::resetForTesting();
}

} // namespace
