#include "core/helpers/riding_behaviour/brenna/CustomizationProfile.h"

#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/properties/RidingBehaviourData.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/brenna/ValueFormatter.h"
#include "core/helpers/riding_behaviour/brenna/ProfileError.h"
#include "core/helpers/riding_behaviour/SettingHash.h"
#include "core/helpers/riding_behaviour/StoredProfileText.h"

#include <QUuid>

#include <algorithm>
#include <array>

namespace gantrel::core::helpers::riding_behaviour {

namespace {

struct PresetRow
{
    const char* name;
    double firmware;           // 0 for the current presets
    std::int32_t values[3][3]; // per mode: max power, support factor as torque, ramp-up
};

constexpr PresetRow kPresets[] = {
    {"Moderate", 0, {{100, 73, 15}, {210, 228, 35}, {250, 109, 60}}},
    {"Eco", 0, {{70, 37, 10}, {140, 145, 20}, {200, 85, 30}}},
    {"Performance", 0, {{120, 169, 70}, {260, 384, 80}, {300, 288, 80}}},
    {"Moderate", 2.11, {{100, 73, 15}, {210, 264, 35}, {250, 145, 60}}},
    {"Eco", 2.11, {{70, 37, 10}, {140, 145, 20}, {200, 85, 30}}},
    {"Performance", 2.11, {{120, 169, 70}, {260, 384, 80}, {300, 288, 80}}},
    {"Moderate", 2.02, {{100, 85, 10}, {210, 300, 40}, {250, 181, 60}}},
    {"Eco", 2.02, {{70, 37, 0}, {140, 121, 20}, {200, 85, 30}}},
    {"Performance", 2.02, {{120, 216, 70}, {260, 384, 80}, {300, 312, 90}}},
};

CustomizationProfile::PresetPtr presetProfile(const PresetRow& row)
{
    CustomizationProfile::Settings settings;
    for (const auto mode : SupportSetting::kModes) {
        const auto& v = row.values[static_cast<int>(mode)];
        settings.emplace(mode, SupportSetting(v[0], v[1], v[2], 50, true));
    }
    return std::make_shared<const CustomizationProfile>(QString::fromLatin1(row.name), std::move(settings));
}

struct Presets
{
    CustomizationProfile::PresetPtr moderate, eco, performance;
    std::map<QString, CustomizationProfile::PresetPtr> byName;
    CustomizationProfile::LegacyPresets legacy;

    Presets()
        : moderate(presetProfile(kPresets[0])), eco(presetProfile(kPresets[1])), performance(presetProfile(kPresets[2]))
    {
        byName.emplace(QStringLiteral("Moderate"), moderate);
        byName.emplace(QStringLiteral("Eco"), eco);
        byName.emplace(QStringLiteral("Performance"), performance);
        for (std::size_t i = 3; i < std::size(kPresets); ++i)
            legacy.put(QString::fromLatin1(kPresets[i].name), kPresets[i].firmware, presetProfile(kPresets[i]));
    }
};

Presets& presets()
{
    static Presets p;
    return p;
}

} // namespace

Preferences& CustomizationProfile::Defs::node()
{
    static Preferences node = Preferences::userNode(NODE_PATH);
    return node;
}

CustomizationProfile::CustomizationProfile(std::optional<QString> name, std::optional<Settings> settings,
                                           bool withReactivity)
    : m_name(std::move(name)), m_settings(std::move(settings)), m_withReactivity(withReactivity)
{
}

CustomizationProfile::CustomizationProfile(const CustomizationProfile& other)
    : m_name(other.m_name), m_withReactivity(other.m_withReactivity)
{
    if (other.m_settings) {
        Settings copy;
        for (const auto& [mode, s] : *other.m_settings)
            copy.emplace(mode,
                         SupportSetting(s.getMaxPower(), s.getSupportFactor(), s.getRampUp(), s.getReactivity(), false));
        m_settings = std::move(copy);
    }
}

CustomizationProfile::CustomizationProfile(const arvion::torvel::properties::RidingBehaviourData& data,
                                           bool withReactivity)
    : m_name(QString(QLatin1String(""))), m_settings(Settings{}), m_withReactivity(withReactivity)
{
    const auto record = data.modes();
    for (const auto mode : SupportSetting::kModes) {
        const auto& values = record[static_cast<std::size_t>(mode)];
        const std::int32_t reactivity = withReactivity ? values.reactivity.value_or(-1) : -1;
        m_settings->emplace(mode, SupportSetting(values.maxPower.value_or(0), values.supportFactor.value_or(0),
                                                 values.rampUp.value_or(0), reactivity, true));
    }
}

const CustomizationProfile& CustomizationProfile::MODERATE()
{
    return *presets().moderate;
}
const CustomizationProfile& CustomizationProfile::ECO()
{
    return *presets().eco;
}
const CustomizationProfile& CustomizationProfile::PERFORMANCE()
{
    return *presets().performance;
}
CustomizationProfile::LegacyPresets& CustomizationProfile::LEGACY_PRESETS()
{
    return presets().legacy;
}
const std::map<QString, CustomizationProfile::PresetPtr>& CustomizationProfile::PRESETS_BY_NAME()
{
    return presets().byName;
}

QString CustomizationProfile::serialize() const
{
    if (!m_name)
        throw ProfileError("A profile without a name cannot be stored");
    if (!hasValidSettings())
        throw ProfileError("A profile without settings for all three modes cannot be stored");
    QString text = StoredProfileText::escapeName(*m_name) + QLatin1Char(':');
    for (const auto mode : SupportSetting::kModes) {
        const SupportSetting& s = m_settings->at(mode);
        text += QStringLiteral("m:%1:%2:%3:").arg(s.getMaxPower()).arg(s.getSupportFactor()).arg(s.getRampUp());
    }
    return StoredProfileText::encode(text);
}

std::optional<CustomizationProfile> CustomizationProfile::deSerialize(const QString& key, const QString& value)
{
    const auto parsed = StoredProfileText::parse(value);
    if (!parsed)
        return std::nullopt;
    Settings settings;
    for (const auto mode : SupportSetting::kModes) {
        const auto& v = parsed->modes[static_cast<std::size_t>(mode)];
        settings.emplace(mode, SupportSetting(v[0], v[1], v[2], -1, false));
    }
    CustomizationProfile profile(parsed->name, std::move(settings), false);
    profile.m_id = key;
    return profile;
}

std::vector<CustomizationProfile> CustomizationProfile::loadSavedProfiles()
{
    std::vector<CustomizationProfile> list;
    Preferences& node = Defs::node();
    for (const QString& key : node.keys()) {
        if (auto profile = deSerialize(key, node.get(key, QString(QLatin1String("")))))
            list.push_back(std::move(*profile));
    }
    return list;
}

void CustomizationProfile::saveToDisk()
{
    const QString value = serialize();
    if (!m_id)
        m_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    Preferences& node = Defs::node();
    node.put(*m_id, value);
    if (!node.flush())
        throw ProfileError("The profile could not be saved: the preference store cannot be written");
}

void CustomizationProfile::deleteFromDisk()
{
    if (!m_id)
        return;
    Preferences& node = Defs::node();
    node.remove(*m_id);
    if (!node.flush())
        throw ProfileError("The profile could not be deleted: the preference store cannot be written");
}

bool CustomizationProfile::isReactivityRole(auth::AuthRoles role)
{
    return role == auth::AuthRoles::OEM || role == auth::AuthRoles::OEM_PRODUCTION
           || role == auth::AuthRoles::VELKO_SUPERUSER;
}

void CustomizationProfile::writeToTorvel(arvion::torvel::Torvel& unit) const
{
    writeToTorvel(unit, ValueFormatter::currentRole());
}

void CustomizationProfile::writeToTorvel(arvion::torvel::Torvel& unit, auth::AuthRoles role) const
{
    if (!m_settings)
        throw ProfileError("A profile without settings cannot be written to the unit");
    const bool ownReactivity = m_withReactivity && unit.getStatus().getSoftwareVersion() >= 2.2 && isReactivityRole(role);

    const auto record = unit.getRidingBehaviourData().modes();
    std::array<std::int32_t, 3> reactivity{};
    std::array<std::array<std::int32_t, 3>, 3> modes{}; // max power, torque, ramp-up
    for (const auto mode : SupportSetting::kModes) {
        const auto it = m_settings->find(mode);
        const SupportSetting& s = it != m_settings->end() ? it->second : MODERATE().m_settings->at(mode);
        const auto i = static_cast<std::size_t>(mode);
        modes[i] = {s.getMaxPower(),
                    std::clamp(s.getSupportFactorTorque(), SupportSetting::Defs::MIN_SUPPORT_TORQUE,
                               SupportSetting::Defs::MAX_SUPPORT_TORQUE),
                    s.getRampUp()};
        if (ownReactivity) {
            reactivity[i] = s.getReactivity();
        } else {
            // The write carries the unit's own values back unchanged; without them it would
            // overwrite them with made-up ones.
            const auto& unitValue = record[i].reactivity;
            if (!unitValue)
                throw ProfileError("The unit's riding-behaviour values have not been read yet; "
                                   "read them before writing a profile");
            reactivity[i] = *unitValue;
        }
    }
    unit.writeRidingBehaviourData(modes[0][0], modes[0][1], modes[0][2], modes[1][0], modes[1][1], modes[1][2],
                                  modes[2][0], modes[2][1], modes[2][2], reactivity[0], reactivity[1], reactivity[2]);
}

bool CustomizationProfile::validateRidingBehaviourData(const arvion::torvel::properties::RidingBehaviourData* data)
{
    if (data == nullptr)
        return false;
    for (const auto& values : data->modes()) {
        if (!values.maxPower || !values.rampUp || !values.supportFactor)
            return false;
    }
    return true;
}

bool CustomizationProfile::hasValidSettings() const
{
    if (!m_settings)
        return false;
    for (const auto mode : SupportSetting::kModes) {
        if (!m_settings->contains(mode))
            return false;
    }
    return true;
}

bool CustomizationProfile::hasEqualvalues(const CustomizationProfile& other) const
{
    if (this == &other)
        return true;
    if (!m_settings || !other.m_settings)
        return false;
    return *m_settings == *other.m_settings;
}

bool CustomizationProfile::equals(const CustomizationProfile& other) const
{
    if (this == &other)
        return true;
    if (m_id != other.m_id)
        return false;
    if (!m_settings && !other.m_settings)
        return true;
    if (!m_settings || !other.m_settings)
        return false;
    return *m_settings == *other.m_settings;
}

std::int32_t CustomizationProfile::hashCode() const
{
    std::uint32_t sum = 0;
    if (m_settings) {
        for (const auto& [mode, s] : *m_settings)
            sum += static_cast<std::uint32_t>(modeHash(static_cast<int>(mode)) ^ s.hashCode());
    }
    return static_cast<std::int32_t>(31U + sum);
}

QString CustomizationProfile::toString() const
{
    if (!m_name || m_name->isEmpty())
        return QString(QLatin1String(""));
    return Utilities::getLocalizedString(m_name->toLower(), *m_name);
}

} // namespace gantrel::core::helpers::riding_behaviour
