#include "quorra/parameters/impl/UnsignedLongParameter.h"

#include "quorra/parameters/impl/KindSupport.h"

namespace gantrel::quorra::parameters::impl {

namespace {
constexpr std::string_view Kind = "UnsignedLongParameter";
}

Value UnsignedLongParameter::decode(const PieceMap &answers) const
{
    const auto low = KindSupport::first(answers, m_low);
    const auto high = KindSupport::first(answers, m_high);
    if (!low || !high)
        return {};
    return static_cast<std::int64_t>(((static_cast<std::uint32_t>(*high) & 0xFFFFu) << 16) |
                                     (static_cast<std::uint32_t>(*low) & 0xFFFFu));
}

PieceMap UnsignedLongParameter::encodePieces(const Value &value) const
{
    if (!hasValue(value))
        return {};
    const std::int64_t v = KindSupport::expect<std::int64_t>(value, Kind, "a long");
    KindSupport::requireRange(v, 0, 0xFFFFFFFFLL, Kind);
    PieceMap pieces;
    pieces.put(m_low, {static_cast<std::int32_t>(v & 0xFFFF)});
    pieces.put(m_high, {static_cast<std::int32_t>((v >> 16) & 0xFFFF)});
    return pieces;
}

} // namespace gantrel::quorra::parameters::impl
