#pragma once
// The display's firmware threshold: from "2.0-RC1" (packed 0x02000100) on, a display supports
// the mode remote (ControlType MODE) and the control mapping.
#include <cstdint>

namespace gantrel::quorra::display::parameters {

class DisplayParameters
{
public:
    DisplayParameters() = delete;

    // The packed version of "2.0-RC1" in the display's version scheme, computed on first use.
    static std::int64_t MIN_PIVRA_CONTROL_AND_LAYOUT_VERSION();
    // Whether a display of that packed firmware version (0: none known) passes the threshold.
    static bool supportsPivraControlAndLayout(std::int64_t rawFWVersion)
    {
        return rawFWVersion >= MIN_PIVRA_CONTROL_AND_LAYOUT_VERSION();
    }
};

} // namespace gantrel::quorra::display::parameters
