#pragma once
// The range extender's charge and health frame: the battery's layout, minimum length and scalings, so
// the battery record's fields and accessors hold its values. Immutable once built.
#include "quorra/battery/BatteryChargeHealth.h"

#include <optional>

namespace gantrel::quorra::rangeextender {

class RangeExtenderChargeHealth : public battery::BatteryChargeHealth
{
public:
    RangeExtenderChargeHealth() = default;
    // Fewer bytes than the battery's layout raise ShortDataError.
    explicit RangeExtenderChargeHealth(std::span<const std::uint8_t> payload) : battery::BatteryChargeHealth(payload) {}
    static std::optional<RangeExtenderChargeHealth> decode(std::span<const std::uint8_t> payload)
    {
        if (payload.size() < PayloadSize)
            return std::nullopt;
        return RangeExtenderChargeHealth(payload);
    }

    friend bool operator==(const RangeExtenderChargeHealth &, const RangeExtenderChargeHealth &) = default;
};

} // namespace gantrel::quorra::rangeextender
