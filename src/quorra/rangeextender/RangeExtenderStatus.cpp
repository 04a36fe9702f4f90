#include "quorra/rangeextender/RangeExtenderStatus.h"

#include "quorra/battery/BatteryStatus.h"

namespace gantrel::quorra::rangeextender {

RangeExtenderStatus::RangeExtenderStatus(std::span<const std::uint8_t> payload, std::optional<ModuleType> moduleType)
{
    // Decoded exactly as the battery's status.
    const battery::BatteryStatus status(payload, moduleType);
    m_operationalMode = status.getBatteryOpMode();
    m_statusFlags0 = status.getBatteryStatusFlags0();
    m_errorFlags = status.getBatteryErrorFlags();
}

std::optional<RangeExtenderStatus> RangeExtenderStatus::decode(std::span<const std::uint8_t> payload,
                                                               std::optional<ModuleType> moduleType)
{
    if (payload.size() < PayloadSize)
        return std::nullopt;
    return RangeExtenderStatus(payload, moduleType);
}

} // namespace gantrel::quorra::rangeextender
