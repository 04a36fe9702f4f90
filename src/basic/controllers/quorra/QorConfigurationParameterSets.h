#pragma once
// The configuration page's write sets and change tables, built from plain values the page
// captured on the UI thread (never from widgets): which typed parameters the motor and display
// sets hold for a role and a firmware, how each field's text becomes a value, which values
// changed between the reads around a write, and the values handed to the configuration file.
#include "core/auth/AuthRoles.h"
#include "core/data/quorra/QuorraXMLDataFile.h"
#include "core/helpers/quorra/QorGearRatio.h"
#include "core/helpers/riding_behaviour/quorra/QorCustomizationProfile.h"
#include "core/process/quorra/data/QorEventReport.h"
#include "core/settings/Settings.h"
#include "quorra/display/Display.h"
#include "quorra/parameters/Parameters.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace gantrel::basic::controllers {

class QorConfigurationParameterSets
{
public:
    QorConfigurationParameterSets() = delete;

    // A text field that does not hold the number its parameter needs.
    struct FieldError : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    // The page's fields and working values at one moment.
    struct Inputs
    {
        core::auth::AuthRoles role = core::auth::AuthRoles::BASIC;
        std::shared_ptr<const core::settings::Settings> settings; // unit system of the speeds
        QString wheelCircumference, wheelCircumferenceOEM, wheelCircumferenceMaxAdjustment, maxMotorRPMNoSS;
        QString bikeMaxSpeed, bikeMaxSpeedOEM; // in the user's unit
        QString bleBondingKey;
        bool bleBondingKeyValid = false; // the field passes its validators
        bool digitalLock = false, iot = false, lightInstalled = false, batteryInstalled = false;
        bool gearSensor = false, lightsOn = false, overrun = false;
        std::optional<core::helpers::riding_behaviour::QorCustomizationProfile::Settings> support;
        std::optional<core::helpers::QorGearRatio> gearRatio;                   // none: the gear fields make no set
        std::optional<quorra::display::Display::ControlType> controlType;       // none: RING
        std::optional<quorra::display::Display::ControlMapping> controlMapping; // none: URBAN
    };

    static constexpr std::uint64_t GEAR_SET_VERSION = 0x010780FF;
    static constexpr std::uint64_t LIGHT_DEFAULT_VERSION = 0x0200807E;
    static constexpr std::uint64_t GEAR_SENSOR_VERSION = 0x02000100;
    static constexpr std::uint64_t KICK_OVERRUN_VERSION = 0x02058001;
    static constexpr std::uint64_t DISPLAY_MAPPING_VERSION = 0x02000100;

    // The role's motor write set; the gated parameters follow the motor's version unless
    // allParameters (the file export) asks for all of them. A new random profile id each time.
    // Throws FieldError for a field that does not parse, and the parameter errors for a value
    // the device cannot hold.
    static quorra::parameters::Parameters motorWriteSet(const Inputs& in, std::uint64_t motorVersion, bool allParameters);
    // The role's display write set.
    static quorra::parameters::Parameters displayWriteSet(const Inputs& in, std::uint64_t displayVersion,
                                                          bool allParameters);

    // Fills the table with (name, 0) = before and (name, 1) = after for every readable and
    // writable parameter of the after set that both reads answered with different values.
    // The row key is the catalogue's name of the parameter; one without a name is skipped.
    using NameOf = std::function<QString(const quorra::parameters::Parameter*)>;
    static void fillChanges(core::data::QorEventReport::ChangeTable& table, const NameOf& nameOf,
                            const quorra::parameters::Parameters& before, const quorra::parameters::Parameters& after);
    // The name lookups of the motor's and the display's catalogues.
    static QString motorName(const quorra::parameters::Parameter* p);
    static QString displayName(const quorra::parameters::Parameter* p);

    // A parameter value in its report form: numbers, flags and texts as such, a UUID as its
    // text, an enumeration constant by its name.
    static core::data::JsonValue reportValue(const quorra::parameters::Value& value);

    // The write set's values keyed by parameter name, as the configuration file takes them.
    static core::data::QuorraXMLDataFile::WriterValues fileValues(const quorra::parameters::Parameters& set);

    static QString controlTypeName(quorra::display::Display::ControlType type);
    static QString controlMappingName(quorra::display::Display::ControlMapping mapping);
};

} // namespace gantrel::basic::controllers
