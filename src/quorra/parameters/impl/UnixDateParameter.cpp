#include "quorra/parameters/impl/UnixDateParameter.h"

#include "quorra/parameters/impl/KindSupport.h"

#include <limits>

namespace gantrel::quorra::parameters::impl {

namespace {
constexpr std::string_view Kind = "UnixDateParameter";
}

Value UnixDateParameter::decode(const PieceMap &answers) const
{
    const auto low = KindSupport::first(answers, m_low);
    const auto high = KindSupport::first(answers, m_high);
    if (!low || !high)
        return {};
    const std::uint32_t bits = ((static_cast<std::uint32_t>(*high) & 0xFFFFu) << 16) |
                               (static_cast<std::uint32_t>(*low) & 0xFFFFu);
    const auto seconds = static_cast<std::int32_t>(bits);
    return Date{static_cast<qint64>(seconds) * 1000};
}

PieceMap UnixDateParameter::encodePieces(const Value &value) const
{
    const Date &date = KindSupport::expect<Date>(value, Kind, "a date");
    const qint64 seconds = date.msSinceEpoch / 1000; // C++ division truncates toward zero
    KindSupport::requireRange(seconds, std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max(), Kind);
    PieceMap pieces;
    pieces.put(m_low, {static_cast<std::int32_t>(seconds & 0xFFFF)});
    pieces.put(m_high, {static_cast<std::int32_t>((seconds >> 16) & 0xFFFF)});
    return pieces;
}

} // namespace gantrel::quorra::parameters::impl
