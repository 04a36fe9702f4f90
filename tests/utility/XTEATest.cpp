/*
 * Checks XTEA in ECB mode, on pairs of words and on byte arrays. Published vectors fix the byte
 * order and the meaning of the round count, a Python peer confirms random cases, and the rest
 * covers round trips, refused arguments and working in place. The generators have fixed seeds, so
 * a failure shows up again with the same data.
 */
#include "utility/XTEA.h"

#include "PythonPeer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using gantrel::utility::XTEA;

using gantrel::utility::test::peerHex;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the low byte of each draw and advances the caller's generator, so adding or reordering
// calls changes all data that follows.
Bytes randomBytes(std::mt19937& rng, std::size_t n)
{
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

TEST(XTEA, PublishedVectorsWithSixtyFourRounds)
{
    // Published XTEA (32 cycles): an all-zero key and block give DEE9D4D8 F7131ED9; key
    // 00010203 04050607 08090A0B 0C0D0E0F and block 41424344 45464748 give 497DF3D0 72612CB5.
    // Key words are read little-endian, so the key bytes are each word's bytes reversed.
    const XTEA::ECBEngine zero(Bytes(16, 0), 64);
    // Words are passed as 64-bit integers, so 0xDEE9D4D8 stays positive. In the byte form below
    // each word is written low byte first: D8 D4 E9 DE.
    EXPECT_EQ(zero.encrypt(0, 0), std::make_pair(std::int64_t{0xDEE9D4D8}, std::int64_t{0xF7131ED9}));
    EXPECT_EQ(zero.encrypt(Bytes(8, 0)), (Bytes{0xD8, 0xD4, 0xE9, 0xDE, 0xD9, 0x1E, 0x13, 0xF7}));
    EXPECT_EQ(zero.decrypt(zero.encrypt(Bytes(8, 0))), Bytes(8, 0));

    const XTEA::ECBEngine engine(Bytes{3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12}, 64);
    const auto cipher = engine.encrypt(0x41424344, 0x45464748);
    EXPECT_EQ(cipher, std::make_pair(std::int64_t{0x497DF3D0}, std::int64_t{0x72612CB5}));
    EXPECT_EQ(engine.decrypt(cipher.first, cipher.second),
              std::make_pair(std::int64_t{0x41424344}, std::int64_t{0x45464748}));
}

TEST(XTEA, OneRoundRunsNoCycle)
{
    std::mt19937 rng(1);
    // Two rounds make one cycle and the halving drops the remainder, so 1 gives zero cycles and
    // the data comes back unchanged. It is the smallest count accepted; 0 is refused.
    const XTEA::ECBEngine engine(randomBytes(rng, 16), 1);
    const Bytes data = randomBytes(rng, 24);
    EXPECT_EQ(engine.encrypt(data), data);
    EXPECT_EQ(engine.decrypt(data), data);
}

TEST(XTEA, BlocksAreIndependent)
{
    std::mt19937 rng(2);
    const XTEA::ECBEngine engine(randomBytes(rng, 16), 64);
    Bytes data = randomBytes(rng, 8);
    data.insert(data.end(), data.begin(), data.end());
    const Bytes cipher = engine.encrypt(data);
    // ECB carries nothing from one block to the next, so equal blocks encrypt alike.
    EXPECT_TRUE(std::equal(cipher.begin(), cipher.begin() + 8, cipher.begin() + 8));
    EXPECT_NE(cipher, data);
    // Zero bytes count as a whole number of blocks and are accepted.
    EXPECT_TRUE(engine.encrypt(Bytes{}).empty());
}

TEST(XTEA, RefusesBadArguments)
{
    EXPECT_THROW(XTEA::ECBEngine(Bytes(16, 0), 0), std::invalid_argument);
    EXPECT_THROW(XTEA::ECBEngine(Bytes(15, 0), 64), std::invalid_argument);
    EXPECT_THROW(XTEA::ECBEngine(Bytes(17, 0), 64), std::invalid_argument);

    const XTEA::ECBEngine engine(Bytes(16, 1), 64);
    EXPECT_THROW(engine.encrypt(Bytes(12, 0)), std::invalid_argument);
    EXPECT_THROW(engine.decrypt(Bytes(7, 0)), std::invalid_argument);

    // Nothing is written when the length is refused.
    const Bytes in(12, 0x55);
    Bytes out(12, 0xAA);
    EXPECT_THROW(engine.encrypt(in, out), std::invalid_argument);
    EXPECT_EQ(out, Bytes(12, 0xAA));
    // The first of the two blocks would fit here, yet nothing may be written: the output size is
    // checked before any block is processed.
    Bytes shortOut(8, 0xAA);
    EXPECT_THROW(engine.encrypt(Bytes(16, 0), shortOut), std::invalid_argument);
    EXPECT_EQ(shortOut, Bytes(8, 0xAA));
}

TEST(XTEA, InPlaceMatchesCopy)
{
    std::mt19937 rng(3);
    const XTEA::ECBEngine engine(randomBytes(rng, 16), 64);
    Bytes data = randomBytes(rng, 64);
    // The expected result has to be taken first, since the next call overwrites its own input.
    const Bytes expected = engine.encrypt(data);
    engine.encrypt(data, data);
    EXPECT_EQ(data, expected);
    engine.decrypt(data, data);
    EXPECT_EQ(engine.decrypt(expected), data);
}

TEST(XTEA, MatchesPythonReference)
{
    std::mt19937 rng(4);
    struct Case
    {
        Bytes key;
        int rounds;
        Bytes data;
    };
    std::vector<Case> cases;
    std::ostringstream input;
    // The odd counts 3 and 65 check the halving: they run 1 and 32 cycles. The peer is given
    // cycles, hence the division by two below.
    const int rounds[] = {64, 64, 64, 2, 3, 32, 65, 128};
    for (int n = 0; n < 120; ++n) {
        // Data lengths run from 0 to 152 bytes in whole blocks. The braces evaluate from left to
        // right, so the key is drawn before the data.
        Case c{randomBytes(rng, 16), rounds[n % 8], randomBytes(rng, 8 * (rng() % 20))};
        input << peerHex(c.key) << ' ' << c.rounds / 2 << ' ' << peerHex(c.data) << '\n';
        cases.push_back(std::move(c));
    }
    const auto answers = gantrel::utility::test::runPythonPeer("xtea_peer.py", input.str());
    // Answers are matched to cases by position, so a lost line has to stop the test before the
    // indexing.
    ASSERT_EQ(answers.size(), cases.size());
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        const XTEA::ECBEngine engine(c.key, c.rounds);
        const Bytes cipher = engine.encrypt(c.data);
        EXPECT_EQ(peerHex(cipher), answers[n]) << "rounds " << c.rounds;
        EXPECT_EQ(engine.decrypt(cipher), c.data);
    }
}

} // namespace
