#include "quorra/parameters/impl/SignedDoubleParameter.h"

#include "quorra/parameters/impl/KindSupport.h"

namespace gantrel::quorra::parameters::impl {

namespace {
constexpr std::string_view Kind = "SignedDoubleParameter";
}

Value SignedDoubleParameter::decode(const PieceMap &answers) const
{
    const auto n = KindSupport::first(answers, m_piece);
    if (!n)
        return {};
    return static_cast<double>(*n) / m_scale;
}

PieceMap SignedDoubleParameter::encodePieces(const Value &value) const
{
    if (!hasValue(value))
        return {};
    const double v = KindSupport::expect<double>(value, Kind, "a double");
    const std::int64_t raw = KindSupport::scaledRaw(m_scale, v, Kind);
    const Param::FieldRange range = m_piece->firstFieldRange();
    KindSupport::requireRange(raw, range.min, range.max, Kind);
    PieceMap pieces;
    pieces.put(m_piece, {static_cast<std::int32_t>(raw)});
    return pieces;
}

} // namespace gantrel::quorra::parameters::impl
