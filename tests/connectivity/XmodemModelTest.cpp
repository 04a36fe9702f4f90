#include "connectivity/UsbHidModel.h"
#include "connectivity/XmodemObserver.h"
#include "connectivity/xmodem/ChecksumCalculator.h"
#include "connectivity/xmodem/XmodemModel.h"
#include "support/arvion/XmodemPackets.h"
#include "support/connectivity/ScriptedHidDevice.h"
#include "support/utility/CapturingConsole.h"
#include "utility/OutputConsole.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using gantrel::connectivity::UsbHidModel;
using gantrel::connectivity::xmodem::ChecksumCalculator;
using gantrel::connectivity::xmodem::XmodemModel;
using gantrel::test::ScriptedHidDevice;
using namespace std::chrono_literals;

namespace {

constexpr std::uint8_t SOH = XmodemModel::SOH, EOT = XmodemModel::EOT, ACK = XmodemModel::ACK, NAK = XmodemModel::NAK,
                       CAN = XmodemModel::CAN, SOT = XmodemModel::SOT, ACK_SOT = XmodemModel::ACK_SOT,
                       NAK_SOT = XmodemModel::NAK_SOT, ACK_EOT = XmodemModel::ACK_EOT, NAK_EOT = XmodemModel::NAK_EOT;

using gantrel::test::arvion::XmodemPackets;

QByteArray one(std::uint8_t b)
{
    return XmodemPackets::one(b);
}

QByteArray packet(std::uint8_t number, const QByteArray& data, bool badComplement = false, bool badCrc = false)
{
    return XmodemPackets::packet(number, data, badComplement, badCrc);
}

int crcOf(const QByteArray& data)
{
    return XmodemPackets::crcOf(data);
}

class Observer : public gantrel::connectivity::XmodemObserver
{
public:
    void handleData(std::span<const std::uint8_t> data) override
    {
        std::lock_guard lock(m_mutex);
        m_transfers.emplace_back(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
        m_cv.notify_all();
    }
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, timeout, [&] { return m_transfers.size() >= count; });
    }
    std::vector<QByteArray> transfers()
    {
        std::lock_guard lock(m_mutex);
        return m_transfers;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<QByteArray> m_transfers;
};

struct XmodemModelTest : ::testing::Test
{
    void SetUp() override
    {
        model.setReportLength(38);
        model.setReadTimeout(20);
        device->setProduct("Torvel");
        ASSERT_TRUE(model.deviceConnect(device));
    }

    void TearDown() override { stop(); }

    void start()
    {
        thread = std::thread([this] { link.run(); });
        for (int i = 0; i < 500 && link.state() != XmodemModel::State::RUNNING; ++i)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(link.state(), XmodemModel::State::RUNNING);
    }

    void stop()
    {
        if (thread.joinable()) {
            link.stopThread();
            thread.join();
        }
    }

    // The control bytes (second byte of each report: the first is the report id) written so far.
    std::vector<std::uint8_t> controls() const
    {
        std::vector<std::uint8_t> out;
        for (const QByteArray& r : device->writtenReports())
            out.push_back(static_cast<std::uint8_t>(r.at(1)));
        return out;
    }

    // Plays the unit as receiver: ACK_SOT to SOT, `onPacket` to each block, `onEot` to EOT.
    void unitReceives(std::function<std::uint8_t(const QByteArray&)> onPacket, std::uint8_t onEot = ACK_EOT,
                      bool answerSot = true)
    {
        device->setResponder([=, this](const QByteArray& report) {
            const auto control = static_cast<std::uint8_t>(report.at(1));
            if (control == SOT && answerSot)
                device->queueReport(one(ACK_SOT));
            else if (control == SOH) {
                {
                    std::lock_guard lock(packetsMutex);
                    packets.push_back(report.mid(1, 37));
                }
                device->queueReport(one(onPacket(report.mid(1, 37))));
            } else if (control == EOT)
                device->queueReport(one(onEot));
        });
    }

    std::vector<QByteArray> sentPackets()
    {
        std::lock_guard lock(packetsMutex);
        return packets;
    }

    UsbHidModel model;
    std::shared_ptr<ScriptedHidDevice> device = std::make_shared<ScriptedHidDevice>();
    Observer observer;
    XmodemModel link{model, observer, XmodemModel::Timings{10ms, 5ms}};
    std::thread thread;
    std::mutex packetsMutex;
    std::vector<QByteArray> packets;
};

TEST(ChecksumCalculatorTest, CheckValues)
{
    const QByteArray digits("123456789");
    EXPECT_EQ(crcOf(digits), 0x31C3);
    EXPECT_EQ(crcOf(QByteArray(32, '\xFF')), 0x84B4);
    EXPECT_EQ(crcOf(QByteArray(32, '\0')), 0);
    EXPECT_EQ(ChecksumCalculator::crcCalc({}, 0), 0);
    const std::uint8_t two[] = {0x31, 0x32};
    EXPECT_EQ(ChecksumCalculator::crcCalc(two, 1), crcOf(QByteArray("1")));
}

// Bit by bit, as the polynomial is defined: the reference for the stepped forms.
int bitwiseCrc(const std::uint8_t* data, std::size_t size)
{
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ (data[i] << 8));
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000u) ? (crc << 1) ^ 0x1021u : crc << 1);
    }
    return crc;
}

// Every length up to a few steps of each width, at every alignment, and long runs: the
// carry-less and the table forms agree with the bitwise CRC, and `length` cuts the span short.
TEST(ChecksumCalculatorTest, MatchesTheBitwiseCrcAtEveryLengthAndAlignment)
{
    std::mt19937 gen(11);
    std::vector<std::uint8_t> bytes(4096 + 16);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(gen());
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 130; ++n)
        lengths.push_back(n);
    for (const std::size_t n : {255u, 256u, 257u, 1000u, 4096u})
        lengths.push_back(n);
    for (const std::size_t n : lengths) {
        for (std::size_t offset = 0; offset < 16; ++offset) {
            const std::span<const std::uint8_t> data(bytes.data() + offset, n);
            const int expected = bitwiseCrc(data.data(), n);
            const int length = static_cast<int>(n);
            ASSERT_EQ(ChecksumCalculator::crcCalc(data, length), expected) << n << " at " << offset;
            ASSERT_EQ(ChecksumCalculator::crcCalcWithTables(data, length), expected) << n << " at " << offset;
            const std::span<const std::uint8_t> longer(bytes.data() + offset, n + 16);
            ASSERT_EQ(ChecksumCalculator::crcCalc(longer, length), expected) << n << " at " << offset;
            ASSERT_EQ(ChecksumCalculator::crcCalcWithTables(longer, length), expected) << n << " at " << offset;
        }
    }
    // Blocks of all ones and all zeros reach the reduction's extremes.
    for (const std::uint8_t fill : {std::uint8_t{0xFF}, std::uint8_t{0x00}, std::uint8_t{0x80}}) {
        const std::vector<std::uint8_t> block(96, fill);
        for (const int n : {16, 32, 48, 96}) {
            EXPECT_EQ(ChecksumCalculator::crcCalc(block, n), bitwiseCrc(block.data(), static_cast<std::size_t>(n)));
            EXPECT_EQ(ChecksumCalculator::crcCalcWithTables(block, n),
                      bitwiseCrc(block.data(), static_cast<std::size_t>(n)));
        }
    }
}

TEST_F(XmodemModelTest, SendsBlocksPaddedWithFFAndAnExtraBlockAfterAWholeMultiple)
{
    struct Case
    {
        int length;
        int blocks;
    };
    unitReceives([](const QByteArray&) { return ACK; });
    start();
    int expectedTotal = 0;
    for (const Case c : {Case{33, 2}, Case{32, 2}, Case{0, 1}}) {
        QByteArray data(c.length, '\0');
        for (int i = 0; i < c.length; ++i)
            data[i] = static_cast<char>(i + 1);
        expectedTotal += c.blocks;
        const std::size_t before = device->writtenReports().size();
        link.writeData(data);
        ASSERT_TRUE(device->waitForWrites(before + 2 + c.blocks)) << c.length; // SOT, blocks, EOT
        ASSERT_TRUE(device->waitForWrites(before + 2 + c.blocks));
        std::this_thread::sleep_for(20ms);
        const auto sent = sentPackets();
        ASSERT_EQ(sent.size(), static_cast<std::size_t>(expectedTotal)) << c.length;
        const QByteArray last = sent.back();
        const QByteArray tail = c.length % 32 == 1 ? QByteArray(1, static_cast<char>(33)) + QByteArray(31, '\xFF')
                                                   : QByteArray(32, '\xFF');
        EXPECT_EQ(last.mid(3, 32), tail) << c.length;
        EXPECT_EQ(static_cast<std::uint8_t>(last.at(1)), c.blocks);
    }
    EXPECT_EQ(link.queuedTransfers(), 0u);
}

TEST_F(XmodemModelTest, BlockNumbersWrapAndCarryTheirComplementAndCrc)
{
    unitReceives([](const QByteArray&) { return ACK; });
    start();
    link.writeData(QByteArray(256 * 32, '\x5A')); // 257 blocks
    ASSERT_TRUE(device->waitForWrites(1 + 257 + 1, 20s));
    const auto sent = sentPackets();
    ASSERT_EQ(sent.size(), 257u);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const auto number = static_cast<std::uint8_t>(sent[i].at(1));
        EXPECT_EQ(number, static_cast<std::uint8_t>((i + 1) & 0xFF));
        EXPECT_EQ(static_cast<std::uint8_t>(number + static_cast<std::uint8_t>(sent[i].at(2))), 0xFF);
        const int crc = crcOf(sent[i].mid(3, 32));
        EXPECT_EQ(static_cast<std::uint8_t>(sent[i].at(35)), crc >> 8);
        EXPECT_EQ(static_cast<std::uint8_t>(sent[i].at(36)), crc & 0xFF);
    }
    EXPECT_EQ(static_cast<std::uint8_t>(sent[255].at(1)), 0);
    EXPECT_EQ(static_cast<std::uint8_t>(sent[256].at(1)), 1);
}

TEST_F(XmodemModelTest, ABlockRefusedTwentyTimesCancelsTheTransfer)
{
    unitReceives([](const QByteArray&) { return NAK; });
    ::testing::internal::CaptureStderr();
    start();
    link.writeData(QByteArray(10, '\x01'));
    for (int i = 0; i < 500 && sentPackets().size() < 20; ++i)
        std::this_thread::sleep_for(2ms);
    std::this_thread::sleep_for(50ms);
    stop();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(sentPackets().size(), 20u);
    EXPECT_THAT(err, ::testing::HasSubstr("xModemWrite(): Too many errors caught. Transmission canceled!\n"));
    const auto written = controls();
    EXPECT_EQ(std::count(written.begin(), written.end(), EOT), 0);
}

TEST_F(XmodemModelTest, AUnitThatNeverAcceptsTheStartGetsOneHundredSots)
{
    unitReceives([](const QByteArray&) { return ACK; }, ACK_EOT, /*answerSot=*/false);
    ::testing::internal::CaptureStderr();
    start();
    link.writeData(QByteArray(3, '\x01'));
    for (int i = 0; i < 2000 && device->writtenReports().size() < 100; ++i)
        std::this_thread::sleep_for(2ms);
    std::this_thread::sleep_for(50ms);
    stop();
    const std::string err = ::testing::internal::GetCapturedStderr();
    const auto written = controls();
    EXPECT_EQ(written.size(), 100u);
    EXPECT_TRUE(std::all_of(written.begin(), written.end(), [](std::uint8_t c) { return c == SOT; }));
    EXPECT_THAT(err, ::testing::HasSubstr("Torvel: xModemWrite(): Didn't receive ACK for SOT from controller!\n"));
}

TEST_F(XmodemModelTest, AnEndRefusedTwentyTimesFailsTheTransfer)
{
    unitReceives([](const QByteArray&) { return ACK; }, NAK_EOT);
    ::testing::internal::CaptureStderr();
    start();
    link.writeData(QByteArray(3, '\x01'));
    for (int i = 0; i < 2000 && device->writtenReports().size() < 1 + 1 + 20; ++i)
        std::this_thread::sleep_for(2ms);
    std::this_thread::sleep_for(50ms);
    stop();
    const std::string err = ::testing::internal::GetCapturedStderr();
    const auto written = controls();
    EXPECT_EQ(std::count(written.begin(), written.end(), EOT), 20);
    EXPECT_THAT(err, ::testing::HasSubstr("xModemWrite(): Too many errors caught. Couldn't end transmission!\n"));
}

// A transfer from the unit: the reports between its SOT and EOT, and what the link answers to
// each report. Every case carries the same two blocks in the end.
struct XmodemReadCase
{
    const char* name;
    std::vector<QByteArray> reports;
    std::vector<std::uint8_t> answers;
};

void PrintTo(const XmodemReadCase& c, std::ostream* os)
{
    *os << c.name;
}

const QByteArray kFirstBlock(32, '\x11');
const QByteArray kSecondBlock(32, '\x22');

struct XmodemModelReadTest : XmodemModelTest, ::testing::WithParamInterface<XmodemReadCase>
{
};

TEST_P(XmodemModelReadTest, AnswersEachReportAndHandsOverExactlyTheTransfersBlocks)
{
    device->queueReport(one(SOT));
    for (const QByteArray& report : GetParam().reports)
        device->queueReport(report);
    device->queueReport(one(EOT));
    start();
    ASSERT_TRUE(observer.waitFor(1));
    EXPECT_EQ(controls(), GetParam().answers);
    EXPECT_EQ(observer.transfers().front(), kFirstBlock + kSecondBlock);
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, XmodemModelReadTest,
    ::testing::Values(
        XmodemReadCase{"clean", {packet(1, kFirstBlock), packet(2, kSecondBlock)}, {ACK_SOT, ACK, ACK, ACK_EOT}},
        // A bad complement, a bad CRC and a truncated report are refused; the blocks sent again
        // are taken.
        XmodemReadCase{"corrupted",
                       {packet(1, kFirstBlock, /*badComplement=*/true), packet(1, kFirstBlock),
                        packet(2, kSecondBlock, false, /*badCrc=*/true), packet(2, kSecondBlock).left(20),
                        packet(2, kSecondBlock)},
                       {ACK_SOT, NAK, ACK, NAK, NAK, ACK, ACK_EOT}},
        // The unit missed our ACK and sends the block again: acknowledged and dropped.
        XmodemReadCase{"repeated",
                       {packet(1, kFirstBlock), packet(1, kFirstBlock), packet(2, kSecondBlock)},
                       {ACK_SOT, ACK, ACK, ACK, ACK_EOT}}),
    [](const ::testing::TestParamInfo<XmodemReadCase>& info) { return std::string(info.param.name); });

TEST_F(XmodemModelTest, ATransferCarriesNothingOfTheOneBefore)
{
    device->queueReport(one(SOT));
    for (std::uint8_t n = 1; n <= 3; ++n)
        device->queueReport(packet(n, QByteArray(32, '\x33')));
    device->queueReport(one(EOT));
    device->queueReport(one(SOT));
    device->queueReport(packet(1, QByteArray(32, '\x44')));
    device->queueReport(one(EOT));
    start();
    ASSERT_TRUE(observer.waitFor(2));
    // Its one block only, not the first transfer's blocks 2 and 3 behind it.
    EXPECT_EQ(observer.transfers().at(0), QByteArray(96, '\x33'));
    EXPECT_EQ(observer.transfers().at(1), QByteArray(32, '\x44'));
}

TEST_F(XmodemModelTest, MoreBlocksThanTheBufferHoldsAreCancelledAndTheLinkGoesOn)
{
    device->queueReport(one(SOT));
    for (int block = 1; block <= 33; ++block)
        device->queueReport(packet(static_cast<std::uint8_t>(block), QByteArray(32, static_cast<char>(block))));
    device->queueReport(one(EOT)); // no transfer is under way any more: nothing to do
    device->queueReport(one(SOT));
    device->queueReport(packet(1, QByteArray(32, '\x77')));
    device->queueReport(one(EOT));
    start();
    ASSERT_TRUE(observer.waitFor(1));
    const auto written = controls();
    ASSERT_GE(written.size(), 1u + 32 + 1);
    EXPECT_EQ(std::count(written.begin(), written.begin() + 33, ACK), 32);
    EXPECT_EQ(written[33], CAN);
    ASSERT_EQ(observer.transfers().size(), 1u);
    EXPECT_EQ(observer.transfers().front(), QByteArray(32, '\x77'));
    EXPECT_EQ(link.state(), XmodemModel::State::RUNNING);
}

TEST_F(XmodemModelTest, IdleReportsThatStartNoTransfer)
{
    // No console installed (an interface made by an earlier test installs its debug fallback).
    gantrel::utility::OutputConsole::resetForTesting();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    device->queueReport(one(0x05));
    device->queueReport(one(SOH));
    device->queueReport(one(SOT));
    device->queueReport(one(0x02)); // not a packet header: the receive is abandoned
    start();
    ASSERT_TRUE(device->waitForWrites(3));
    std::this_thread::sleep_for(30ms);
    stop();
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(controls(), (std::vector<std::uint8_t>{NAK_SOT, ACK_SOT, CAN}));
    EXPECT_THAT(err, ::testing::HasSubstr("Data 0: 5\nNAKSOT\n"));
    EXPECT_THAT(out, ::testing::HasSubstr("Data 0: SOH - Nothing to do\n"));
    EXPECT_THAT(out, ::testing::HasSubstr("Header: 2\n"));
    EXPECT_THAT(out, ::testing::HasSubstr("xmodem_download(): Header not valid! Abort!\n\n"));
    // The link's start and end are debug lines: no console in debug mode, none of them.
    EXPECT_THAT(out, ::testing::Not(::testing::HasSubstr("Xmodem: START")));
    EXPECT_THAT(out, ::testing::Not(::testing::HasSubstr("Xmodem: STOPPED")));
}

TEST_F(XmodemModelTest, TheLinksStartAndEndAreDebugLines)
{
    for (const bool debug : {false, true}) {
        auto console = std::make_shared<gantrel::test::CapturingConsole>(debug);
        gantrel::utility::OutputConsole::resetForTesting();
        gantrel::utility::OutputConsole::init(console);
        start();
        stop();
        gantrel::utility::OutputConsole::resetForTesting();
        const QStringList lines = console->lines();
        if (debug) {
            EXPECT_TRUE(lines.contains(QStringLiteral("M Debug>> Xmodem: START"))) << lines.join('\n').toStdString();
            EXPECT_TRUE(lines.contains(QStringLiteral("M Debug>> Xmodem: STOPPED"))) << lines.join('\n').toStdString();
        } else {
            EXPECT_FALSE(lines.join('\n').contains(QStringLiteral("Xmodem:"))) << lines.join('\n').toStdString();
        }
    }
}

TEST_F(XmodemModelTest, StopAndRestart)
{
    link.stopThread(); // never ran: returns at once
    start();
    ::testing::internal::CaptureStderr();
    link.run(); // a second start while running
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                ::testing::HasSubstr("XMODEMMODEL: TRIED TO START RUNNING THREAD AGAIN!"));
    stop();
    EXPECT_EQ(link.state(), XmodemModel::State::STOPPED);

    // Runs again on a new thread; a device error then ends the loop.
    start();
    device->close();
    for (int i = 0; i < 500 && link.state() != XmodemModel::State::STOPPED; ++i)
        std::this_thread::sleep_for(2ms);
    EXPECT_EQ(link.state(), XmodemModel::State::STOPPED);
    stop();
}

} // namespace
