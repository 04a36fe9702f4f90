#include "quorra/parameters/impl/UnixDateParameter.h"

#include "quorra/parameters/impl/KindSupport.h"

#include <limits>

namespace gantrel::quorra::parameters::impl {

namespace {
constexpr std::string_view Kind = "UnixDateParameter";
}

Value UnixDateParameter::decode(const PieceMap &answers) const
{
    const auto bits = KindSupport::joinedWords(answers, m_low, m_high);
    if (!bits)
        return {};
    const auto seconds = static_cast<std::int32_t>(*bits);
    return Date{static_cast<qint64>(seconds) * 1000};
}

PieceMap UnixDateParameter::encodePieces(const Value &value) const
{
    const Date &date = KindSupport::expect<Date>(value, Kind, "a date");
    const qint64 seconds = date.msSinceEpoch / 1000; // C++ division truncates toward zero
    KindSupport::requireRange(seconds, std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max(), Kind);
    PieceMap pieces;
    // In range, so its two's-complement 32 bits are the seconds.
    KindSupport::putWords(pieces, m_low, m_high, static_cast<std::uint32_t>(static_cast<std::int32_t>(seconds)));
    return pieces;
}

} // namespace gantrel::quorra::parameters::impl
