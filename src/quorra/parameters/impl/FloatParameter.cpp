#include "quorra/parameters/impl/FloatParameter.h"

#include "quorra/parameters/impl/KindSupport.h"

#include <bit>

namespace gantrel::quorra::parameters::impl {

Value FloatParameter::decode(const PieceMap &answers) const
{
    const auto bits = KindSupport::joinedWords(answers, m_low, m_high);
    if (!bits)
        return {};
    return std::bit_cast<float>(*bits);
}

PieceMap FloatParameter::encodePieces(const Value &value) const
{
    if (!hasValue(value))
        return {};
    const float v = KindSupport::expect<float>(value, "FloatParameter", "a float");
    PieceMap pieces;
    KindSupport::putWords(pieces, m_low, m_high, std::bit_cast<std::uint32_t>(v));
    return pieces;
}

} // namespace gantrel::quorra::parameters::impl
