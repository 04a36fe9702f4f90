#pragma once
// A command without a value.
#include "kovanta/parameters/impl/KindBase.h"
#include "kovanta/parameters/impl/KindVariants.h"
#include <variant>

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <span>

namespace gantrel::kovanta::parameters::impl {

class VoidParameter : public KindBase
{
public:
    using ValueType = std::monostate;
    using Executable = ExecutableOf<VoidParameter>;

    // InvalidArgumentError with the refusal text when the definition lacks the variant's right.
    static std::unique_ptr<Executable> createExecutable(const Param &param);

    // No value, whatever the bytes.
    ValueType decodeValue(std::span<const std::uint8_t> bytes) const;
    // No bytes, whatever the definition's format.
    QByteArray encodeValue(const ValueType &argument) const;

protected:
    explicit VoidParameter(const Param &param) : KindBase(param) {}
    ~VoidParameter() = default;
};

} // namespace gantrel::kovanta::parameters::impl
