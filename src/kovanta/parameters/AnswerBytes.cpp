#include "kovanta/parameters/AnswerBytes.h"

#include <algorithm>

namespace gantrel::kovanta::parameters {

namespace {

std::size_t definedLength(const Param &definition)
{
    return static_cast<std::size_t>(std::max<std::int32_t>(definition.getLength(), 0));
}

} // namespace

QByteArray AnswerBytes::forRead(const Param &definition, std::size_t lengthField, std::span<const std::uint8_t> valueBytes)
{
    const std::size_t n = std::min({lengthField, definedLength(definition), valueBytes.size()});
    return QByteArray(reinterpret_cast<const char *>(valueBytes.data()), static_cast<qsizetype>(n));
}

QByteArray AnswerBytes::forExecution(const Param &definition, std::size_t lengthField,
                                     std::span<const std::uint8_t> valueBytes)
{
    QByteArray bytes = forRead(definition, lengthField, valueBytes);
    bytes.append(static_cast<qsizetype>(definedLength(definition)) - bytes.size(), '\0');
    return bytes;
}

} // namespace gantrel::kovanta::parameters
