#pragma once
// The profile exchange file of the first-generation customizer: writes support profiles to an
// XML file and reads them back.

#include "core/auth/AuthRoles.h"
#include "core/helpers/riding_behaviour/brenna/CustomizationProfile.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <optional>
#include <vector>

namespace gantrel::core::helpers::riding_behaviour {

class CustomizerXMLDataFile
{
public:
    // Writes the profiles to file, with ".xml" appended unless its absolute path ends with
    // ".xml". Nothing is written before the whole document is built; the file is replaced only
    // once written in full. Throws ProfileError (a profile lacks a mode) or XmlFileError.
    static void exportProfileList(const std::vector<CustomizationProfile>& profiles, const QString& file);
    // Appends one "Profile" with its three "Mode" elements to parent; throws ProfileError when
    // the profile lacks the setting of a mode.
    static void exportProfile(const CustomizationProfile& profile, QDomDocument& document, QDomElement& parent);
    // The file's readable profiles; never fails. The role (the current one unless given)
    // decides whether "reactivity" is read.
    static std::vector<CustomizationProfile> importProfileList(const QString& file);
    static std::vector<CustomizationProfile> importProfileList(const QString& file, auth::AuthRoles role);
    // One "Profile" element; none when it is not usable.
    static std::optional<CustomizationProfile> importProfile(const QDomElement& element, bool withReactivity);

    // The file an export writes to.
    static QString targetPath(const QString& file);
};

} // namespace gantrel::core::helpers::riding_behaviour
