#include "kovanta/parameters/impl/LongParameter.h"

namespace gantrel::kovanta::parameters::impl {

std::unique_ptr<LongParameter::Readable> LongParameter::createReadable(const Param &param)
{
    return KindSupport::make<Readable>(param);
}

std::unique_ptr<LongParameter::ReadableWritable> LongParameter::createReadableWritable(const Param &param)
{
    return KindSupport::make<ReadableWritable>(param);
}

std::unique_ptr<LongParameter::Executable> LongParameter::createExecutable(const Param &param)
{
    return KindSupport::make<Executable>(param);
}

std::int64_t LongParameter::decodeValue(std::span<const std::uint8_t> bytes) const
{
    return KindSupport::firstField(param(), bytes);
}

QByteArray LongParameter::encodeValue(const std::int64_t &argument) const
{
    return KindSupport::packChecked(param(), argument);
}

} // namespace gantrel::kovanta::parameters::impl
