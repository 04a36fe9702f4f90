#pragma once
// The variants of a kind: the kind plus the typed-parameter interface it implements. A kind
// provides `ValueType`, `param()`, `ValueType decodeValue(bytes)` and, when it has an
// executable variant, `QByteArray encodeValue(const ValueType &)`. Variants add no state and
// are made only by their kind's factories, which run the variant's rights test first.
#include "kovanta/parameters/ExecutableParameter.h"
#include "kovanta/parameters/ReadableWritableParameter.h"
#include "kovanta/parameters/impl/KindSupport.h"

#include <QByteArray>

#include <cstdint>
#include <span>
#include <utility>

namespace gantrel::kovanta::parameters::impl {

template <typename Kind>
class ReadableOf final : public ReadableParameter, public Kind
{
public:
    using ValueType = typename Kind::ValueType;

    template <typename... Args>
    ReadableOf(KindSupport::Key, const Param &param, Args &&...args) : Kind(param, std::forward<Args>(args)...)
    {
    }

    static void requireRights(const Param &param) { KindSupport::requireReadable(param); }

    const Param &getParam() const override { return Kind::param(); }
    using Parameter::decode;
    Value decode(std::span<const std::uint8_t> bytes) const override { return toValue(Kind::decodeValue(bytes)); }
    QByteArray encode(const Value &) const override { KindSupport::encodeUnsupported(Kind::param()); }

    // The decoded value as the kind's own type.
    ValueType decodeAs(std::span<const std::uint8_t> bytes) const { return Kind::decodeValue(bytes); }
};

template <typename Kind>
class ReadableWritableOf final : public ReadableWritableParameter, public Kind
{
public:
    using ValueType = typename Kind::ValueType;

    template <typename... Args>
    ReadableWritableOf(KindSupport::Key, const Param &param, Args &&...args) : Kind(param, std::forward<Args>(args)...)
    {
    }

    static void requireRights(const Param &param) { KindSupport::requireReadableWritable(param); }

    const Param &getParam() const override { return Kind::param(); }
    using Parameter::decode;
    Value decode(std::span<const std::uint8_t> bytes) const override { return toValue(Kind::decodeValue(bytes)); }
    // Nothing writes Kovanta parameters: no write encoding is offered.
    QByteArray encode(const Value &) const override { KindSupport::encodeUnsupported(Kind::param()); }

    ValueType decodeAs(std::span<const std::uint8_t> bytes) const { return Kind::decodeValue(bytes); }
};

template <typename Kind>
class ExecutableOf final : public ExecutableParameter, public Kind
{
public:
    using ValueType = typename Kind::ValueType;

    template <typename... Args>
    ExecutableOf(KindSupport::Key, const Param &param, Args &&...args) : Kind(param, std::forward<Args>(args)...)
    {
    }

    static void requireRights(const Param &param) { KindSupport::requireExecutable(param); }

    const Param &getParam() const override { return Kind::param(); }
    using Parameter::decode;
    Value decode(std::span<const std::uint8_t> bytes) const override { return toValue(Kind::decodeValue(bytes)); }
    QByteArray encode(const Value &argument) const override
    {
        return Kind::encodeValue(KindSupport::argument<ValueType>(Kind::param(), argument));
    }

    ValueType decodeAs(std::span<const std::uint8_t> bytes) const { return Kind::decodeValue(bytes); }
    QByteArray encodeAs(const ValueType &argument) const { return Kind::encodeValue(argument); }
};

} // namespace gantrel::kovanta::parameters::impl
