#include "connectivity/CANMessage.h"

#include <gtest/gtest.h>

#include <optional>

#include <numeric>
#include <vector>

using gantrel::connectivity::CANMessage;

namespace {

std::vector<std::uint8_t> bytes(const CANMessage& m)
{
    return {m.getData().begin(), m.getData().end()};
}

TEST(CANMessageTest, NumericConstructorCapsIdAndDerivesExtendedFlag)
{
    struct Case
    {
        std::int32_t id;
        std::int32_t expectedId;
        bool extended;
    };
    for (const Case& c : {Case{0x7FF, 0x7FF, false}, Case{0x800, 0x800, true}, Case{0x20000000, 0x1FFFFFFF, true},
                          Case{0x1FFFFFFF, 0x1FFFFFFF, true}, Case{0, 0, false}}) {
        const CANMessage m(c.id, {0x01});
        EXPECT_EQ(m.getId(), c.expectedId) << std::hex << c.id;
        EXPECT_EQ(m.isExtended(), c.extended) << std::hex << c.id;
    }
}

TEST(CANMessageTest, NumericConstructorKeepsDataAndStampsNowOrTheGivenTime)
{
    const auto before = CANMessage::currentTimeMillis();
    const CANMessage now(0x123, {0x11, 0x22});
    EXPECT_GE(now.getTimestamp(), before);
    EXPECT_LE(now.getTimestamp(), CANMessage::currentTimeMillis());
    EXPECT_EQ(bytes(now), (std::vector<std::uint8_t>{0x11, 0x22}));

    const CANMessage given(0x123, QByteArray("\x01\x02\x03", 3), 1234);
    EXPECT_EQ(given.getTimestamp(), 1234);
    EXPECT_EQ(given.dataBytes(), QByteArray("\x01\x02\x03", 3));
}

TEST(CANMessageTest, MoreThanSixtyFourBytesAreRefused)
{
    std::vector<std::uint8_t> data(65, 0xAA);
    EXPECT_THROW(CANMessage(0x100, data), std::length_error);
    data.resize(64);
    EXPECT_EQ(CANMessage(0x100, data).getLength(), 64u);
}

TEST(CANMessageTest, ReadsSlcanLines)
{
    struct Case
    {
        const char* line;
        std::int32_t id;
        bool extended;
        std::vector<std::uint8_t> data;
    };
    const std::vector<Case> cases{
        {"t12321122", 0x123, false, {0x11, 0x22}},
        {"t12321122\r", 0x123, false, {0x11, 0x22}},
        {"T00001abc0", 0x1ABC, true, {}},
        {"t1238112233445566778899", 0x123, false, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
        {"t123911223344556677889900", 0x123, false, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
        {"r1232", 0x123, false, {0x00, 0x00}},
        {"R000001233", 0x123, true, {0x00, 0x00, 0x00}},
        {"", 0, false, {}},
        {"x", 0, false, {}},
        {"t12G2AABB", 0, false, {0xAA, 0xBB}},
        {"TFFFFFFFF0", 0, true, {}},
        {"t1232AAZZ", 0x123, false, {0xAA, 0x00}},
        {"t80011f", 0x800, false, {0x1F}},             // standard kind above 0x7FF only from text
        {"T000001231aB", 0x123, true, {0xAB}},         // extended kind below 0x800 only from text
        {"t123", 0x123, false, {}},                    // length missing
        {"t12", 0, false, {}},                         // identifier too short
        {"t1233AA", 0x123, false, {0xAA, 0x00, 0x00}}, // pairs missing
    };
    for (const Case& c : cases) {
        const CANMessage m{std::string_view(c.line)};
        EXPECT_EQ(m.getId(), c.id) << c.line;
        EXPECT_EQ(m.isExtended(), c.extended) << c.line;
        EXPECT_EQ(bytes(m), c.data) << c.line;
    }
}

TEST(CANMessageTest, StrictReaderRefusesLinesThatDoNotAddUp)
{
    struct Case
    {
        const char* line;
        std::optional<std::int32_t> id;
        bool extended;
        std::vector<std::uint8_t> data;
    };
    const std::vector<Case> cases{
        {"t12321122", 0x123, false, {0x11, 0x22}},
        {"t7FF0", 0x7FF, false, {}},
        {"T1FFFFFFF1aB", 0x1FFFFFFF, true, {0xAB}},
        {"t12381122334455667788", 0x123, false, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
        {"t1238112233445566778899", std::nullopt, false, {}}, // one byte too many
        {"t123211221a2b", 0x123, false, {0x11, 0x22}},        // with the adapter's time stamp
        {"r1232", 0x123, false, {0x00, 0x00}},
        {"R000001233", 0x123, true, {0x00, 0x00, 0x00}},
        {"t1238112233", std::nullopt, false, {}},               // length says 8, three bytes follow
        {"t1232112233", std::nullopt, false, {}},               // more data than the length says
        {"t123211223", std::nullopt, false, {}},                // half a byte
        {"tzzz3aabbcc", std::nullopt, false, {}},               // id not hex
        {"t1232AAZZ", std::nullopt, false, {}},                 // data not hex
        {"t123911223344556677889900", std::nullopt, false, {}}, // above 8
        {"t80011f", std::nullopt, false, {}},                   // not an 11-bit id
        {"T200000000", std::nullopt, true, {}},                 // not a 29-bit id
        {"t123", std::nullopt, false, {}},                      // length missing
        {"t12", std::nullopt, false, {}},
        {"r123", std::nullopt, false, {}},
        {"r1232AABBCC", std::nullopt, false, {}}, // a remote request carries no data
        {"t12321122\r", std::nullopt, false, {}},
        {"", std::nullopt, false, {}},
        {"V1010", std::nullopt, false, {}},
    };
    for (const Case& c : cases) {
        const auto m = CANMessage::fromSlcan(c.line);
        ASSERT_EQ(m.has_value(), c.id.has_value()) << c.line;
        if (!m)
            continue;
        EXPECT_EQ(m->getId(), *c.id) << c.line;
        EXPECT_EQ(m->isExtended(), c.extended) << c.line;
        EXPECT_EQ(bytes(*m), c.data) << c.line;
    }
}

TEST(CANMessageTest, ParsedFrameIsStampedAtParsing)
{
    const auto before = CANMessage::currentTimeMillis();
    const CANMessage m(QStringLiteral("t1230"));
    EXPECT_GE(m.getTimestamp(), before);
    EXPECT_LE(m.getTimestamp(), CANMessage::currentTimeMillis());
}

TEST(CANMessageTest, PrintsSlcanLines)
{
    EXPECT_EQ(CANMessage(0x123, {0x11, 0x22}).toString(), "t12321122");
    EXPECT_EQ(CANMessage(0x1ABC, std::span<const std::uint8_t>()).toString(), "T00001abc0");
    EXPECT_EQ(CANMessage(0x7, {0xAB}).toString(), "t0071ab");

    std::vector<std::uint8_t> twelve(12);
    std::iota(twelve.begin(), twelve.end(), 0);
    EXPECT_EQ(CANMessage(0x10, twelve).toString(), "t010c000102030405060708090a0b");
    const std::vector<std::uint8_t> sixtyFour(64, 0xFF);
    EXPECT_EQ(CANMessage(0x10, sixtyFour).toString().substr(0, 6), "t01040");
    EXPECT_EQ(CANMessage(0x10, sixtyFour).toString().size(), 6u + 128u);
}

TEST(CANMessageTest, PrintedStandardAndExtendedFramesReadBack)
{
    for (const std::int32_t id : {0x000, 0x123, 0x7FF, 0x800, 0x1ABCDEF, 0x1FFFFFFF}) {
        for (std::size_t n = 0; n <= 8; ++n) {
            std::vector<std::uint8_t> data(n);
            std::iota(data.begin(), data.end(), static_cast<std::uint8_t>(0xF8));
            const CANMessage original(id, data);
            const CANMessage back{std::string_view(original.toString())};
            EXPECT_EQ(back.getId(), id);
            EXPECT_EQ(back.isExtended(), original.isExtended());
            EXPECT_EQ(bytes(back), data);
        }
    }
}

TEST(CANMessageTest, WriteSlcanRefusesAShortBuffer)
{
    const CANMessage m(0x123, {0x11, 0x22});
    char small[4];
    EXPECT_EQ(m.writeSlcan(small), 0u);
    char enough[CANMessage::kMaxSlcanLength];
    EXPECT_EQ(std::string(enough, m.writeSlcan(enough)), "t12321122");
}

TEST(CANMessageTest, WithIdKeepsDataAndTimestamp)
{
    const CANMessage m(0x712, {1, 2, 3}, 42);
    const CANMessage relabelled = m.withId(0x232);
    EXPECT_EQ(relabelled.getId(), 0x232);
    EXPECT_FALSE(relabelled.isExtended());
    EXPECT_EQ(relabelled.getTimestamp(), 42);
    EXPECT_EQ(bytes(relabelled), bytes(m));
}

} // namespace
