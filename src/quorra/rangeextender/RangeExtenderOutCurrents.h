#pragma once
// The range extender's output-current frame: the battery's layout, minimum length and scalings, so
// the battery record's fields and accessors hold its values. Immutable once built.
#include "quorra/battery/BatteryOutCurrents.h"

#include <optional>

namespace gantrel::quorra::rangeextender {

class RangeExtenderOutCurrents : public battery::BatteryOutCurrents
{
public:
    RangeExtenderOutCurrents() = default;
    // Fewer bytes than the battery's layout raise ShortDataError.
    explicit RangeExtenderOutCurrents(std::span<const std::uint8_t> payload) : battery::BatteryOutCurrents(payload) {}
    static std::optional<RangeExtenderOutCurrents> decode(std::span<const std::uint8_t> payload)
    {
        if (payload.size() < PayloadSize)
            return std::nullopt;
        return RangeExtenderOutCurrents(payload);
    }

    friend bool operator==(const RangeExtenderOutCurrents &, const RangeExtenderOutCurrents &) = default;
};

} // namespace gantrel::quorra::rangeextender
