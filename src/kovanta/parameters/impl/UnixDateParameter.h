#pragma once
// A point in time: the first field counts seconds since 1970-01-01T00:00:00 UTC.
#include "kovanta/parameters/impl/KindBase.h"
#include "kovanta/parameters/impl/KindVariants.h"
#include "utility/Date.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <span>

namespace gantrel::kovanta::parameters::impl {

class UnixDateParameter : public KindBase
{
public:
    using ValueType = utility::Date;
    using ReadableWritable = ReadableWritableOf<UnixDateParameter>;
    using Executable = ExecutableOf<UnixDateParameter>;

    // InvalidArgumentError with the refusal text when the definition lacks the variant's right.
    static std::unique_ptr<ReadableWritable> createReadableWritable(const Param &param);
    static std::unique_ptr<Executable> createExecutable(const Param &param);

    // IndexOutOfRangeError without a first field; ArithmeticError "integer overflow" when the
    // seconds in milliseconds do not fit 64 bits.
    ValueType decodeValue(std::span<const std::uint8_t> bytes) const;
    // The whole seconds of the point in time (rounded down) packed with the definition's format;
    // InvalidArgumentError for a count its first field cannot carry.
    QByteArray encodeValue(const ValueType &argument) const;

protected:
    explicit UnixDateParameter(const Param &param) : KindBase(param) {}
    ~UnixDateParameter() = default;
};

} // namespace gantrel::kovanta::parameters::impl
