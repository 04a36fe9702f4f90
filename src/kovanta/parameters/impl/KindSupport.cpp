#include "kovanta/parameters/impl/KindSupport.h"

#include <stdexcept>

namespace gantrel::kovanta::parameters::impl {

std::string KindSupport::prefix(const Param &param)
{
    return "Parameter " + std::string(param.getDisplayName());
}

void KindSupport::requireReadable(const Param &param)
{
    if (!param.canRead())
        throw InvalidArgumentError(prefix(param) + " is not readable");
}

void KindSupport::requireReadableWritable(const Param &param)
{
    if (!param.canWrite() || !param.canRead())
        throw InvalidArgumentError(prefix(param) + " is not readable-writable");
}

void KindSupport::requireExecutable(const Param &param)
{
    if (!param.canExecute())
        throw InvalidArgumentError(prefix(param) + " is not executable");
}

std::vector<std::int64_t> KindSupport::fields(const Param &param, std::span<const std::uint8_t> bytes)
{
    try {
        return utility::MyStruct::unpack(param.getValueMask(), bytes);
    } catch (const std::out_of_range &) {
        throw IndexOutOfRangeError(prefix(param) + ": " + std::to_string(bytes.size())
                                   + " value bytes do not fit the format \"" + std::string(param.getValueMask()) + "\"");
    }
}

std::int64_t KindSupport::firstField(const Param &param, std::span<const std::uint8_t> bytes)
{
    const std::vector<std::int64_t> values = fields(param, bytes);
    if (values.empty())
        throw IndexOutOfRangeError(prefix(param) + ": no value bytes");
    return values.front();
}

utility::MyStruct::FieldRange KindSupport::firstFieldRange(const Param &param)
{
    const std::string_view mask = param.getValueMask();
    for (const char code : mask)
        if (utility::MyStruct::fieldSize(code) != 0)
            return utility::MyStruct::fieldRange(code);
    return utility::MyStruct::fieldRange('\0');
}

void KindSupport::requireInRange(const Param &param, std::int64_t number, utility::MyStruct::FieldRange range)
{
    if (range.min > range.max)
        throw InvalidArgumentError(prefix(param) + " has no value field for " + std::to_string(number));
    if (!range.contains(number))
        throw InvalidArgumentError(prefix(param) + ": value " + std::to_string(number) + " outside "
                                   + std::to_string(range.min) + ".." + std::to_string(range.max));
}

QByteArray KindSupport::packChecked(const Param &param, std::int64_t number)
{
    requireInRange(param, number, firstFieldRange(param));
    const std::int64_t values[] = {number};
    const std::vector<std::uint8_t> bytes = utility::MyStruct::pack(param.getValueMask(), values);
    return toByteArray(bytes);
}

void KindSupport::encodeUnsupported(const Param &param)
{
    throw UnsupportedOperationError(prefix(param) + " is not executable: it has no encoding");
}

} // namespace gantrel::kovanta::parameters::impl
