#pragma once
// The Quorra configuration page's support modes: sliders over the working profile, presets, stored profiles.
namespace gantrel::core::helpers::riding_behaviour {
class QorCustomizationProfile;
}

namespace gantrel::basic::controllers {

class QorConfigurationDataController;

// Works on the page's view and working profile (UI thread); the page forwards its calls here.
class QorConfigurationSupportModes
{
public:
    using Profile = core::helpers::riding_behaviour::QorCustomizationProfile;

    // Sets the sliders' ranges and reactions, the row help icons and both profile lists.
    static void prepareRidingBehaviorView(QorConfigurationDataController& page);
    // Copies the chosen profile into the working profile when its values differ.
    static void profileChosen(QorConfigurationDataController& page, const Profile* chosen);
    static void setSupportValuesUnknown(QorConfigurationDataController& page, bool unknown, bool noMotor);
    static void showFactoryDefaultWithoutMotor(QorConfigurationDataController& page);
    // A slider's value went into its label and, when the user moved it, into the working profile.
    static void sliderChanged(QorConfigurationDataController& page, int index, int value);
    static void setMotorPowerSliders(QorConfigurationDataController& page);
    static void manipulationConsequences(QorConfigurationDataController& page);
    static void sliderMoved(QorConfigurationDataController& page, int index, double value);
    static void reloadStoredProfiles(QorConfigurationDataController& page);
};

} // namespace gantrel::basic::controllers
