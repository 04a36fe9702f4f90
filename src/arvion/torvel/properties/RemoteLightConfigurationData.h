#pragma once
// The remote's light settings (answer [3,0xF1]): the light-sensor preset and five colour
// entries of red, green, blue and intensity.

#include "arvion/ArvionModule.h"
#include "arvion/torvel/properties/LockedRecord.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::arvion::torvel::properties {

struct RemoteLightConfigurationValues
{
    struct Colour
    {
        std::int32_t red = 0;
        std::int32_t green = 0;
        std::int32_t blue = 0;
        std::int32_t intensity = 0;
    };
    std::optional<ArvionModule::LIGHT_SENSOR_PRESETS> lightSensitivity;
    std::array<std::optional<Colour>, 5> colours{};
};

class RemoteLightConfigurationData : public LockedRecord<RemoteLightConfigurationValues>
{
public:
    static constexpr std::size_t kPayloadSize = 21;

    // A short payload or a preset byte of 6 or more stores nothing and returns false.
    bool decode(std::span<const std::uint8_t> payload)
    {
        if (payload.size() < kPayloadSize)
            return false;
        const auto preset = ArvionModule::lightSensorPresetOf(payload[0]);
        if (!preset)
            return false;
        Values v;
        v.lightSensitivity = preset;
        for (std::size_t i = 0; i < v.colours.size(); ++i) {
            const std::size_t b = 1 + 4 * i;
            v.colours[i] = Values::Colour{payload[b], payload[b + 1], payload[b + 2], payload[b + 3]};
        }
        store(v);
        return true;
    }
};

} // namespace gantrel::arvion::torvel::properties
