#pragma once
// The values the motor flash fix writes to make a motor's configuration legal again: both
// maximum speeds and both wheel circumferences, chosen from the saved speed pair and the
// motor's first snapshot of the run.
#include <cstdint>
#include <optional>
#include <utility>

namespace gantrel::core::process::motorflashfix {

class FlashFixLegalization
{
public:
    static constexpr double DefaultOemMaxSpeed = 25.0;
    static constexpr std::int32_t LegalWheelCircumference = 2496;

    struct Speeds
    {
        double oem;
        double user;
        friend bool operator==(const Speeds&, const Speeds&) = default;
    };
    struct Wheels
    {
        std::optional<std::int32_t> user;
        std::optional<std::int32_t> oem;
        friend bool operator==(const Wheels&, const Wheels&) = default;
    };

    // Inside the affected firmware window both speeds are 0 (the drive system is disabled).
    // Otherwise the saved pair (first OEM, then user) is preferred, then the initial snapshot,
    // then 25.0; the user speed never exceeds the OEM speed.
    static Speeds speeds(bool firmwareInsideWindow, std::optional<std::pair<double, double>> savedPair,
                         std::optional<double> initialOemMaxSpeed, std::optional<double> initialMaxSpeed);

    // 2000 and 2338 are not kept, nor anything of a flash-erased snapshot: 2496 takes their
    // place. An OEM circumference the snapshot does not hold stays unknown (nothing written).
    static Wheels wheels(std::optional<std::int32_t> initialWheel, std::optional<std::int32_t> initialOemWheel,
                         bool flashErased);
};

} // namespace gantrel::core::process::motorflashfix
