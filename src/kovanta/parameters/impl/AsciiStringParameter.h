#pragma once
// Text in an array of bytes, each byte its Latin-1 character. Zero bytes are dropped wherever
// they stand (a zero does not end the text); every other byte, control bytes included, is kept,
// so whoever shows the text or names a file after it escapes it.
#include "kovanta/parameters/impl/KindBase.h"
#include "kovanta/parameters/impl/KindVariants.h"
#include <QString>

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <span>

namespace gantrel::kovanta::parameters::impl {

class AsciiStringParameter : public KindBase
{
public:
    using ValueType = QString;
    using Readable = ReadableOf<AsciiStringParameter>;
    using ReadableWritable = ReadableWritableOf<AsciiStringParameter>;

    // InvalidArgumentError with the refusal text when the definition lacks the variant's right.
    static std::unique_ptr<Readable> createReadable(const Param &param);
    static std::unique_ptr<ReadableWritable> createReadableWritable(const Param &param);

    // Every field of the format in order, zeros skipped; bytes shorter than the format give the
    // characters present, no bytes the empty text.
    ValueType decodeValue(std::span<const std::uint8_t> bytes) const;

protected:
    explicit AsciiStringParameter(const Param &param) : KindBase(param) {}
    ~AsciiStringParameter() = default;
};

} // namespace gantrel::kovanta::parameters::impl
