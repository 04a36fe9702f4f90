#pragma once
// A first-generation (Brenna) support profile: a name and the settings of the three assist
// modes, with the maker's presets, the user's stored profiles, the profile of a unit's reported
// values and the write of a profile into the unit.

#include "core/auth/AuthRoles.h"
#include "core/helpers/Preferences.h"
#include "core/helpers/riding_behaviour/brenna/SupportSetting.h"
#include "utility/ConcurrentBiKeyHashMap.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace gantrel::arvion::torvel {
class Torvel;
namespace properties {
class RidingBehaviourData;
}
} // namespace gantrel::arvion::torvel

namespace gantrel::core::helpers::riding_behaviour {

class CustomizationProfile
{
public:
    using MODE = SupportSetting::MODE;
    using Settings = std::map<MODE, SupportSetting>;
    using PresetPtr = std::shared_ptr<const CustomizationProfile>;
    using LegacyPresets = utility::ConcurrentBiKeyHashMap<QString, double, PresetPtr>;

    struct Defs
    {
        static inline const QString NODE_PATH = QStringLiteral("VELKO/PROFILES");
        // The node of the stored profiles, opened on first use and kept for the run.
        static Preferences& node();
    };

    // Adopts name and map; no id.
    CustomizationProfile(std::optional<QString> name, std::optional<Settings> settings, bool withReactivity = false);
    // Same name and flag, no id, new settings built again through the bounding constructor.
    CustomizationProfile(const CustomizationProfile& other);
    // The values a unit reported (support factors as torque values); empty name. Without
    // withReactivity every mode gets reactivity 50. The record must hold its values
    // (validateRidingBehaviourData).
    CustomizationProfile(const arvion::torvel::properties::RidingBehaviourData& data, bool withReactivity);
    CustomizationProfile(CustomizationProfile&&) noexcept = default;
    CustomizationProfile& operator=(const CustomizationProfile&) = delete;
    CustomizationProfile& operator=(CustomizationProfile&&) noexcept = default;

    // The current presets, built once; only ever copied.
    static const CustomizationProfile& MODERATE();
    static const CustomizationProfile& ECO();
    static const CustomizationProfile& PERFORMANCE();
    // Presets of older unit firmware by name and firmware version (2.11, 2.02).
    static LegacyPresets& LEGACY_PRESETS();
    // "Moderate", "Eco", "Performance" to the current presets.
    static const std::map<QString, PresetPtr>& PRESETS_BY_NAME();

    // The stored value; throws ProfileError without a name or without all three modes.
    QString serialize() const;
    // One stored entry; none when it cannot be read. The id is the key, unchanged.
    static std::optional<CustomizationProfile> deSerialize(const QString& key, const QString& value);
    // Every readable profile of the node, in the store's key order.
    static std::vector<CustomizationProfile> loadSavedProfiles();
    // Stores the profile under its id (a new random UUID the first time). Throws ProfileError
    // when the store cannot be written.
    void saveToDisk();
    // Removes the stored entry (nothing without an id). Throws ProfileError when the store
    // cannot be written.
    void deleteFromDisk();

    // Queues the three modes for the unit; the unit's last-read reactivity values are written
    // back unless the profile carries its own, the unit runs firmware 2.2 or later and the role
    // is OEM, OEM_PRODUCTION or VELKO_SUPERUSER. Throws ProfileError when the profile has no
    // settings, or when the unit's reactivity values are needed but were never read.
    void writeToTorvel(arvion::torvel::Torvel& unit) const;
    void writeToTorvel(arvion::torvel::Torvel& unit, auth::AuthRoles role) const;

    // The record is present and holds max power, ramp-up and support factor of all three modes.
    static bool validateRidingBehaviourData(const arvion::torvel::properties::RidingBehaviourData* data);
    // Whether the role may import and write reactivity values of its own.
    static bool isReactivityRole(auth::AuthRoles role);

    bool hasValidSettings() const;
    // The settings compare equal (ids, names and flags take no part); false without settings.
    bool hasEqualvalues(const CustomizationProfile& other) const;
    // Same id (both absent or equal) and equal settings.
    bool equals(const CustomizationProfile& other) const;
    bool operator==(const CustomizationProfile& other) const { return equals(other); }
    std::int32_t hashCode() const;
    // The bundle text of the lower-cased name, else the name; empty without a name.
    QString toString() const;

    const std::optional<QString>& getId() const { return m_id; }
    void setId(std::optional<QString> id) { m_id = std::move(id); }
    const std::optional<QString>& getName() const { return m_name; }
    void setName(std::optional<QString> name) { m_name = std::move(name); }
    // The page edits the values in place.
    std::optional<Settings>& getSupportSettings() { return m_settings; }
    const std::optional<Settings>& getSupportSettings() const { return m_settings; }
    bool isWithReactivity() const { return m_withReactivity; }

private:
    std::optional<QString> m_id;
    std::optional<QString> m_name;
    std::optional<Settings> m_settings;
    bool m_withReactivity = false;
};

} // namespace gantrel::core::helpers::riding_behaviour
