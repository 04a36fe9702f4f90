#pragma once
// Reads the support profile element of the Quorra configuration file.

#include "core/helpers/riding_behaviour/quorra/QorCustomizationProfile.h"

#include <QDomElement>

#include <optional>

namespace gantrel::core::helpers::riding_behaviour {

class QorCustomizerXMLDataFile
{
public:
    // The profile of a "Profile" element (its "name" attribute, empty when absent, and its
    // "Mode" descendants); none when an attribute is missing or not an integer, a level is not
    // 1..3 or a mode is missing.
    static std::optional<QorCustomizationProfile> importProfile(const QDomElement& element);
};

} // namespace gantrel::core::helpers::riding_behaviour
