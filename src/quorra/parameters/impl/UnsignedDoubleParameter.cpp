#include "quorra/parameters/impl/UnsignedDoubleParameter.h"

#include "quorra/parameters/impl/KindSupport.h"

namespace gantrel::quorra::parameters::impl {

namespace {
constexpr std::string_view Kind = "UnsignedDoubleParameter";
}

std::vector<const Param *> UnsignedDoubleParameter::params() const
{
    if (m_high)
        return {m_low, m_high};
    return {m_low};
}

Value UnsignedDoubleParameter::decode(const PieceMap &answers) const
{
    const auto low = KindSupport::first(answers, m_low);
    if (!low)
        return {};
    std::uint32_t raw = static_cast<std::uint32_t>(*low) & 0xFFFFu;
    if (const auto high = KindSupport::first(answers, m_high))
        raw |= (static_cast<std::uint32_t>(*high) & 0xFFFFu) << 16;
    return static_cast<double>(raw) / m_scale;
}

PieceMap UnsignedDoubleParameter::encodePieces(const Value &value) const
{
    if (!hasValue(value))
        return {};
    const double v = KindSupport::expect<double>(value, Kind, "a double");
    const std::int64_t raw = KindSupport::scaledRaw(m_scale, v, Kind);
    const std::int64_t max = m_high ? 0xFFFFFFFFLL : KindSupport::unsignedMax16(*m_low);
    KindSupport::requireRange(raw, 0, max, Kind);
    PieceMap pieces;
    pieces.put(m_low, {static_cast<std::int32_t>(raw & 0xFFFF)});
    if (m_high)
        pieces.put(m_high, {static_cast<std::int32_t>((raw >> 16) & 0xFFFF)});
    return pieces;
}

} // namespace gantrel::quorra::parameters::impl
