#pragma once
// Shared steps of the parameter value kinds: reading answer numbers with bounds checks, taking a
// value of the expected type, and turning scaled values into raw field numbers.
#include "quorra/QuorraError.h"
#include "quorra/parameters/PieceMap.h"
#include "quorra/parameters/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace gantrel::quorra::parameters::impl {

class KindSupport
{
public:
    // The first number of a piece's answer; nothing when the piece has no entry or an empty list.
    static std::optional<std::int32_t> first(const PieceMap &answers, const Param *piece)
    {
        if (piece == nullptr)
            return std::nullopt;
        const PieceValues *values = answers.find(piece);
        if (values == nullptr || values->empty())
            return std::nullopt;
        return values->first();
    }

    // The 32 bits that a low piece (bits 0-15) and a high piece (bits 16-31) carry together;
    // nothing unless both answered.
    static std::optional<std::uint32_t> joinedWords(const PieceMap &answers, const Param *low, const Param *high)
    {
        const auto lowWord = first(answers, low);
        const auto highWord = first(answers, high);
        if (!lowWord || !highWord)
            return std::nullopt;
        return ((static_cast<std::uint32_t>(*highWord) & 0xFFFFu) << 16)
               | (static_cast<std::uint32_t>(*lowWord) & 0xFFFFu);
    }

    // Puts bits 0-15 of bits on the low piece and bits 16-31 on the high piece.
    static void putWords(PieceMap &pieces, const Param *low, const Param *high, std::uint32_t bits)
    {
        pieces.put(low, {static_cast<std::int32_t>(bits & 0xFFFFu)});
        pieces.put(high, {static_cast<std::int32_t>(bits >> 16)});
    }

    // The value as T; any other type raises ParameterTypeError naming the kind.
    template <typename T>
    static const T &expect(const Value &value, std::string_view kind, std::string_view expected)
    {
        if (const T *v = std::get_if<T>(&value))
            return *v;
        throw ParameterTypeError(std::string(kind) + " takes " + std::string(expected) + ", not " + typeName(value));
    }

    // Scale x value as a raw integer: the product rounded to 12 significant digits (so that
    // floating-point error never costs a raw step), then its fraction dropped toward zero.
    // Not-a-number and infinities raise ParameterValueError.
    static std::int64_t scaledRaw(double scale, double value, std::string_view kind);

    // Raises ParameterValueError unless min <= raw <= max.
    static void requireRange(std::int64_t raw, std::int64_t min, std::int64_t max, std::string_view kind);

    // The largest unsigned number a piece can carry in its first field, capped at 16 bits.
    static std::int64_t unsignedMax16(const Param &piece);

    static std::string typeName(const Value &value);
};

} // namespace gantrel::quorra::parameters::impl
