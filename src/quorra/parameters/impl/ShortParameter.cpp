#include "quorra/parameters/impl/ShortParameter.h"

namespace gantrel::quorra::parameters::impl {

Value ShortParameter::fromNumber(std::int32_t n)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(n & 0xFFFF));
}

std::int32_t ShortParameter::toNumber(const Value &value)
{
    return KindSupport::expect<std::int16_t>(value, "ShortParameter", "a short");
}

} // namespace gantrel::quorra::parameters::impl
