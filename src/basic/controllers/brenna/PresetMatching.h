#pragma once
// The preset buttons of the customizer's EASY tab as plain functions: which of the three
// built-in profiles (Eco, Moderate, Performance) a working profile holds in one quantity (max
// power, support relation or ramp-up) in all three modes.
#include "core/helpers/riding_behaviour/brenna/CustomizationProfile.h"

#include <array>
#include <cstdint>
#include <optional>

namespace gantrel::basic::controllers {

class PresetMatching
{
public:
    PresetMatching() = delete;

    enum class Quantity { MAX_POWER, SUPPORT_FACTOR, RAMP_UP };
    static constexpr std::array<Quantity, 3> kQuantities = {Quantity::MAX_POWER, Quantity::SUPPORT_FACTOR,
                                                            Quantity::RAMP_UP};
    // Eco, Moderate, Performance, in the buttons' order.
    static constexpr int kPresetCount = 3;
    static const core::helpers::riding_behaviour::CustomizationProfile& preset(int index);

    static std::int32_t valueOf(const core::helpers::riding_behaviour::SupportSetting& setting, Quantity quantity);
    // Whether profile holds the preset's value of the quantity in every mode.
    static bool matches(const core::helpers::riding_behaviour::CustomizationProfile& profile,
                        const core::helpers::riding_behaviour::CustomizationProfile& preset, Quantity quantity);
    // The preset the profile holds in the quantity (the later one if two ever did); none.
    static std::optional<int> matchingPreset(const core::helpers::riding_behaviour::CustomizationProfile& profile,
                                             Quantity quantity);
};

} // namespace gantrel::basic::controllers
