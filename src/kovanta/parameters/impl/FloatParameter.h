#pragma once
// A single-precision number whose bit pattern is the low 32 bits of the first field.
#include "kovanta/parameters/impl/KindBase.h"
#include "kovanta/parameters/impl/KindVariants.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <span>

namespace gantrel::kovanta::parameters::impl {

class FloatParameter : public KindBase
{
public:
    using ValueType = float;
    using ReadableWritable = ReadableWritableOf<FloatParameter>;

    // InvalidArgumentError with the refusal text when the definition lacks the variant's right.
    static std::unique_ptr<ReadableWritable> createReadableWritable(const Param &param);

    // IndexOutOfRangeError without a first field; a not-a-number pattern is a value, not an error.
    ValueType decodeValue(std::span<const std::uint8_t> bytes) const;

protected:
    explicit FloatParameter(const Param &param) : KindBase(param) {}
    ~FloatParameter() = default;
};

} // namespace gantrel::kovanta::parameters::impl
