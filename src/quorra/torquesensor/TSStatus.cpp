#include "quorra/torquesensor/TSStatus.h"

namespace gantrel::quorra::torquesensor {

std::optional<TSStatus> TSStatus::decode(std::span<const std::uint8_t> payload, std::optional<ModuleType> moduleType)
{
    if (payload.size() < 2)
        return std::nullopt;
    TSStatus status;
    status.m_temperature = static_cast<std::int16_t>(static_cast<std::uint16_t>(payload[0] | (payload[1] << 8))) / 10.0;
    status.m_statusFlags = TSErrorFlags::parseFlags(payload.subspan(2, std::min<std::size_t>(2, payload.size() - 2)),
                                                    moduleType);
    return status;
}

} // namespace gantrel::quorra::torquesensor
