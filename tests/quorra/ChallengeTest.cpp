// Challenge ageing with an injected clock, and taking challenge frames.
#include "quorra/Challenge.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <array>

using gantrel::quorra::Challenge;

namespace {

std::array<std::uint8_t, 8> frame(std::uint32_t value, std::int32_t crcOffset = 0)
{
    std::array<std::uint8_t, 8> f{};
    for (int i = 0; i < 4; ++i)
        f[i] = static_cast<std::uint8_t>(value >> (8 * i));
    const auto crc = static_cast<std::uint32_t>(::crc32(0L, f.data(), 4)) + static_cast<std::uint32_t>(crcOffset);
    for (int i = 0; i < 4; ++i)
        f[4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    return f;
}

class ChallengeTest : public ::testing::Test
{
protected:
    static constexpr std::int64_t T = 1'700'000'000'000;
    std::int64_t m_now = T;
    Challenge m_challenge{[this] { return m_now; }};
};

TEST_F(ChallengeTest, NothingBeforeTheFirstChallenge)
{
    EXPECT_EQ(m_challenge.get(), (Challenge::Values{0, 0, 0}));
}

TEST_F(ChallengeTest, AgesAtTheWindowEdges)
{
    const auto c = frame(0xCAFE0001);
    ASSERT_TRUE(m_challenge.set(c, T));
    struct Step
    {
        std::int64_t age;
        Challenge::Values expected;
    };
    // Read in this order on one state: each read ages what the previous one left.
    const Step steps[] = {
        {1000, {0xCAFE0001, 0, 0xCAFE0001}}, {1050, {0xCAFE0001, 0, 0xCAFE0001}}, {1051, {0, 0xCAFE0001, 0xCAFE0001}},
        {1200, {0, 0, 0xCAFE0001}}, // a second read in the window moves the cleared 0 along
        {2101, {0, 0, 0xCAFE0001}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.age);
        m_now = T + s.age;
        EXPECT_EQ(m_challenge.get(), s.expected);
    }
}

TEST_F(ChallengeTest, PreviousLastsUntil2100AndIsGoneAt2101)
{
    ASSERT_TRUE(m_challenge.set(frame(1), T));
    ASSERT_TRUE(m_challenge.set(frame(2), T + 1000));
    m_now = T + 1000 + 2100;
    EXPECT_EQ(m_challenge.get(), (Challenge::Values{0, 2, 2}));
    ASSERT_TRUE(m_challenge.set(frame(3), T + 4000));
    m_now = T + 4000 + 2101;
    EXPECT_EQ(m_challenge.get(), (Challenge::Values{0, 0, 3}));
}

TEST_F(ChallengeTest, ANewChallengeMovesTheCurrentOneBack)
{
    ASSERT_TRUE(m_challenge.set(frame(1), T));
    ASSERT_TRUE(m_challenge.set(frame(2), T + 1000));
    m_now = T + 1500;
    EXPECT_EQ(m_challenge.get(), (Challenge::Values{2, 1, 2}));
}

TEST_F(ChallengeTest, BadFramesLeaveTheStateAlone)
{
    ASSERT_TRUE(m_challenge.set(frame(7), T));
    EXPECT_FALSE(m_challenge.set(frame(8, 1), T + 10));
    const auto good = frame(9);
    EXPECT_FALSE(m_challenge.set(std::span(good).first(7), T + 10));
    const std::array<std::uint8_t, 16> longer{};
    EXPECT_FALSE(m_challenge.set(longer, T + 10));
    EXPECT_FALSE(m_challenge.set({}, T + 10));
    m_now = T + 20;
    EXPECT_EQ(m_challenge.get(), (Challenge::Values{7, 0, 7}));
}

} // namespace
