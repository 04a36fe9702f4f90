#include "quorra/parameters/impl/ShortParameter.h"

#include "quorra/parameters/impl/KindSupport.h"

namespace gantrel::quorra::parameters::impl {

Value ShortParameter::decode(const PieceMap &answers) const
{
    const auto n = KindSupport::first(answers, m_piece);
    if (!n)
        return {};
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(*n & 0xFFFF));
}

PieceMap ShortParameter::encodePieces(const Value &value) const
{
    if (!hasValue(value))
        return {};
    const std::int16_t v = KindSupport::expect<std::int16_t>(value, "ShortParameter", "a short");
    PieceMap pieces;
    pieces.put(m_piece, {static_cast<std::int32_t>(v)});
    return pieces;
}

} // namespace gantrel::quorra::parameters::impl
