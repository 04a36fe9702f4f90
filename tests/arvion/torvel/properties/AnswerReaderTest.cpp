// The unit's payload readers: the layout reader a decoder gets once a payload holds its layout
// reads every offset as the bounded reader does.
#include "arvion/torvel/properties/AnswerReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>

using gantrel::arvion::torvel::properties::AnswerReader;

namespace {

constexpr std::array<std::uint8_t, 8> kPayload{0x01, 0x80, 0xFF, 0x7F, 0x5A, 0x00, 0xA5, 0xC3};

// Every read of the layout reader at every offset where it fits, against the bounded reader.
template <std::size_t N, std::size_t... At>
void expectSameReads(const AnswerReader& bounded, const AnswerReader::Fitted<N>& fitted, std::index_sequence<At...>)
{
    const auto one = [&]<std::size_t A>() {
        EXPECT_EQ(fitted.template u8<A>(), bounded.u8(A)) << A;
        EXPECT_EQ(fitted.template s8<A>(), bounded.s8(A)) << A;
        EXPECT_EQ(fitted.template flag<A>(), bounded.flag(A)) << A;
        const auto bit = [&]<int B>() { EXPECT_EQ((fitted.template bit<A, B>()), bounded.bit(A, B)) << A << "." << B; };
        [&]<int... B>(std::integer_sequence<int, B...>)
        {
            (bit.template operator()<B>(), ...);
        }
        (std::make_integer_sequence<int, 8>{});
        if constexpr (A + 2 <= N) {
            EXPECT_EQ(fitted.template u16<A>(), bounded.u16(A)) << A;
            EXPECT_EQ(fitted.template s16<A>(), bounded.s16(A)) << A;
        }
        if constexpr (A + 4 <= N) {
            EXPECT_EQ(fitted.template u32<A>(), bounded.u32(A)) << A;
        }
    };
    (one.template operator()<At>(), ...);
}

} // namespace

TEST(AnswerReader, LayoutReaderOnlyForAPayloadThatHoldsItAndReadsAsTheBoundedOne)
{
    const AnswerReader bounded(kPayload);
    EXPECT_FALSE(bounded.fitted<kPayload.size() + 1>().has_value());
    EXPECT_FALSE(AnswerReader(std::span(kPayload).first(7)).fitted<8>().has_value());
    const auto fitted = bounded.fitted<kPayload.size()>();
    ASSERT_TRUE(fitted.has_value());
    // Little-endian, signed where asked, a flag only for 0x5A.
    EXPECT_EQ(fitted->s16<0>(), -32767);
    EXPECT_EQ(fitted->u16<0>(), 0x8001);
    EXPECT_EQ(fitted->u32<4>(), 0xC3A5005ALL);
    EXPECT_EQ(fitted->s8<2>(), -1);
    EXPECT_TRUE(fitted->flag<4>());
    EXPECT_FALSE((fitted->bit<6, 1>()));
    EXPECT_TRUE((fitted->bit<7, 7>()));
    expectSameReads(bounded, *fitted, std::make_index_sequence<kPayload.size()>{});
    // A shorter layout of a longer payload reads the same bytes.
    expectSameReads(bounded, *bounded.fitted<5>(), std::make_index_sequence<5>{});
}
