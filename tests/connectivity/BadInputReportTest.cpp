// Bad input of an adapter: the first item after a quiet period on its own line, the rest of the
// period counted into one line, nothing lost between the lines.
#include "connectivity/BadInputReport.h"
#include "support/utility/CapturingConsole.h"
#include "utility/OutputConsole.h"

#include <gtest/gtest.h>

#include <memory>

using gantrel::connectivity::BadInputReport;
using gantrel::connectivity::ConsoleLine;
using gantrel::test::CapturingConsole;
using gantrel::utility::OutputConsole;
using namespace std::chrono_literals;

namespace {

std::span<const std::uint8_t> bytes(const char* text)
{
    return {reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)};
}

struct BadInputReportTest : ::testing::Test
{
    void SetUp() override
    {
        OutputConsole::resetForTesting();
        OutputConsole::init(console);
    }
    void TearDown() override { OutputConsole::resetForTesting(); }

    std::shared_ptr<CapturingConsole> console = std::make_shared<CapturingConsole>();
    const BadInputReport::Clock::time_point t0 = BadInputReport::Clock::now();
};

TEST_F(BadInputReportTest, OneLineAPeriodCarriesTheCountAndTheFirstOfThem)
{
    BadInputReport report("USBTin", "line", ConsoleLine::Kind::Error, BadInputReport::Form::Text, 1000ms);
    report.note("bad: ", bytes("tZZZ"), t0);
    EXPECT_EQ(console->lines(), QStringList{"E bad: tZZZ"}); // a single bad line shows at once
    for (int i = 0; i < 500; ++i)
        report.note("bad: ", bytes(i == 0 ? "t1" : "t2"), t0 + 1ms * (i + 1));
    report.tick(t0 + 999ms);
    EXPECT_EQ(console->lines().size(), 1);
    EXPECT_EQ(report.pending(), 500u);
    report.tick(t0 + 1000ms);
    EXPECT_EQ(console->lines().size(), 2);
    EXPECT_EQ(console->lines().last(), "E USBTin: 500 more bad lines dropped; the first of them: bad: t1");
    EXPECT_EQ(report.pending(), 0u);

    // A flood that goes on: a count line each period, at the next item that comes after it.
    for (int i = 1; i <= 3000; ++i)
        report.note("bad: ", bytes("t3"), t0 + 1000ms + 1ms * i);
    const QStringList lines = console->lines();
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[2], "E USBTin: 1000 more bad lines dropped; the first of them: bad: t3");
    EXPECT_EQ(lines[4], "E USBTin: 1000 more bad lines dropped; the first of them: bad: t3");
    EXPECT_EQ(report.pending(), 0u);

    // Quiet for a period: the next one is on its own line again; flush reports what is left.
    report.note("other: ", bytes("x"), t0 + 5000ms);
    report.note("other: ", bytes("y"), t0 + 5001ms);
    EXPECT_EQ(console->lines().last(), "E other: x");
    report.flush();
    EXPECT_EQ(console->lines().last(), "E USBTin: 1 more bad line dropped; the first of them: other: y");
    report.flush();
    EXPECT_EQ(console->lines().size(), 7);
}

TEST_F(BadInputReportTest, HexItemsAndLongItemsAreCut)
{
    BadInputReport report("UART2CAN", "frame", ConsoleLine::Kind::Message, BadInputReport::Form::Hex, 1000ms);
    const std::uint8_t body[] = {0x01, 0x21, 0xf0};
    report.note("BAD CRC: ", body, t0);
    std::vector<std::uint8_t> overlong(BadInputReport::kSampleBytes + 20, 0xab);
    report.note("BAD CRC: ", overlong, t0 + 1ms);
    report.note("BAD CRC: ", body, t0 + 2ms);
    report.flush();
    const QStringList lines = console->lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "M BAD CRC: 01 21 f0 ");
    QString cut;
    for (std::size_t i = 0; i < BadInputReport::kSampleBytes; ++i)
        cut += QStringLiteral("ab ");
    EXPECT_EQ(lines[1], "M UART2CAN: 2 more bad frames dropped; the first of them: BAD CRC: " + cut + "...");
}

TEST_F(BadInputReportTest, AZeroPeriodPrintsEveryItem)
{
    BadInputReport report("X", "frame", ConsoleLine::Kind::Error, BadInputReport::Form::Text, 0ms);
    for (int i = 0; i < 5; ++i)
        report.note("bad ", bytes("z"), t0);
    EXPECT_EQ(console->lines(), QStringList(5, QStringLiteral("E bad z")));
    EXPECT_EQ(report.pending(), 0u);
}

} // namespace
