#include "quorra/parameters/impl/UnsignedIntegerParameter.h"

#include "quorra/parameters/impl/KindSupport.h"

namespace gantrel::quorra::parameters::impl {

namespace {
constexpr std::string_view Kind = "UnsignedIntegerParameter";
}

Value UnsignedIntegerParameter::decode(const PieceMap &answers) const
{
    const auto n = KindSupport::first(answers, m_piece);
    if (!n)
        return {};
    return static_cast<std::int32_t>(*n & 0xFFFF);
}

std::int32_t UnsignedIntegerParameter::checked(const Value &value) const
{
    const std::int32_t v = KindSupport::expect<std::int32_t>(value, Kind, "an int");
    KindSupport::requireRange(v, 0, KindSupport::unsignedMax16(*m_piece), Kind);
    return v;
}

PieceMap UnsignedIntegerParameter::encodePieces(const Value &value) const
{
    if (!hasValue(value))
        return {};
    PieceMap pieces;
    pieces.put(m_piece, {checked(value)});
    return pieces;
}

PieceValues UnsignedIntegerParameter::encodeExecute(const Value &value) const
{
    if (!hasValue(value))
        return {0};
    return {checked(value)};
}

} // namespace gantrel::quorra::parameters::impl
