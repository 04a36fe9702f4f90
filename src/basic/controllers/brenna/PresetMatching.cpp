/*
 * Compares a profile with the built-in presets, one quantity at a time, through valueOf, matches
 * and matchingPreset.
 */
#include "basic/controllers/brenna/PresetMatching.h"

namespace gantrel::basic::controllers {

using core::helpers::riding_behaviour::CustomizationProfile;
using core::helpers::riding_behaviour::SupportSetting;

const CustomizationProfile& PresetMatching::preset(int index)
{
    // Index 1 gives Moderate, and so does any index out of range.
    switch (index) {
    case 0:
        return CustomizationProfile::ECO();
    case 2:
        return CustomizationProfile::PERFORMANCE();
    default:
        return CustomizationProfile::MODERATE();
    }
}

std::int32_t PresetMatching::valueOf(const SupportSetting& setting, Quantity quantity)
{
    switch (quantity) {
    case Quantity::MAX_POWER:
        return setting.getMaxPower();
    case Quantity::SUPPORT_FACTOR:
        return setting.getSupportFactor();
    case Quantity::RAMP_UP:
        return setting.getRampUp();
    }
    // Reached only by a value outside the enumeration.
    return 0;
}

bool PresetMatching::matches(const CustomizationProfile& profile, const CustomizationProfile& preset, Quantity quantity)
{
    const auto& mine = profile.getSupportSettings();
    const auto& theirs = preset.getSupportSettings();
    // Missing settings on either side never match, even when both lack them.
    if (!mine || !theirs)
        return false;
    for (const auto mode : SupportSetting::kModes) {
        const auto a = mine->find(mode);
        const auto b = theirs->find(mode);
        // The end tests come first, so a missing mode counts as a difference and is not
        // dereferenced.
        if (a == mine->end() || b == theirs->end() || valueOf(a->second, quantity) != valueOf(b->second, quantity))
            return false;
    }
    return true;
}

std::optional<int> PresetMatching::matchingPreset(const CustomizationProfile& profile, Quantity quantity)
{
    std::optional<int> found;
    // The search goes on after a hit: if presets 0 and 1 both match, the result is 1.
    for (int i = 0; i < kPresetCount; ++i)
        if (matches(profile, preset(i), quantity))
            found = i;
    return found;
}

} // namespace gantrel::basic::controllers
