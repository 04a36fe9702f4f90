#pragma once
// A 32-bit signed integer in the first field of the format.
#include "kovanta/parameters/impl/KindBase.h"
#include "kovanta/parameters/impl/KindVariants.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <span>

namespace gantrel::kovanta::parameters::impl {

class IntegerParameter : public KindBase
{
public:
    using ValueType = std::int32_t;
    using Readable = ReadableOf<IntegerParameter>;
    using ReadableWritable = ReadableWritableOf<IntegerParameter>;
    using Executable = ExecutableOf<IntegerParameter>;

    // InvalidArgumentError with the refusal text when the definition lacks the variant's right.
    static std::unique_ptr<Readable> createReadable(const Param &param);
    static std::unique_ptr<ReadableWritable> createReadableWritable(const Param &param);
    static std::unique_ptr<Executable> createExecutable(const Param &param);

    // IndexOutOfRangeError without a first field; ArithmeticError "integer overflow" for a field
    // outside the signed 32-bit range (checked before narrowing).
    ValueType decodeValue(std::span<const std::uint8_t> bytes) const;
    // The argument packed as the only value of the definition's format. InvalidArgumentError for
    // an argument the format's first field cannot carry ("B" 0..255, "h" -32768..32767, ...), so
    // nothing is cut to fit and sent.
    QByteArray encodeValue(const ValueType &argument) const;

protected:
    explicit IntegerParameter(const Param &param) : KindBase(param) {}
    ~IntegerParameter() = default;
};

} // namespace gantrel::kovanta::parameters::impl
