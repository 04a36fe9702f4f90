#pragma once
// A scaled number: the first field (signed when its code is) divided by `factor`.
#include "kovanta/parameters/impl/KindBase.h"
#include "kovanta/parameters/impl/KindVariants.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <span>

namespace gantrel::kovanta::parameters::impl {

class DoubleParameter : public KindBase
{
public:
    using ValueType = double;
    using Readable = ReadableOf<DoubleParameter>;
    using ReadableWritable = ReadableWritableOf<DoubleParameter>;
    using Executable = ExecutableOf<DoubleParameter>;

    // InvalidArgumentError with the refusal text when the definition lacks the variant's right.
    static std::unique_ptr<Readable> createReadable(const Param &param, double factor);
    static std::unique_ptr<ReadableWritable> createReadableWritable(const Param &param, double factor);
    static std::unique_ptr<Executable> createExecutable(const Param &param, double factor);

    double factor() const { return m_factor; }
    // IndexOutOfRangeError without a first field.
    ValueType decodeValue(std::span<const std::uint8_t> bytes) const;
    // value x factor rounded to the nearest whole number, packed with the definition's format;
    // InvalidArgumentError for a result that is not finite or that the first field cannot carry.
    QByteArray encodeValue(const ValueType &argument) const;

protected:
    explicit DoubleParameter(const Param &param, double factor) : KindBase(param), m_factor(factor) {}
    ~DoubleParameter() = default;

private:
    double m_factor;
};

} // namespace gantrel::kovanta::parameters::impl
