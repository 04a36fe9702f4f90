#include "quorra/torquesensor/RawCadence.h"

namespace gantrel::quorra::torquesensor {

std::optional<RawCadence> RawCadence::decode(std::span<const std::uint8_t> payload)
{
    if (payload.size() < 4)
        return std::nullopt;
    RawCadence record;
    record.m_reserved = payload[0];
    record.m_rawCadenceTicks = payload[2];
    return record;
}

QString RawCadence::toString() const
{
    return QStringLiteral("RawCadence{reserved=%1, rawCadenceTicks=%2}").arg(m_reserved).arg(m_rawCadenceTicks);
}

} // namespace gantrel::quorra::torquesensor
