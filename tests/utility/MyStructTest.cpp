#include "utility/MyStruct.h"

#include "PythonPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using gantrel::utility::MyStruct;

using gantrel::utility::test::peerHex;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Values = std::vector<std::int64_t>;

struct PackCase
{
    const char* format;
    Values values;
    Bytes expected;
};

class MyStructPack : public ::testing::TestWithParam<PackCase>
{
};

TEST_P(MyStructPack, WritesExpectedBytes)
{
    const PackCase& c = GetParam();
    EXPECT_EQ(MyStruct::pack(c.format, c.values), c.expected) << c.format;
}

INSTANTIATE_TEST_SUITE_P(Cases, MyStructPack,
                         ::testing::Values(PackCase{"<H", {0x12345}, {0x45, 0x23}}, // cut to the field
                                           PackCase{">I", {1}, {0, 0, 0, 1}},
                                           PackCase{"BBBB", {1, 2, 3, 4, 5}, {1, 2, 3, 4}}, // surplus values ignored
                                           PackCase{"<B", {300}, {0x2C}}, PackCase{"<H", {-1}, {0xFF, 0xFF}},
                                           PackCase{"<Bx", {5}, {0x05}}, // pad after the last value
                                           PackCase{"<xB", {5}, {0x00, 0x05}}, PackCase{"<", {1, 2}, {}},
                                           PackCase{"<B", {}, {}}, PackCase{"x", {}, {}}, // pad first, no values
                                           PackCase{"@H", {0x0102}, {0x01, 0x02}},        // '@' is big-endian
                                           PackCase{"!H", {0x0102}, {0x01, 0x02}},
                                           PackCase{"H", {0x0102}, {0x02, 0x01}},  // no mark: little-endian
                                           PackCase{"<2H", {7}, {0x07, 0x00}},     // digits are no repeat count
                                           PackCase{"<q f<sH", {7}, {0x07, 0x00}}, // unknown codes, 2nd mark skipped
                                           PackCase{"<BBB", {1, 2}, {1, 2}},       // codes beyond the values
                                           PackCase{">l", {0x0102030405060708}, {1, 2, 3, 4, 5, 6, 7, 8}},
                                           PackCase{"<L", {-2}, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                                           PackCase{">hi", {-2, -3}, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFD}}));

struct UnpackCase
{
    const char* format;
    Bytes data;
    Values expected;
};

class MyStructUnpack : public ::testing::TestWithParam<UnpackCase>
{
};

TEST_P(MyStructUnpack, ReadsExpectedValues)
{
    const UnpackCase& c = GetParam();
    EXPECT_EQ(MyStruct::unpack(c.format, c.data), c.expected) << c.format;
}

INSTANTIATE_TEST_SUITE_P(Cases, MyStructUnpack,
                         ::testing::Values(UnpackCase{"<I", {0xFF, 0xFF, 0xFF, 0xFF}, {4294967295}},
                                           UnpackCase{"<i", {0xFF, 0xFF, 0xFF, 0xFF}, {-1}},
                                           UnpackCase{"b", {0x80}, {-128}}, UnpackCase{"B", {0x80}, {128}},
                                           UnpackCase{"<HBB", {0x01, 0x02}, {513}}, // stops at the data end
                                           UnpackCase{"<Bx", {0x01, 0x02}, {1}}, UnpackCase{"<xH", {0x09}, {}},
                                           UnpackCase{"<H", {}, {}}, UnpackCase{">h", {0x80, 0x00}, {-32768}},
                                           UnpackCase{"@H", {0x01, 0x02}, {0x0102}}, UnpackCase{"<2H", {0x07, 0x00}, {7}},
                                           UnpackCase{">L", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}, {-2}},
                                           UnpackCase{"<l", {1, 0, 0, 0, 0, 0, 0, 0x80}, {INT64_MIN + 1}}));

TEST(MyStructErrors, EmptyFormatIsAnIndexError)
{
    EXPECT_THROW(MyStruct::pack("", {1}), std::out_of_range);
    EXPECT_THROW(MyStruct::unpack("", Bytes{1}), std::out_of_range);
}

TEST(MyStructErrors, FieldCrossingTheEndNamesPositionAndLength)
{
    try {
        MyStruct::unpack("<H", Bytes{0x34});
        FAIL() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("index 1 out of range for length 1"), std::string::npos) << e.what();
    }
    EXPECT_THROW(MyStruct::unpack("<BI", Bytes{1, 2, 3}), std::out_of_range);
}

TEST(MyStructBuffers, CallerBuffersGetTheSameResultAndRefuseShortOutput)
{
    std::uint8_t frame[8] = {};
    const std::int64_t values[] = {0x1234, -1, 0x0BADF00D};
    EXPECT_EQ(MyStruct::pack("<HbI", values, frame), 7u);
    EXPECT_EQ(Bytes(frame, frame + 7), MyStruct::pack("<HbI", values));

    std::int64_t out[3] = {};
    EXPECT_EQ(MyStruct::unpack("<HbI", std::span<const std::uint8_t>(frame, 7), out), 3u);
    EXPECT_EQ(Values(out, out + 3), Values(values, values + 3));

    std::uint8_t shortFrame[6] = {};
    EXPECT_THROW(MyStruct::pack("<HbI", values, shortFrame), std::out_of_range);
    std::int64_t shortOut[2] = {};
    EXPECT_THROW(MyStruct::unpack("<HbI", std::span<const std::uint8_t>(frame, 7), shortOut), std::out_of_range);
    EXPECT_EQ(MyStruct::packedSize("<HBBhhHhhIxxxxxxxxxxI"), 32u);
    EXPECT_EQ(MyStruct::valueCount("<HBBhhHhhIxxxxxxxxxxI"), 10u);
}

// Arbitrary formats (any characters, marks anywhere) and data of any length: results stay
// within the buffers that packedSize/valueCount promise and both API forms agree.
TEST(MyStructRobustness, ArbitraryFormatsStayInBounds)
{
    std::mt19937 rng(99);
    const std::string alphabet = "<>!@xbBhHiIlLq2 9s";
    for (int n = 0; n < 3000; ++n) {
        std::string format;
        const int length = 1 + static_cast<int>(rng() % 12);
        for (int k = 0; k < length; ++k)
            format += alphabet[rng() % alphabet.size()];
        Values values(rng() % 8);
        for (auto& v : values)
            v = static_cast<std::int64_t>(rng());
        Bytes data(rng() % 40);
        for (auto& b : data)
            b = static_cast<std::uint8_t>(rng());

        const Bytes packed = MyStruct::pack(format, values);
        EXPECT_LE(packed.size(), MyStruct::packedSize(format)) << format;
        Bytes exact(MyStruct::packedSize(format));
        EXPECT_EQ(MyStruct::pack(format, values, exact), packed.size()) << format;
        EXPECT_TRUE(std::equal(packed.begin(), packed.end(), exact.begin())) << format;

        try {
            const Values unpacked = MyStruct::unpack(format, data);
            EXPECT_LE(unpacked.size(), MyStruct::valueCount(format)) << format;
            Values out(MyStruct::valueCount(format));
            EXPECT_EQ(MyStruct::unpack(format, data, out), unpacked.size()) << format;
        } catch (const std::out_of_range&) {
            Values out(MyStruct::valueCount(format));
            EXPECT_THROW(MyStruct::unpack(format, data, out), std::out_of_range) << format;
        }
    }
}

// Random formats in the subset that Python's struct shares with ours: a '<', '>' or '!' mark,
// codes x b B h H i I l L (l and L are Python's q), values in range, exactly as many values
// and bytes as the codes take, and no pad after the last value (ours stops there).
TEST(MyStructAgainstPython, PackAndUnpackAgreeWithStructModule)
{
    std::mt19937_64 rng(20261219);
    const std::string marks = "<>!";
    const std::string codes = "xbBhHiIlL";
    struct Case
    {
        std::string format;
        Values values;
        Bytes data;
    };
    std::vector<Case> cases;
    std::ostringstream input;
    for (int n = 0; n < 400; ++n) {
        Case c;
        c.format = marks[rng() % marks.size()];
        std::string python = c.format;
        const int length = 1 + static_cast<int>(rng() % 10);
        std::size_t bytes = 0;
        for (int k = 0; k < length; ++k) {
            const char code = (k == length - 1) ? codes[1 + rng() % (codes.size() - 1)] : codes[rng() % codes.size()];
            c.format += code;
            python += (code == 'l' || code == 'L') ? 'q' : code;
            const int bits = code == 'x'                    ? 0
                             : (code == 'b' || code == 'B') ? 8
                             : (code == 'h' || code == 'H') ? 16
                             : (code == 'i' || code == 'I') ? 32
                                                            : 64;
            bytes += bits / 8 + (code == 'x' ? 1 : 0);
            if (code == 'x')
                continue;
            const std::uint64_t raw = rng();
            std::int64_t v;
            if (bits == 64)
                v = static_cast<std::int64_t>(raw);
            else if (code >= 'a') // signed
                v = static_cast<std::int64_t>(raw << (64 - bits)) >> (64 - bits);
            else
                v = static_cast<std::int64_t>(raw >> (64 - bits));
            c.values.push_back(v);
        }
        for (std::size_t k = 0; k < bytes; ++k)
            c.data.push_back(static_cast<std::uint8_t>(rng()));
        input << python << ' ' << peerHex(c.data);
        for (std::int64_t v : c.values)
            input << ' ' << v;
        input << '\n';
        cases.push_back(std::move(c));
    }

    const auto answers = gantrel::utility::test::runPythonPeer("struct_peer.py", input.str());
    ASSERT_EQ(answers.size(), cases.size());
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        std::istringstream answer(answers[n]);
        std::string packed;
        answer >> packed;
        Values unpacked;
        for (std::int64_t v; answer >> v;)
            unpacked.push_back(v);
        EXPECT_EQ(peerHex(MyStruct::pack(c.format, c.values)), packed) << c.format;
        EXPECT_EQ(MyStruct::unpack(c.format, c.data), unpacked) << c.format;
        EXPECT_EQ(MyStruct::unpack(c.format, MyStruct::pack(c.format, c.values)), c.values) << c.format;
    }
}

} // namespace
