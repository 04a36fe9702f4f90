#include "kovanta/parameters/impl/VoidParameter.h"

namespace gantrel::kovanta::parameters::impl {

std::unique_ptr<VoidParameter::Executable> VoidParameter::createExecutable(const Param &param)
{
    return KindSupport::make<Executable>(param);
}

std::monostate VoidParameter::decodeValue(std::span<const std::uint8_t>) const
{
    return {};
}

QByteArray VoidParameter::encodeValue(const std::monostate &) const
{
    return {};
}

} // namespace gantrel::kovanta::parameters::impl
