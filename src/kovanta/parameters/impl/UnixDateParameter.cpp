#include "kovanta/parameters/impl/UnixDateParameter.h"

namespace gantrel::kovanta::parameters::impl {

std::unique_ptr<UnixDateParameter::ReadableWritable> UnixDateParameter::createReadableWritable(const Param &param)
{
    return KindSupport::make<ReadableWritable>(param);
}

std::unique_ptr<UnixDateParameter::Executable> UnixDateParameter::createExecutable(const Param &param)
{
    return KindSupport::make<Executable>(param);
}

utility::Date UnixDateParameter::decodeValue(std::span<const std::uint8_t> bytes) const
{
    const std::int64_t seconds = KindSupport::firstField(param(), bytes);
    std::int64_t ms = 0;
    if (__builtin_mul_overflow(seconds, std::int64_t{1000}, &ms))
        throw ArithmeticError("integer overflow");
    return utility::Date{ms};
}

QByteArray UnixDateParameter::encodeValue(const utility::Date &argument) const
{
    // Rounded down, also before the epoch.
    std::int64_t seconds = argument.msSinceEpoch / 1000;
    if (argument.msSinceEpoch % 1000 < 0)
        --seconds;
    return KindSupport::packChecked(param(), seconds);
}

} // namespace gantrel::kovanta::parameters::impl
