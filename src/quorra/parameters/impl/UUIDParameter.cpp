#include "quorra/parameters/impl/UUIDParameter.h"

#include "quorra/parameters/impl/KindSupport.h"

#include <QByteArray>

namespace gantrel::quorra::parameters::impl {

Value UUIDParameter::decode(const PieceMap &answers) const
{
    if (pieces().size() != 8)
        return {};
    QByteArray bytes(16, '\0');
    for (std::size_t i = 0; i < 8; ++i) {
        const auto n = KindSupport::first(answers, pieces()[i]);
        if (!n)
            return {};
        bytes[static_cast<qsizetype>(2 * i)] = static_cast<char>((*n >> 8) & 0xFF);
        bytes[static_cast<qsizetype>(2 * i + 1)] = static_cast<char>(*n & 0xFF);
    }
    return QUuid::fromRfc4122(bytes);
}

PieceMap UUIDParameter::encodePieces(const Value &value) const
{
    if (!hasValue(value))
        return {};
    const QUuid &uuid = KindSupport::expect<QUuid>(value, "UUIDParameter", "a UUID");
    if (pieces().size() != 8)
        return {};
    const QByteArray bytes = uuid.toRfc4122();
    PieceMap out;
    for (std::size_t i = 0; i < 8; ++i) {
        const auto hi = static_cast<std::uint8_t>(bytes[static_cast<qsizetype>(2 * i)]);
        const auto lo = static_cast<std::uint8_t>(bytes[static_cast<qsizetype>(2 * i + 1)]);
        out.put(pieces()[i], {hi * 256 + lo});
    }
    return out;
}

} // namespace gantrel::quorra::parameters::impl
