#include "kovanta/parameters/impl/BooleanParameter.h"

namespace gantrel::kovanta::parameters::impl {

std::unique_ptr<BooleanParameter::Readable> BooleanParameter::createReadable(const Param &param)
{
    return KindSupport::make<Readable>(param);
}

std::unique_ptr<BooleanParameter::ReadableWritable> BooleanParameter::createReadableWritable(const Param &param)
{
    return KindSupport::make<ReadableWritable>(param);
}

std::unique_ptr<BooleanParameter::Executable> BooleanParameter::createExecutable(const Param &param)
{
    return KindSupport::make<Executable>(param);
}

bool BooleanParameter::decodeValue(std::span<const std::uint8_t> bytes) const
{
    return KindSupport::firstField(param(), bytes) == 1;
}

QByteArray BooleanParameter::encodeValue(const bool &argument) const
{
    return KindSupport::packChecked(param(), argument ? 1 : 0);
}

} // namespace gantrel::kovanta::parameters::impl
