#include "kovanta/parameters/impl/UUIDParameter.h"

#include <QByteArrayView>

namespace gantrel::kovanta::parameters::impl {

std::unique_ptr<UUIDParameter::ReadableWritable> UUIDParameter::createReadableWritable(const Param &param)
{
    return KindSupport::make<ReadableWritable>(param);
}

QUuid UUIDParameter::decodeValue(std::span<const std::uint8_t> bytes) const
{
    if (bytes.size() != 16)
        throw InvalidArgumentError(KindSupport::prefix(param()) + ": " + std::to_string(bytes.size())
                                   + " bytes make no UUID");
    return QUuid::fromRfc4122(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

} // namespace gantrel::kovanta::parameters::impl
