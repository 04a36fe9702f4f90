#include "quorra/parameters/impl/FloatParameter.h"

#include <bit>

namespace gantrel::quorra::parameters::impl {

Value FloatParameter::fromBits(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

std::uint32_t FloatParameter::toBits(const Value &value)
{
    return std::bit_cast<std::uint32_t>(KindSupport::expect<float>(value, "FloatParameter", "a float"));
}

} // namespace gantrel::quorra::parameters::impl
