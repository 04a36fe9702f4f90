#pragma once
// The range extender's voltages frame: the battery's layout, minimum length and scalings, so
// the battery record's fields and accessors hold its values. Immutable once built.
#include "quorra/battery/BatteryVoltages.h"

#include <optional>

namespace gantrel::quorra::rangeextender {

class RangeExtenderVoltages : public battery::BatteryVoltages
{
public:
    RangeExtenderVoltages() = default;
    // Fewer bytes than the battery's layout raise ShortDataError.
    explicit RangeExtenderVoltages(std::span<const std::uint8_t> payload) : battery::BatteryVoltages(payload) {}
    static std::optional<RangeExtenderVoltages> decode(std::span<const std::uint8_t> payload)
    {
        if (payload.size() < PayloadSize)
            return std::nullopt;
        return RangeExtenderVoltages(payload);
    }

    friend bool operator==(const RangeExtenderVoltages &, const RangeExtenderVoltages &) = default;
};

} // namespace gantrel::quorra::rangeextender
