#pragma once
// The motor's range-extender frame: what powers the system and the range extender's state.
// Byte 0 is read by the motor's firmware version (its meaning changed with firmware 2.2).
#include "quorra/motor/RangeExtenderState.h"
#include "quorra/motor/SystemPowerSource.h"

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra::motor {

class MotorRangeExtStatus
{
public:
    static constexpr std::size_t PayloadSize = 4;

    MotorRangeExtStatus() = default;
    // Unpacks "BBBB" from at least 4 bytes (fewer raise ShortDataError); firmwareVersion is the
    // packed version of the motor's last heart-beat, 0 before the first.
    MotorRangeExtStatus(std::span<const std::uint8_t> payload, std::int64_t firmwareVersion);
    static std::optional<MotorRangeExtStatus> decode(std::span<const std::uint8_t> payload, std::int64_t firmwareVersion);

    SystemPowerSource systemPowerSource() const { return m_systemPowerSource; }
    RangeExtenderState rangeExtState() const { return m_rangeExtState; }

    friend bool operator==(const MotorRangeExtStatus &, const MotorRangeExtStatus &) = default;

private:
    SystemPowerSource m_systemPowerSource = SystemPowerSource::NA;
    RangeExtenderState m_rangeExtState = RangeExtenderState::NA;
};

} // namespace gantrel::quorra::motor
