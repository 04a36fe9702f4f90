/*
 * Checks how integers are read out of a byte array in either byte order. A little-endian read
 * first reverses the caller's whole array in place, then takes the value from its front as
 * big-endian, so the tests look at the array after the call as well as at the result.
 */
#include "utility/Struct.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

using gantrel::utility::Struct;

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Struct, SharedInstanceIsLittleEndian)
{
    EXPECT_TRUE(Struct::instance().isLittleEndian());
    EXPECT_EQ(&Struct::instance(), &Struct::instance());
}

TEST(Struct, LittleEndianReadReversesTheCallersArray)
{
    Bytes data{0x34, 0x12};
    EXPECT_EQ(Struct::instance().unpack_single_data('h', data), 0x1234);
    EXPECT_EQ(data, (Bytes{0x12, 0x34}));
}

struct ReadCase
{
    std::int16_t order;
    char type;
    Bytes data;
    // Wide enough for both -1 read as 'h' and 4294967294 read as 'I' without wrapping.
    std::int64_t expected;
};

class StructRead : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(StructRead, GivesExpectedValue)
{
    const ReadCase& c = GetParam();
    // The read may reverse its argument, and the parameter is const, so it works on a copy.
    Bytes data = c.data;
    EXPECT_EQ(Struct(c.order).unpack_single_data(c.type, data), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, StructRead,
                         ::testing::Values(ReadCase{Struct::LittleEndianOrder, 'H', {0xFF, 0xFF}, 65535},
                                           ReadCase{Struct::LittleEndianOrder, 'h', {0xFF, 0xFF}, -1},
                                           ReadCase{Struct::LittleEndianOrder, 'i', {0xFE, 0xFF, 0xFF, 0xFF}, -2},
                                           ReadCase{Struct::LittleEndianOrder, 'I', {0xFE, 0xFF, 0xFF, 0xFF}, 4294967294},
                                           ReadCase{Struct::BigEndianOrder, 'I', {0x01, 0x02, 0x03, 0x04}, 0x01020304},
                                           ReadCase{Struct::BigEndianOrder, 'h', {0x80, 0x00}, -32768},
                                           ReadCase{7, 'H', {0x01, 0x02}, 0x0102}, // any order but 1 is big-endian
                                           // a longer array, little-endian: the whole array is reversed, the last bytes count
                                           ReadCase{Struct::LittleEndianOrder, 'H', {0xAA, 0xBB, 0x02, 0x01}, 0x0102}));

TEST(Struct, UnknownTypeGivesZeroAndLeavesData)
{
    // An unknown type returns 0 before the reversal, even on the little-endian instance.
    Bytes data{1, 2};
    EXPECT_EQ(Struct::instance().unpack_single_data('q', data), 0);
    EXPECT_EQ(data, (Bytes{1, 2}));
}

TEST(Struct, ShortArrayIsAnIndexErrorAfterReversal)
{
    // The reversal comes before the length is noticed: three bytes are turned round, then the
    // fourth is missing. A caller who catches the error holds a changed array.
    Bytes data{1, 2, 3};
    EXPECT_THROW(Struct::instance().unpackRaw_u32b(data), std::out_of_range);
    EXPECT_EQ(data, (Bytes{3, 2, 1}));
    Bytes empty;
    EXPECT_THROW(Struct(Struct::BigEndianOrder).unpackRaw_16b(empty), std::out_of_range);
}

TEST(Struct, ReverseBytes)
{
    Bytes odd{1, 2, 3, 4, 5};
    // The same vector comes back by reference, not a reversed copy.
    EXPECT_EQ(Struct::reverseBytes(odd).data(), odd.data());
    EXPECT_EQ(odd, (Bytes{5, 4, 3, 2, 1}));
    Bytes one{9};
    Struct::reverseBytes(one);
    EXPECT_EQ(one, Bytes{9});
}

} // namespace
