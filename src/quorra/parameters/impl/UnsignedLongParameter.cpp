#include "quorra/parameters/impl/UnsignedLongParameter.h"

namespace gantrel::quorra::parameters::impl {

namespace {
constexpr std::string_view Kind = "UnsignedLongParameter";
}

std::uint32_t UnsignedLongParameter::toBits(const Value &value)
{
    const std::int64_t v = KindSupport::expect<std::int64_t>(value, Kind, "a long");
    KindSupport::requireRange(v, 0, 0xFFFFFFFFLL, Kind);
    return static_cast<std::uint32_t>(v);
}

} // namespace gantrel::quorra::parameters::impl
