#pragma once
// Bytes passed through unchanged both ways.
#include "kovanta/parameters/impl/KindBase.h"
#include "kovanta/parameters/impl/KindVariants.h"
#include <QByteArray>

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <span>

namespace gantrel::kovanta::parameters::impl {

class RawByteArrayParameter : public KindBase
{
public:
    using ValueType = QByteArray;
    using Executable = ExecutableOf<RawByteArrayParameter>;

    // InvalidArgumentError with the refusal text when the definition lacks the variant's right.
    static std::unique_ptr<Executable> createExecutable(const Param &param);

    // The bytes themselves; never fails.
    ValueType decodeValue(std::span<const std::uint8_t> bytes) const;
    // The argument itself. InvalidArgumentError for one longer than the definition's length (the
    // request has room for that many bytes only); an absent argument is a MissingArgumentError.
    QByteArray encodeValue(const ValueType &argument) const;

protected:
    explicit RawByteArrayParameter(const Param &param) : KindBase(param) {}
    ~RawByteArrayParameter() = default;
};

} // namespace gantrel::kovanta::parameters::impl
