#pragma once
// One snapshot of a torque sensor's temperature compensation: the DTC counter, the inhibit
// flag and the 22 look-up values (value i belongs to -20 + 5 i degrees Celsius).
#include "core/process/data/JsonValue.h"

#include <array>
#include <cstdint>

namespace gantrel::core::helpers::qor_ms_ts_calibration {

class DTCLog
{
public:
    static constexpr std::size_t LutSize = 22;

    DTCLog() = default;
    DTCLog(std::int64_t counter, bool inhibit, const std::array<double, LutSize>& lut)
        : dtcCounter(counter), dtcInhibit(inhibit), dtcLutValues(lut)
    {
    }

    std::int64_t dtcCounter = 0;
    bool dtcInhibit = false;
    std::array<double, LutSize> dtcLutValues{};

    // {"dtcCounter", "dtcInhibit", "dtcLutValue0" .. "dtcLutValue21"}.
    data::JsonObject toJson() const;
};

} // namespace gantrel::core::helpers::qor_ms_ts_calibration
