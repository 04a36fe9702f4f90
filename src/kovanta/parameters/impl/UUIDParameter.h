#pragma once
// A UUID in 16 bytes, most significant first (the standard text's digits in byte order).
#include "kovanta/parameters/impl/KindBase.h"
#include "kovanta/parameters/impl/KindVariants.h"
#include <QUuid>

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <span>

namespace gantrel::kovanta::parameters::impl {

class UUIDParameter : public KindBase
{
public:
    using ValueType = QUuid;
    using ReadableWritable = ReadableWritableOf<UUIDParameter>;

    // InvalidArgumentError with the refusal text when the definition lacks the variant's right.
    static std::unique_ptr<ReadableWritable> createReadableWritable(const Param &param);

    // InvalidArgumentError for anything but exactly 16 bytes.
    ValueType decodeValue(std::span<const std::uint8_t> bytes) const;

protected:
    explicit UUIDParameter(const Param &param) : KindBase(param) {}
    ~UUIDParameter() = default;
};

} // namespace gantrel::kovanta::parameters::impl
