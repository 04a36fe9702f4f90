/*
 * Checks CRC against fixed check values, range limits, a bitwise calculation kept here and a
 * Python script. The random data comes from fixed seeds, so a failing case comes back on the next
 * run.
 */
#include "utility/CRC.h"

#include "PythonPeer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

using gantrel::utility::CRC;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Straightforward bitwise CRC-16/CCITT-FALSE, as the register is defined.
std::uint16_t bitwiseCrc(const std::uint8_t* data, std::size_t length)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        // The byte enters at the top of the register. For the first byte 0x31, 0xFFFF becomes
        // 0xCEFF; its top bit is set, so the first step shifts to 0x9DFE and folds in 0x1021,
        // giving 0x8DDF.
        crc ^= static_cast<std::uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

TEST(CRC, PublishedCheckValue)
{
    const std::string digits = "123456789";
    const Bytes data(digits.begin(), digits.end());
    EXPECT_EQ(CRC::calculateCrc16CcittFalse(data, 0, 9), 0x29B1);
    EXPECT_EQ(CRC::crc32(data), 0xCBF43926u);
    // Continued over pieces it is the checksum of the whole.
    const std::span<const std::uint8_t> all(data);
    // The checksum of "1234" is passed in as the start for "56789".
    EXPECT_EQ(CRC::crc32(all.subspan(4), CRC::crc32(all.first(4))), 0xCBF43926u);
    EXPECT_EQ(CRC::crc32({}), 0u);
}

TEST(CRC, BoundsAsDocumented)
{
    const Bytes data{1, 2, 3, 4};
    struct Case
    {
        std::int64_t offset;
        std::int64_t length;
        std::int32_t expected;
    };
    // With four bytes of data, {0, 5} and {3, 2} both end at 5 and give 0, while an empty range
    // inside gives the start value 0xFFFF.
    const Case cases[] = {
        {0, 0, 0xFFFF},  // nothing to checksum
        {4, 0, 0xFFFF},  // empty range at the end
        {2, -1, 0xFFFF}, // negative length within bounds
        {-1, 2, 0},      // negative offset
        {0, 5, 0},       // one past the end
        {3, 2, 0},       {5, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRC::calculateCrc16CcittFalse(data, c.offset, c.length), c.expected)
            << "offset " << c.offset << " length " << c.length;
}

TEST(CRC, SubRangesMatchBitwiseReference)
{
    std::mt19937 rng(7);
    Bytes data(300);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(rng());
    for (int n = 0; n < 200; ++n) {
        const std::size_t offset = rng() % data.size();
        // The + 1 lets a range reach the end of the data: offset 299 allows length 0 or 1.
        const std::size_t length = rng() % (data.size() - offset + 1);
        EXPECT_EQ(CRC::calculateCrc16CcittFalse(data, offset, length), bitwiseCrc(data.data() + offset, length));
    }
}

TEST(CRC, RandomBuffersMatchCrcmod)
{
    std::mt19937 rng(42);
    std::vector<Bytes> buffers;
    std::ostringstream input;
    for (int n = 0; n < 100; ++n) {
        Bytes b(rng() % 600);
        for (auto& x : b)
            x = static_cast<std::uint8_t>(rng());
        input << std::hex;
        // An empty buffer still needs a visible entry on its line.
        if (b.empty())
            input << '-';
        // Writing each half separately keeps leading zeros, so 0x0A becomes 0a.
        for (std::uint8_t x : b)
            input << (x >> 4) << (x & 15);
        input << '\n';
        buffers.push_back(std::move(b));
    }
    const auto answers = gantrel::utility::test::runPythonPeer("crc_peer.py", input.str());
    // Stops the test here on a mismatch, because the loop indexes answers by buffer number.
    ASSERT_EQ(answers.size(), buffers.size());
    for (std::size_t n = 0; n < buffers.size(); ++n) {
        const auto crc = CRC::calculateCrc16CcittFalse(buffers[n], 0, buffers[n].size());
        EXPECT_EQ(crc, std::stoi(answers[n], nullptr, 16)) << "buffer of " << buffers[n].size();
    }
}

} // namespace
