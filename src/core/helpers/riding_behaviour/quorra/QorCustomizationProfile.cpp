#include "core/helpers/riding_behaviour/quorra/QorCustomizationProfile.h"

#include "core/helpers/Utilities.h"
#include "core/helpers/riding_behaviour/SettingHash.h"
#include "core/helpers/riding_behaviour/StoredProfileText.h"

namespace gantrel::core::helpers::riding_behaviour {

namespace {

struct PresetRow
{
    const char* name;
    std::int32_t values[3][3]; // per mode: max power, support factor, ramp-up
};

constexpr PresetRow kPresets[] = {
    {"Factory Default", {{120, 120, 15}, {280, 250, 35}, {350, 150, 60}}},
    {"Fitness", {{120, 120, 15}, {280, 230, 35}, {350, 150, 40}}},
    {"Gravel", {{120, 120, 15}, {230, 250, 35}, {350, 180, 50}}},
    {"Mountainbike", {{120, 120, 20}, {300, 260, 40}, {350, 160, 55}}},
    {"Road", {{120, 120, 15}, {280, 250, 35}, {350, 180, 40}}},
    {"Ferrow", {{130, 120, 40}, {320, 280, 60}, {350, 200, 70}}},
    {"Urban", {{120, 120, 30}, {300, 250, 60}, {350, 150, 70}}},
    {"Shop Demo", {{140, 150, 15}, {350, 270, 50}, {350, 100, 90}}},
};

QorCustomizationProfile presetProfile(const PresetRow& row)
{
    QorCustomizationProfile::Settings settings;
    for (const auto mode : QorSupportSetting::kModes) {
        const auto& v = row.values[static_cast<int>(mode)];
        settings.emplace(mode, QorSupportSetting(v[0], v[1], v[2]));
    }
    return QorCustomizationProfile(QString::fromLatin1(row.name), std::move(settings));
}

} // namespace

Preferences& QorCustomizationProfile::Defs::node()
{
    static Preferences node = Preferences::userNode(NODE_PATH);
    return node;
}

QorCustomizationProfile::QorCustomizationProfile(QString name, std::optional<Settings> settings)
    : m_name(std::move(name)), m_settings(std::move(settings))
{
}

QorCustomizationProfile::QorCustomizationProfile(const QorCustomizationProfile& other)
    : m_id(QUuid::createUuid()), m_name(other.m_name)
{
    if (other.m_settings) {
        Settings copy;
        for (const auto& [mode, s] : *other.m_settings)
            copy.emplace(mode, QorSupportSetting(s.getMaxPower(), s.getSupportFactor(), s.getRampUp()));
        m_settings = std::move(copy);
    }
}

const QorCustomizationProfile& QorCustomizationProfile::FACTORY_DEFAULT()
{
    static const QorCustomizationProfile preset = presetProfile(kPresets[0]);
    return preset;
}

std::vector<QorCustomizationProfile> QorCustomizationProfile::getDefaultProfiles(auth::AuthRoles role)
{
    std::vector<QorCustomizationProfile> list;
    list.emplace_back(FACTORY_DEFAULT());
    for (int i = 1; i <= 6; ++i)
        list.push_back(presetProfile(kPresets[i]));
    if (role != auth::AuthRoles::BASIC)
        list.push_back(presetProfile(kPresets[7]));
    return list;
}

std::vector<QorCustomizationProfile> QorCustomizationProfile::loadSavedProfiles()
{
    std::vector<QorCustomizationProfile> list;
    Preferences& node = Defs::node();
    for (const QString& key : node.keys()) {
        if (auto profile = deSerialize(key, node.get(key, QString(QLatin1String("")))))
            list.push_back(std::move(*profile));
    }
    return list;
}

std::optional<QorCustomizationProfile> QorCustomizationProfile::deSerialize(const QString& key, const QString& value)
{
    const auto parsed = StoredProfileText::parse(value);
    if (!parsed)
        return std::nullopt;
    const QUuid id = QUuid::fromString(key);
    if (id.isNull() && key != QUuid().toString(QUuid::WithoutBraces))
        return std::nullopt;
    Settings settings;
    for (const auto mode : QorSupportSetting::kModes) {
        const auto& v = parsed->modes[static_cast<std::size_t>(mode)];
        settings.emplace(mode, QorSupportSetting(v[0], v[1], v[2]));
    }
    QorCustomizationProfile profile(parsed->name, std::move(settings));
    profile.m_id = id;
    return profile;
}

bool QorCustomizationProfile::hasValidSettings() const
{
    if (!m_settings)
        return false;
    for (const auto mode : QorSupportSetting::kModes) {
        if (!m_settings->contains(mode))
            return false;
    }
    return true;
}

bool QorCustomizationProfile::equals(const QorCustomizationProfile& other) const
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

std::int32_t QorCustomizationProfile::hashCode() const
{
    std::uint32_t sum = 0;
    if (m_settings) {
        for (const auto& [mode, s] : *m_settings)
            sum += static_cast<std::uint32_t>(modeHash(static_cast<int>(mode)) ^ s.hashCode());
    }
    return static_cast<std::int32_t>(31U + sum);
}

QString QorCustomizationProfile::toString() const
{
    if (m_name.isEmpty())
        return QString(QLatin1String(""));
    return Utilities::getLocalizedString(m_name.toLower(), m_name);
}

} // namespace gantrel::core::helpers::riding_behaviour
