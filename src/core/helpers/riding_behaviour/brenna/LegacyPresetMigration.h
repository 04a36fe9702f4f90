#pragma once
// The support-profile step of a unit update that crosses firmware 2.2: a unit still holding one
// of the older firmware's presets gets that preset's current replacement.

namespace gantrel::arvion::torvel {
class Torvel;
}

namespace gantrel::core::helpers::riding_behaviour {

class LegacyPresetMigration
{
public:
    // Builds a profile from the unit's riding-behaviour record, takes the first older preset
    // with equal values and writes the current preset of that name. False, sending nothing,
    // when no older preset matches or none replaces it. Throws ProfileError when the write
    // needs values the unit never reported.
    static bool run(arvion::torvel::Torvel& unit);
};

} // namespace gantrel::core::helpers::riding_behaviour
