#include "kovanta/parameters/impl/DoubleParameter.h"

#include <cmath>

namespace gantrel::kovanta::parameters::impl {

std::unique_ptr<DoubleParameter::Readable> DoubleParameter::createReadable(const Param &param, double factor)
{
    return KindSupport::make<Readable>(param, factor);
}

std::unique_ptr<DoubleParameter::ReadableWritable> DoubleParameter::createReadableWritable(const Param &param,
                                                                                           double factor)
{
    return KindSupport::make<ReadableWritable>(param, factor);
}

std::unique_ptr<DoubleParameter::Executable> DoubleParameter::createExecutable(const Param &param, double factor)
{
    return KindSupport::make<Executable>(param, factor);
}

double DoubleParameter::decodeValue(std::span<const std::uint8_t> bytes) const
{
    return static_cast<double>(KindSupport::firstField(param(), bytes)) / m_factor;
}

QByteArray DoubleParameter::encodeValue(const double &argument) const
{
    const double raw = std::round(argument * m_factor);
    const utility::MyStruct::FieldRange range = KindSupport::firstFieldRange(param());
    // Compared as doubles, so no out-of-range number is ever converted to an integer.
    if (!std::isfinite(raw) || range.min > range.max || raw < static_cast<double>(range.min)
        || raw > static_cast<double>(range.max))
        throw InvalidArgumentError(KindSupport::prefix(param()) + ": value " + std::to_string(argument)
                                   + " cannot be carried by the format \"" + std::string(param().getValueMask()) + "\"");
    return KindSupport::packChecked(param(), static_cast<std::int64_t>(raw));
}

} // namespace gantrel::kovanta::parameters::impl
