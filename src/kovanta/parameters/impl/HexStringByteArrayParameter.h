#pragma once
// Bytes shown as hexadecimal text: "0x" then two lower-case digits per byte.
#include "kovanta/parameters/impl/KindBase.h"
#include "kovanta/parameters/impl/KindVariants.h"
#include <QString>

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <span>

namespace gantrel::kovanta::parameters::impl {

class HexStringByteArrayParameter : public KindBase
{
public:
    using ValueType = QString;
    using Readable = ReadableOf<HexStringByteArrayParameter>;
    using ReadableWritable = ReadableWritableOf<HexStringByteArrayParameter>;

    // InvalidArgumentError with the refusal text when the definition lacks the variant's right.
    static std::unique_ptr<Readable> createReadable(const Param &param);
    static std::unique_ptr<ReadableWritable> createReadableWritable(const Param &param);

    // "0x" followed by each byte as two lower-case hexadecimal digits, without separators.
    static QString bytesToHex(std::span<const std::uint8_t> bytes);
    static QString bytesToHex(const QByteArray &bytes) { return bytesToHex(Parameter::asBytes(bytes)); }
    // bytesToHex of every byte; never fails.
    ValueType decodeValue(std::span<const std::uint8_t> bytes) const;

protected:
    explicit HexStringByteArrayParameter(const Param &param) : KindBase(param) {}
    ~HexStringByteArrayParameter() = default;
};

} // namespace gantrel::kovanta::parameters::impl
