#include "quorra/motor/MotorRangeExtStatus.h"

#include "quorra/motor/MotorRecordLayout.h"

namespace gantrel::quorra::motor {

MotorRangeExtStatus::MotorRangeExtStatus(std::span<const std::uint8_t> payload, std::int64_t firmwareVersion)
{
    // Bytes 1 and 2 must be there but carry nothing the tool uses.
    const auto f = MotorRecordLayout::read<4>("MotorRangeExtStatus", "BBBB", PayloadSize, payload);
    m_systemPowerSource = SystemPowerSources::of(f[0], firmwareVersion);
    m_rangeExtState = RangeExtenderStates::ofStatusByte(f[3]);
}

std::optional<MotorRangeExtStatus> MotorRangeExtStatus::decode(std::span<const std::uint8_t> payload,
                                                               std::int64_t firmwareVersion)
{
    if (payload.size() < PayloadSize)
        return std::nullopt;
    return MotorRangeExtStatus(payload, firmwareVersion);
}

} // namespace gantrel::quorra::motor
