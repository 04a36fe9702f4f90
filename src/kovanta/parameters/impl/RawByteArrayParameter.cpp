#include "kovanta/parameters/impl/RawByteArrayParameter.h"

namespace gantrel::kovanta::parameters::impl {

std::unique_ptr<RawByteArrayParameter::Executable> RawByteArrayParameter::createExecutable(const Param &param)
{
    return KindSupport::make<Executable>(param);
}

QByteArray RawByteArrayParameter::decodeValue(std::span<const std::uint8_t> bytes) const
{
    return KindSupport::toByteArray(bytes);
}

QByteArray RawByteArrayParameter::encodeValue(const QByteArray &argument) const
{
    if (argument.size() > param().getLength())
        throw InvalidArgumentError(KindSupport::prefix(param()) + ": argument of " + std::to_string(argument.size())
                                   + " bytes is longer than the value's " + std::to_string(param().getLength()));
    return argument;
}

} // namespace gantrel::kovanta::parameters::impl
