#include "kovanta/parameters/impl/HexStringByteArrayParameter.h"

namespace gantrel::kovanta::parameters::impl {

std::unique_ptr<HexStringByteArrayParameter::Readable> HexStringByteArrayParameter::createReadable(const Param &param)
{
    return KindSupport::make<Readable>(param);
}

std::unique_ptr<HexStringByteArrayParameter::ReadableWritable>
HexStringByteArrayParameter::createReadableWritable(const Param &param)
{
    return KindSupport::make<ReadableWritable>(param);
}

QString HexStringByteArrayParameter::bytesToHex(std::span<const std::uint8_t> bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    QString text;
    text.reserve(2 + 2 * static_cast<qsizetype>(bytes.size()));
    text.append(QLatin1String("0x"));
    for (const std::uint8_t b : bytes) {
        text.append(QLatin1Char(Digits[b >> 4]));
        text.append(QLatin1Char(Digits[b & 0x0F]));
    }
    return text;
}

QString HexStringByteArrayParameter::decodeValue(std::span<const std::uint8_t> bytes) const
{
    return bytesToHex(bytes);
}

} // namespace gantrel::kovanta::parameters::impl
