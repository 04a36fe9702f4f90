#pragma once
// The battery's status frame: op mode, the flags of status byte 0, the two raw flag bytes and
// the error flags keyed by global code (decoded with the module's type). The range extender's
// status frame has the same layout. Immutable once built.
#include "quorra/ModuleType.h"
#include "quorra/battery/BatteryErrorFlags.h"
#include "quorra/battery/BatteryOpMode.h"
#include "quorra/battery/BatteryStatusFlags0.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gantrel::quorra::battery {

class BatteryStatus
{
public:
    static constexpr std::size_t PayloadSize = 4;

    // Op mode NA, no flags: as before the first frame.
    BatteryStatus() = default;
    // At least 4 bytes (fewer raise ShortDataError); error-word bytes 4 to 7 that the frame
    // does not carry count as zero.
    BatteryStatus(std::span<const std::uint8_t> payload, std::optional<ModuleType> moduleType);
    static std::optional<BatteryStatus> decode(std::span<const std::uint8_t> payload,
                                               std::optional<ModuleType> moduleType);

    BatteryOpMode getBatteryOpMode() const { return m_batteryOpMode; }
    const std::vector<BatteryStatusFlags0> &getBatteryStatusFlags0() const { return m_batteryStatusFlags0; }
    std::int32_t getBatteryStatusFlags1() const { return m_batteryStatusFlags1; }
    std::int32_t getBatteryStatusFlags2() const { return m_batteryStatusFlags2; }
    const BatteryErrorMap &getBatteryErrorFlags() const { return m_batteryErrorFlags; }

    QString toString() const;
    friend bool operator==(const BatteryStatus &, const BatteryStatus &) = default;

private:
    BatteryOpMode m_batteryOpMode = BatteryOpMode::NA;
    std::vector<BatteryStatusFlags0> m_batteryStatusFlags0;
    std::int32_t m_batteryStatusFlags1 = 0;
    std::int32_t m_batteryStatusFlags2 = 0;
    BatteryErrorMap m_batteryErrorFlags;
};

} // namespace gantrel::quorra::battery
