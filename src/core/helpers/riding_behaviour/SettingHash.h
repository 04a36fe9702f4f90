#pragma once
// The hash both setting types share: 31 * (31 * (31 + maxPower) + rampUp) + supportFactor in
// wrapping 32-bit arithmetic, and the per-mode hash that profiles combine with it.

#include <cstdint>

namespace gantrel::core::helpers::riding_behaviour {

constexpr std::int32_t settingHash(std::int32_t maxPower, std::int32_t rampUp, std::int32_t supportFactor)
{
    std::uint32_t h = 31U + static_cast<std::uint32_t>(maxPower);
    h = 31U * h + static_cast<std::uint32_t>(rampUp);
    h = 31U * h + static_cast<std::uint32_t>(supportFactor);
    return static_cast<std::int32_t>(h);
}

// A fixed value per mode ordinal; profiles add (mode hash XOR setting hash) over their entries.
constexpr std::int32_t modeHash(int ordinal)
{
    return static_cast<std::int32_t>(0x9E3779B1U * static_cast<std::uint32_t>(ordinal + 1));
}

} // namespace gantrel::core::helpers::riding_behaviour
