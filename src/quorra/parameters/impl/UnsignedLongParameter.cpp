#include "quorra/parameters/impl/UnsignedLongParameter.h"

#include "quorra/parameters/impl/KindSupport.h"

namespace gantrel::quorra::parameters::impl {

namespace {
constexpr std::string_view Kind = "UnsignedLongParameter";
}

Value UnsignedLongParameter::decode(const PieceMap &answers) const
{
    const auto bits = KindSupport::joinedWords(answers, m_low, m_high);
    if (!bits)
        return {};
    return static_cast<std::int64_t>(*bits);
}

PieceMap UnsignedLongParameter::encodePieces(const Value &value) const
{
    if (!hasValue(value))
        return {};
    const std::int64_t v = KindSupport::expect<std::int64_t>(value, Kind, "a long");
    KindSupport::requireRange(v, 0, 0xFFFFFFFFLL, Kind);
    PieceMap pieces;
    KindSupport::putWords(pieces, m_low, m_high, static_cast<std::uint32_t>(v));
    return pieces;
}

} // namespace gantrel::quorra::parameters::impl
