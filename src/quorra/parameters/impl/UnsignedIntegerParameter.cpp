#include "quorra/parameters/impl/UnsignedIntegerParameter.h"

namespace gantrel::quorra::parameters::impl {

namespace {
constexpr std::string_view Kind = "UnsignedIntegerParameter";
}

std::int32_t UnsignedIntegerParameter::toNumber(const Value &value) const
{
    const std::int32_t v = KindSupport::expect<std::int32_t>(value, Kind, "an int");
    KindSupport::requireRange(v, 0, KindSupport::unsignedMax16(piece()), Kind);
    return v;
}

PieceValues UnsignedIntegerParameter::encodeExecute(const Value &value) const
{
    if (!hasValue(value))
        return {0};
    return {toNumber(value)};
}

} // namespace gantrel::quorra::parameters::impl
