#include "kovanta/parameters/impl/FloatParameter.h"

#include <bit>

namespace gantrel::kovanta::parameters::impl {

std::unique_ptr<FloatParameter::ReadableWritable> FloatParameter::createReadableWritable(const Param &param)
{
    return KindSupport::make<ReadableWritable>(param);
}

float FloatParameter::decodeValue(std::span<const std::uint8_t> bytes) const
{
    const auto bits = static_cast<std::uint32_t>(static_cast<std::uint64_t>(KindSupport::firstField(param(), bytes)));
    return std::bit_cast<float>(bits);
}

} // namespace gantrel::kovanta::parameters::impl
