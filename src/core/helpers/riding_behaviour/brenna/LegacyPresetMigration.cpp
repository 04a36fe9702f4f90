#include "core/helpers/riding_behaviour/brenna/LegacyPresetMigration.h"

#include "arvion/torvel/Torvel.h"
#include "core/helpers/riding_behaviour/brenna/CustomizationProfile.h"

namespace gantrel::core::helpers::riding_behaviour {

bool LegacyPresetMigration::run(arvion::torvel::Torvel& unit)
{
    const CustomizationProfile held(unit.getRidingBehaviourData(), false);
    for (const auto& preset : CustomizationProfile::LEGACY_PRESETS().values()) {
        if (!preset->hasEqualvalues(held))
            continue;
        // Only the first match counts; later presets are not compared.
        const auto& byName = CustomizationProfile::PRESETS_BY_NAME();
        const auto replacement = preset->getName() ? byName.find(*preset->getName()) : byName.end();
        if (replacement == byName.end())
            return false;
        replacement->second->writeToTorvel(unit);
        return true;
    }
    return false;
}

} // namespace gantrel::core::helpers::riding_behaviour
