#include "kovanta/parameters/impl/AsciiStringParameter.h"

namespace gantrel::kovanta::parameters::impl {

std::unique_ptr<AsciiStringParameter::Readable> AsciiStringParameter::createReadable(const Param &param)
{
    return KindSupport::make<Readable>(param);
}

std::unique_ptr<AsciiStringParameter::ReadableWritable> AsciiStringParameter::createReadableWritable(const Param &param)
{
    return KindSupport::make<ReadableWritable>(param);
}

QString AsciiStringParameter::decodeValue(std::span<const std::uint8_t> bytes) const
{
    QString text;
    for (const std::int64_t code : KindSupport::fields(param(), bytes)) {
        if (code == 0)
            continue;
        // Every field of the tables' formats is one byte; a wider code that no character has
        // becomes the replacement character.
        text.append(code > 0 && code <= 0xFFFF ? QChar(static_cast<char16_t>(code)) : QChar(QChar::ReplacementCharacter));
    }
    return text;
}

} // namespace gantrel::kovanta::parameters::impl
