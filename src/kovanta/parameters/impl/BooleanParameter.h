#pragma once
// A flag in the first field of the format: true exactly when the field is 1.
#include "kovanta/parameters/impl/KindBase.h"
#include "kovanta/parameters/impl/KindVariants.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <span>

namespace gantrel::kovanta::parameters::impl {

class BooleanParameter : public KindBase
{
public:
    using ValueType = bool;
    using Readable = ReadableOf<BooleanParameter>;
    using ReadableWritable = ReadableWritableOf<BooleanParameter>;
    using Executable = ExecutableOf<BooleanParameter>;

    // InvalidArgumentError with the refusal text when the definition lacks the variant's right.
    static std::unique_ptr<Readable> createReadable(const Param &param);
    static std::unique_ptr<ReadableWritable> createReadableWritable(const Param &param);
    static std::unique_ptr<Executable> createExecutable(const Param &param);

    // IndexOutOfRangeError without a first field.
    ValueType decodeValue(std::span<const std::uint8_t> bytes) const;
    // 1 or 0 packed with the definition's format.
    QByteArray encodeValue(const ValueType &argument) const;

protected:
    explicit BooleanParameter(const Param &param) : KindBase(param) {}
    ~BooleanParameter() = default;
};

} // namespace gantrel::kovanta::parameters::impl
