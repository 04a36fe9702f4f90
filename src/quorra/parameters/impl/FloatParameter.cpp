#include "quorra/parameters/impl/FloatParameter.h"

#include "quorra/parameters/impl/KindSupport.h"

#include <bit>

namespace gantrel::quorra::parameters::impl {

Value FloatParameter::decode(const PieceMap &answers) const
{
    const auto low = KindSupport::first(answers, m_low);
    const auto high = KindSupport::first(answers, m_high);
    if (!low || !high)
        return {};
    const std::uint32_t bits = ((static_cast<std::uint32_t>(*high) & 0xFFFFu) << 16) |
                               (static_cast<std::uint32_t>(*low) & 0xFFFFu);
    return std::bit_cast<float>(bits);
}

PieceMap FloatParameter::encodePieces(const Value &value) const
{
    if (!hasValue(value))
        return {};
    const float v = KindSupport::expect<float>(value, "FloatParameter", "a float");
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    PieceMap pieces;
    pieces.put(m_low, {static_cast<std::int32_t>(bits & 0xFFFFu)});
    pieces.put(m_high, {static_cast<std::int32_t>(bits >> 16)});
    return pieces;
}

} // namespace gantrel::quorra::parameters::impl
