#pragma once
// A current-generation (Quorra) support profile: a name and the settings of the three assist
// modes, with the maker's presets and the reader of the profiles stored for the user.

#include "core/auth/AuthRoles.h"
#include "core/helpers/Preferences.h"
#include "core/helpers/riding_behaviour/quorra/QorSupportSetting.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace gantrel::core::helpers::riding_behaviour {

class QorCustomizationProfile
{
public:
    using MODE = QorSupportSetting::MODE;
    using Settings = std::map<MODE, QorSupportSetting>;

    struct Defs
    {
        static inline const QString NODE_PATH = QStringLiteral("VELKO/QORPROFILES");
        // The node of the stored profiles, opened on first use and kept for the run.
        static Preferences& node();
    };

    // Adopts name and settings; no id.
    QorCustomizationProfile(QString name, std::optional<Settings> settings);
    // A new random id, the same name and new settings built through the clamping constructor.
    QorCustomizationProfile(const QorCustomizationProfile& other);
    QorCustomizationProfile(QorCustomizationProfile&&) noexcept = default;
    QorCustomizationProfile& operator=(const QorCustomizationProfile&) = delete;
    QorCustomizationProfile& operator=(QorCustomizationProfile&&) noexcept = default;

    // Preset "Factory Default"; only ever copied.
    static const QorCustomizationProfile& FACTORY_DEFAULT();
    // The maker's presets in table order; "Shop Demo" last for every role other than BASIC.
    static std::vector<QorCustomizationProfile> getDefaultProfiles(auth::AuthRoles role);
    // Every readable profile of the node, in the store's key order.
    static std::vector<QorCustomizationProfile> loadSavedProfiles();
    // One stored entry; none when it cannot be read.
    static std::optional<QorCustomizationProfile> deSerialize(const QString& key, const QString& value);

    const std::optional<QUuid>& getId() const { return m_id; }
    const QString& getName() const { return m_name; }
    // The page edits the values in place.
    std::optional<Settings>& getSettings() { return m_settings; }
    const std::optional<Settings>& getSettings() const { return m_settings; }

    bool hasValidSettings() const;
    // Same id (both absent or equal) and equal settings; the name takes no part.
    bool equals(const QorCustomizationProfile& other) const;
    bool operator==(const QorCustomizationProfile& other) const { return equals(other); }
    // Depends on the settings only.
    std::int32_t hashCode() const;
    // The bundle text of the lower-cased name, else the name; empty without a name.
    QString toString() const;

private:
    std::optional<QUuid> m_id;
    QString m_name;
    std::optional<Settings> m_settings;
};

} // namespace gantrel::core::helpers::riding_behaviour
