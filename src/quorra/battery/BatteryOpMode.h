#pragma once
// The battery's operating mode; a mode's code is its position. NA is code 10 and the answer
// for every code outside 0 to 10.
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

namespace gantrel::quorra::battery {

enum class BatteryOpMode : std::uint8_t {
    DEEP_SLEEP,
    IDLE_SOC,
    IDLE,
    LOCKED,
    PRE_DISCHARGE,
    DISCHARGE,
    CHARGE,
    BALANCING,
    FAULT,
    MANUFACTURER,
    NA,
};

class BatteryOpModes
{
public:
    BatteryOpModes() = delete;

    static constexpr std::array<std::string_view, 11> Names{
        "DEEP_SLEEP", "IDLE_SOC", "IDLE",         "LOCKED", "PRE_DISCHARGE", "DISCHARGE", "CHARGE",
        "BALANCING",  "FAULT",    "MANUFACTURER", "NA",
    };

    // The mode at that position for 0 to 10 (the code taken as unsigned), NA otherwise.
    static constexpr BatteryOpMode valueOf(std::int32_t code)
    {
        const auto u = static_cast<std::uint32_t>(code);
        return u < Names.size() ? static_cast<BatteryOpMode>(u) : BatteryOpMode::NA;
    }
};

inline QString toString(BatteryOpMode mode)
{
    const std::string_view n = BatteryOpModes::Names[static_cast<std::size_t>(mode)];
    return QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
}

} // namespace gantrel::quorra::battery
