#pragma once
// A 64-bit signed integer in the first field of the format ("I" reads unsigned).
#include "kovanta/parameters/impl/KindBase.h"
#include "kovanta/parameters/impl/KindVariants.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <span>

namespace gantrel::kovanta::parameters::impl {

class LongParameter : public KindBase
{
public:
    using ValueType = std::int64_t;
    using Readable = ReadableOf<LongParameter>;
    using ReadableWritable = ReadableWritableOf<LongParameter>;
    using Executable = ExecutableOf<LongParameter>;

    // InvalidArgumentError with the refusal text when the definition lacks the variant's right.
    static std::unique_ptr<Readable> createReadable(const Param &param);
    static std::unique_ptr<ReadableWritable> createReadableWritable(const Param &param);
    static std::unique_ptr<Executable> createExecutable(const Param &param);

    // IndexOutOfRangeError without a first field.
    ValueType decodeValue(std::span<const std::uint8_t> bytes) const;
    // The argument packed with the definition's format; InvalidArgumentError for one its first
    // field cannot carry.
    QByteArray encodeValue(const ValueType &argument) const;

protected:
    explicit LongParameter(const Param &param) : KindBase(param) {}
    ~LongParameter() = default;
};

} // namespace gantrel::kovanta::parameters::impl
