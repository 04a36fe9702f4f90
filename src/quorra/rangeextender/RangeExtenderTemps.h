#pragma once
// The range extender's temperature frame: the battery's layout, minimum length and scalings, so
// the battery record's fields and accessors hold its values. Immutable once built.
#include "quorra/battery/BatteryTemps.h"

#include <optional>

namespace gantrel::quorra::rangeextender {

class RangeExtenderTemps : public battery::BatteryTemps
{
public:
    RangeExtenderTemps() = default;
    // Fewer bytes than the battery's layout raise ShortDataError.
    explicit RangeExtenderTemps(std::span<const std::uint8_t> payload) : battery::BatteryTemps(payload) {}
    static std::optional<RangeExtenderTemps> decode(std::span<const std::uint8_t> payload)
    {
        if (payload.size() < PayloadSize)
            return std::nullopt;
        return RangeExtenderTemps(payload);
    }

    friend bool operator==(const RangeExtenderTemps &, const RangeExtenderTemps &) = default;
};

} // namespace gantrel::quorra::rangeextender
