#include "kovanta/parameters/impl/IntegerParameter.h"

#include <limits>

namespace gantrel::kovanta::parameters::impl {

std::unique_ptr<IntegerParameter::Readable> IntegerParameter::createReadable(const Param &param)
{
    return KindSupport::make<Readable>(param);
}

std::unique_ptr<IntegerParameter::ReadableWritable> IntegerParameter::createReadableWritable(const Param &param)
{
    return KindSupport::make<ReadableWritable>(param);
}

std::unique_ptr<IntegerParameter::Executable> IntegerParameter::createExecutable(const Param &param)
{
    return KindSupport::make<Executable>(param);
}

std::int32_t IntegerParameter::decodeValue(std::span<const std::uint8_t> bytes) const
{
    const std::int64_t field = KindSupport::firstField(param(), bytes);
    if (field < std::numeric_limits<std::int32_t>::min() || field > std::numeric_limits<std::int32_t>::max())
        throw ArithmeticError("integer overflow");
    return static_cast<std::int32_t>(field);
}

QByteArray IntegerParameter::encodeValue(const std::int32_t &argument) const
{
    return KindSupport::packChecked(param(), argument);
}

} // namespace gantrel::kovanta::parameters::impl
