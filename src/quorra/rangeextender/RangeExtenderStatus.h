#pragma once
// The range extender's status frame (the battery status layout): op mode, the flags of status
// byte 0 and the error flags keyed by global code with the range extender's own module type.
// Bytes 2 and 3 must be present but are not kept. Immutable once built.
#include "quorra/ModuleType.h"
#include "quorra/battery/BatteryErrorFlags.h"
#include "quorra/battery/BatteryOpMode.h"
#include "quorra/battery/BatteryStatusFlags0.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gantrel::quorra::rangeextender {

class RangeExtenderStatus
{
public:
    static constexpr std::size_t PayloadSize = 4;

    RangeExtenderStatus() = default;
    // At least 4 bytes (fewer raise ShortDataError); missing error-word bytes count as zero.
    RangeExtenderStatus(std::span<const std::uint8_t> payload, std::optional<ModuleType> moduleType);
    static std::optional<RangeExtenderStatus> decode(std::span<const std::uint8_t> payload,
                                                     std::optional<ModuleType> moduleType);

    battery::BatteryOpMode getOperationalMode() const { return m_operationalMode; }
    const std::vector<battery::BatteryStatusFlags0> &getStatusFlags0() const { return m_statusFlags0; }
    const battery::BatteryErrorMap &getErrorFlags() const { return m_errorFlags; }

    friend bool operator==(const RangeExtenderStatus &, const RangeExtenderStatus &) = default;

private:
    battery::BatteryOpMode m_operationalMode = battery::BatteryOpMode::NA;
    std::vector<battery::BatteryStatusFlags0> m_statusFlags0;
    battery::BatteryErrorMap m_errorFlags;
};

} // namespace gantrel::quorra::rangeextender
