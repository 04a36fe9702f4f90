// The battery firmware transfer through the unit: the conversion of the firmware text into the
// transfer image, the chunk frames, and the transfer paced by the simulated unit's acks.
#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/usb/USBCommunicator.h"
#include "support/arvion/SimulatedTorvelUnit.h"
#include "support/arvion/TorvelOnSimulatedUnit.h"
#include "support/connectivity/SpawnedProcess.h"
#include "support/quorra/CapturingConsole.h"
#include "utility/FirmwareUpdaterNotifier.h"
#include "utility/OutputConsole.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

using gantrel::arvion::torvel::Torvel;
using gantrel::arvion::torvel::usb::USBCommunicator;
using gantrel::test::SpawnedProcess;
using gantrel::test::arvion::SimulatedTorvelUnit;
using gantrel::test::arvion::TorvelOnSimulatedUnit;
using gantrel::test::quorra::CapturingConsole;
using gantrel::utility::OutputConsole;
using namespace std::chrono_literals;

namespace {

// Stands between the transfer, which reports through the three overrides, and the test thread,
// which waits and then reads. One mutex guards all the results. The two end reports are optionals
// so that "never reported" differs from "reported as failed", a difference the tests check.
class RecordingNotifier : public gantrel::utility::FirmwareUpdaterNotifier
{
public:
    void updateProgress(double fraction) override
    {
        std::lock_guard lock(m_mutex);
        m_progress.push_back(fraction);
    }
    void updateFinished(bool complete) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = complete;
        }
        // Notified after the lock is released, so the woken waiter does not run straight into a
        // held mutex.
        m_cv.notify_all();
    }
    void transmissionUSBFinished(bool complete) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_transmitted = complete;
        }
        m_cv.notify_all();
    }
    // Waits until the transfer reported its end one way or the other.
    bool waitForEnd(std::chrono::milliseconds limit = 20s)
    {
        std::unique_lock lock(m_mutex);
        // Tests whether a report is present, not its value: a reported failure ends the wait too.
        // The result is false only if neither report came within the limit.
        return m_cv.wait_for(lock, limit, [&] { return m_finished || m_transmitted; });
    }
    std::vector<double> progress() const
    {
        std::lock_guard lock(m_mutex);
        return m_progress;
    }
    std::optional<bool> finished() const
    {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }
    std::optional<bool> transmitted() const
    {
        std::lock_guard lock(m_mutex);
        return m_transmitted;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<double> m_progress;
    std::optional<bool> m_finished;
    std::optional<bool> m_transmitted;
};

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// A firmware text of one record line whose image is `imageLength` bytes long (two count bytes
// plus the line's bytes), with the bytes counting up from 1.
QByteArray textForImage(int imageLength)
{
    // The two count bytes are part of imageLength, hence the 2 taken off; a length of 10 gives 8
    // data bytes. Values run from 1 to 250 and start again, never 0, so data stays distinct from
    // the zero fill of the last chunk.
    QByteArray bytes;
    for (int i = 0; i < imageLength - 2; ++i)
        bytes.append(static_cast<char>(1 + i % 250));
    return ":" + bytes.toHex().toUpper() + "\r\n";
}

// Throws instead of asserting because gtest's ASSERT macros need a function that returns void; the
// exception fails the calling test.
QByteArray imageOf(const QByteArray& text)
{
    const auto image = USBCommunicator::batteryHEX2Bytes(text);
    if (!image)
        throw std::runtime_error("not a firmware text");
    return *image;
}

// The 500 image bytes of chunk n, zero-filled past the image's end.
QByteArray chunkOf(const QByteArray& image, int n)
{
    // For a 1001-byte image, chunk 2 is the one byte at offset 1000 followed by 499 zeros.
    return image.mid(n * 500, 500).leftJustified(500, '\0');
}

// Reads the number after the group and item bytes, low byte first: 2c 01 gives 300. Without the
// casts to unsigned, a byte of 0x80 or more would extend its sign over the whole result. The frame
// must hold at least four bytes.
int chunkNumber(const QByteArray& frame)
{
    return static_cast<std::uint8_t>(frame.at(2)) | static_cast<std::uint8_t>(frame.at(3)) << 8;
}

// Short waits keep the cases without an ack quick. The first chunk has a wait of its own, apart
// from that of the later chunks.
USBCommunicator::Timings fastTimings()
{
    USBCommunicator::Timings t;
    t.answer = 300ms;
    t.batteryFirstChunk = 300ms;
    t.batteryChunk = 200ms;
    return t;
}

// The members, and with them the link, exist before SetUp installs the console. A new fixture per
// test means that no chunk or report carries over from another test.
struct BatteryFirmwareTransferTest : ::testing::Test
{
    void SetUp() override
    {
        OutputConsole::resetForTesting();
        OutputConsole::init(console);
    }
    void TearDown() override
    {
        // The link goes first, while the console it may still write to is installed.
        link.reset();
        OutputConsole::resetForTesting();
    }
    SimulatedTorvelUnit& unit() { return link->unit(); }
    std::vector<QByteArray> chunks() { return unit().receivedFrames(16, 1); }

    std::shared_ptr<CapturingConsole> console = std::make_shared<CapturingConsole>(true);
    std::unique_ptr<TorvelOnSimulatedUnit> link = std::make_unique<TorvelOnSimulatedUnit>(2.21, fastTimings());
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
};

// ---- conversion ----------------------------------------------------------------------------

struct ConversionCase
{
    const char* name;
    QByteArray text;
    // Empty when the text must be refused.
    std::optional<QByteArray> image;
};

TEST(BatteryHexConversionTest, ConvertsEveryPairAfterTheRecordMarkOrRefusesTheText)
{
    // An image starts with the number of counted lines as two bytes, low byte first, followed by
    // the data: two records give 02 00 and then their bytes. The line ":01023" yields 01 and 02,
    // and the lone 3 is dropped. A text without any counted line is refused rather than turned
    // into a zero count.
    const ConversionCase cases[] = {
        {"twoRecordsCrLf", ":020000040000FA\r\n:00000001FF\r\n", hex("0200020000040000fa00000001ff")},
        {"lowerCase", ":020000040000fa\n:00000001ff\n", hex("0200020000040000fa00000001ff")},
        // Empty and blank lines are not counted; one- and two-character lines count, add nothing.
        {"blankAndShortLines", ":0\n\n   \t\n:\n  :0102  \n", hex("03000102")},
        {"oddDigitDropped", ":01023\n", hex("01000102")},
        {"noLineEndAtTheEnd", ":AB", hex("0100ab")},
        {"letterAfterMark", ":01G2\n", std::nullopt},
        {"blankInsideALine", ":01 02\n", std::nullopt},
        {"nonAscii", ":01\xC3\xA9\n", std::nullopt},
        {"empty", "", std::nullopt},
        {"onlyBlankLines", "\r\n  \n", std::nullopt},
    };
    for (const ConversionCase& c : cases)
        EXPECT_EQ(USBCommunicator::batteryHEX2Bytes(c.text), c.image) << c.name;
}

// A file made by objcopy, converted as Python's bytes.fromhex reads each record after its mark.
TEST(BatteryHexConversionTest, AnObjcopyFileGivesThePythonImage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray binary;
    // The factor 37 is odd, so any 256 successive steps run through all byte values; 1234 bytes
    // therefore cover each of them.
    for (int i = 0; i < 1234; ++i)
        binary.append(static_cast<char>((i * 37 + 11) & 0xFF));
    QFile in(dir.filePath(QStringLiteral("fw.bin")));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(binary);
    // Closing writes out the buffered bytes before objcopy opens the file.
    in.close();
    const QString hexPath = dir.filePath(QStringLiteral("fw.hex"));
    const auto made = SpawnedProcess::run(QStringLiteral("objcopy"),
                                          {QStringLiteral("-I"), QStringLiteral("binary"), QStringLiteral("-O"),
                                           QStringLiteral("ihex"), in.fileName(), hexPath},
                                          30s);
    ASSERT_EQ(made.exitCode, 0) << made.errors.constData();
    // The script follows the same rules independently: strip the lines, skip the blank ones, write
    // their number in two bytes low first, then decode what follows each line's first character.
    const auto reference = SpawnedProcess::run(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys\n"
                        "lines = [l.strip() for l in open(sys.argv[1]).read().splitlines() if l.strip()]\n"
                        "out = len(lines).to_bytes(2, 'little') + b''.join(bytes.fromhex(l[1:]) for l in lines)\n"
                        "print(out.hex())\n"),
         hexPath},
        30s);
    ASSERT_EQ(reference.exitCode, 0) << reference.errors.constData();
    QFile text(hexPath);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QByteArray file = text.readAll();
    const auto image = USBCommunicator::batteryHEX2Bytes(file);
    ASSERT_TRUE(image.has_value());
    // Both sides are lower-case hex; trimming removes the line end that print adds.
    EXPECT_EQ(image->toHex(), reference.output.trimmed());
    EXPECT_EQ(USBCommunicator::batteryHEX2Bytes(file.toLower()), image);
}

// ---- transfer ------------------------------------------------------------------------------

struct TransferCase
{
    const char* name;
    int imageLength;
    // The expected shares, one per sending: 0 for the first chunk, then the bytes up to the end of
    // the chunk being sent, divided by the image length and capped at 1.
    std::vector<double> progress;
};

struct BatteryFirmwareTransferSizeTest : BatteryFirmwareTransferTest, ::testing::WithParamInterface<TransferCase>
{
};

TEST_P(BatteryFirmwareTransferSizeTest, SendsEveryChunkOnItsAckAndFinishesTheTransmission)
{
    const TransferCase& c = GetParam();
    const QByteArray text = textForImage(c.imageLength);
    const QByteArray image = imageOf(text);
    // Checks the helper first, as the chunk count and the shares below are computed from this
    // length.
    ASSERT_EQ(image.size(), c.imageLength);
    link->torvel().updateBatteryFirmwareUSB(text, notifier);
    ASSERT_TRUE(notifier->waitForEnd());
    // A completed transfer reports through transmissionUSBFinished alone; updateFinished is not
    // called.
    EXPECT_EQ(notifier->transmitted(), true);
    EXPECT_EQ(notifier->finished(), std::nullopt);
    EXPECT_EQ(notifier->progress(), c.progress);
    const auto sent = chunks();
    // Rounds up: 10 bytes need 1 chunk, 1000 need 2 and 1001 need 3.
    const int expectedChunks = (c.imageLength + 499) / 500;
    // Stops here on a wrong count, since the loop indexes the frames by chunk number.
    ASSERT_EQ(static_cast<int>(sent.size()), expectedChunks);
    for (int n = 0; n < expectedChunks; ++n) {
        // Two bytes for group and item, two for the chunk number and 500 of data, also for the
        // last chunk.
        ASSERT_EQ(sent[n].size(), 504) << n;
        EXPECT_EQ(chunkNumber(sent[n]), n);
        EXPECT_EQ(sent[n].mid(4).toHex(), chunkOf(image, n).toHex()) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BatteryFirmwareTransferSizeTest,
                         ::testing::Values(
                             // A short image fills its one chunk with zeros.
                             TransferCase{"tenBytes", 10, {0.0}}, TransferCase{"oneThousand", 1000, {0.0, 1.0}},
                             // The chunk after the last whole one holds one image byte; its share is capped at 1.
                             TransferCase{"oneThousandAndOne", 1001, {0.0, 1000.0 / 1001.0, 1.0}}),
                         [](const ::testing::TestParamInfo<TransferCase>& info) { return std::string(info.param.name); });

TEST_F(BatteryFirmwareTransferTest, WithoutAnAckTheFirstChunkIsSentTwiceAndTheTransferFails)
{
    unit().setAcknowledgeBatteryChunks(false);
    link->torvel().updateBatteryFirmwareUSB(textForImage(1200), notifier);
    ASSERT_TRUE(notifier->waitForEnd());
    EXPECT_EQ(notifier->finished(), false);
    EXPECT_EQ(notifier->transmitted(), std::nullopt);
    // The repeated first chunk does not report its share again, unlike a repeated later chunk.
    EXPECT_EQ(notifier->progress(), std::vector<double>{0.0});
    const auto sent = chunks();
    // An image of 1200 bytes would take three chunks, but no other follows until chunk 0 is
    // acknowledged.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(chunkNumber(sent[0]), 0);
    EXPECT_EQ(chunkNumber(sent[1]), 0);
}

// The unit acks chunk 1 with the number of the chunk before it (a late ack): that ack does not
// count for chunk 1.
struct LateAckCase
{
    const char* name;
    bool secondSendingAcked;
};

struct BatteryFirmwareLateAckTest : BatteryFirmwareTransferTest, ::testing::WithParamInterface<LateAckCase>
{
};

// Both cases share the wrong first ack for chunk 1 and differ in the second: the right number lets
// the transfer go on, another wrong one ends it.
TEST_P(BatteryFirmwareLateAckTest, AnAckCountsOnlyForTheChunkJustSent)
{
    const bool secondAcked = GetParam().secondSendingAcked;
    int sendingsOfOne = 0;
    unit().setRequestHandler([&](const QByteArray& frame) -> std::optional<std::vector<SimulatedTorvelUnit::Reply>> {
        // The size is tested first because the bytes read here and by chunkNumber must exist.
        if (frame.size() < 4 || frame.at(0) != 16 || frame.at(1) != 1)
            return std::nullopt;
        int n = chunkNumber(frame);
        // The counter moves only for chunk 1, as the left side is tested first. Its first sending
        // always gets number 0; the second gets 0 only in the case that is never acked.
        if (n == 1 && (++sendingsOfOne == 1 || !secondAcked))
            n = 0; // late ack of the chunk before
        // The ack repeats the frame's number field with its low byte replaced. That is enough
        // here, where the numbers stay below 256 and the high byte is 0.
        return std::vector{SimulatedTorvelUnit::answer(16, 1, frame.mid(2, 2).replace(0, 1, QByteArray(1, char(n))))};
    });
    const QByteArray text = textForImage(1500);
    link->torvel().updateBatteryFirmwareUSB(text, notifier);
    ASSERT_TRUE(notifier->waitForEnd());
    std::vector<int> numbers;
    for (const QByteArray& f : chunks())
        numbers.push_back(chunkNumber(f));
    if (secondAcked) {
        EXPECT_EQ(notifier->transmitted(), true);
        EXPECT_EQ(numbers, (std::vector<int>{0, 1, 1, 2}));
        // 1500 bytes make three chunks, and the second sending of chunk 1 reports the same share
        // once more.
        EXPECT_EQ(notifier->progress(), (std::vector<double>{0.0, 1000.0 / 1500.0, 1000.0 / 1500.0, 1.0}));
    } else {
        // Chunk 1 unanswered twice ends the transfer as failed; chunk 2 is never sent.
        EXPECT_EQ(notifier->finished(), false);
        EXPECT_EQ(notifier->transmitted(), std::nullopt);
        EXPECT_EQ(numbers, (std::vector<int>{0, 1, 1}));
    }
}

INSTANTIATE_TEST_SUITE_P(Acks, BatteryFirmwareLateAckTest,
                         ::testing::Values(LateAckCase{"secondSendingAcked", true}, LateAckCase{"neverAcked", false}),
                         [](const ::testing::TestParamInfo<LateAckCase>& info) { return std::string(info.param.name); });

TEST_F(BatteryFirmwareTransferTest, ANonHexDigitEndsTheTransferBeforeAnythingIsSent)
{
    // The first line is valid and the bad digit is in the second, so the whole text must be
    // converted before the first frame goes out.
    link->torvel().updateBatteryFirmwareUSB(":0102\r\n:01X3\r\n", notifier);
    ASSERT_TRUE(notifier->waitForEnd());
    EXPECT_EQ(notifier->finished(), false);
    EXPECT_EQ(notifier->transmitted(), std::nullopt);
    EXPECT_TRUE(link->takeFrames().empty());
}

TEST_F(BatteryFirmwareTransferTest, ChunkNumbersAreSixteenBitsLowByteFirst)
{
    // Marks the first and last data bytes, which must arrive at frame offsets 4 and 503.
    std::array<std::uint8_t, USBCommunicator::kBatteryChunkSize> chunk{};
    chunk[0] = 0xAB;
    chunk[499] = 0xCD;
    auto done = link->torvel().getCommunicator().writeBatteryFWChunk(300, chunk);
    // The frame must have reached the unit before chunks().front() is used, which needs at least
    // one.
    ASSERT_TRUE(unit().waitForFrames(16, 1, 1));
    const QByteArray f = chunks().front();
    ASSERT_EQ(f.size(), 504);
    // 10 and 01 are group 16 and item 1; 300 is 0x012C and travels as 2c 01.
    EXPECT_EQ(f.left(4).toHex(), "10012c01");
    EXPECT_EQ(static_cast<std::uint8_t>(f.at(4)), 0xAB);
    EXPECT_EQ(static_cast<std::uint8_t>(f.at(503)), 0xCD);
    // Only completion is checked here, not the result.
    EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
}

// No device is started, and there is no waitForEnd: the failure must have been reported by the
// time the call returns. It comes through transmissionUSBFinished, whereas a refused text or a
// missing ack is reported through updateFinished.
TEST(BatteryFirmwareWithoutUnitTest, ATransferWithoutTheUnitReportsTheTransmissionFailed)
{
    Torvel model;
    auto notifier = std::make_shared<RecordingNotifier>();
    model.updateBatteryFirmwareUSB(textForImage(600), notifier);
    EXPECT_EQ(notifier->transmitted(), false);
    EXPECT_EQ(notifier->finished(), std::nullopt);
}

} // namespace
