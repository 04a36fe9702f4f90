#include "quorra/parameters/impl/UnixDateParameter.h"

#include <limits>

namespace gantrel::quorra::parameters::impl {

namespace {
constexpr std::string_view Kind = "UnixDateParameter";
}

Value UnixDateParameter::fromBits(std::uint32_t bits)
{
    const auto seconds = static_cast<std::int32_t>(bits);
    return Date{static_cast<qint64>(seconds) * 1000};
}

std::uint32_t UnixDateParameter::toBits(const Value &value)
{
    const Date &date = KindSupport::expect<Date>(value, Kind, "a date");
    const qint64 seconds = date.msSinceEpoch / 1000; // C++ division truncates toward zero
    KindSupport::requireRange(seconds, std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max(), Kind);
    // In range, so its two's-complement 32 bits are the seconds.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(seconds));
}

PieceMap UnixDateParameter::encodePieces(const Value &value) const
{
    (void)KindSupport::expect<Date>(value, Kind, "a date"); // no value is a type error here
    return WordPairKind::encodePieces(value);
}

} // namespace gantrel::quorra::parameters::impl
