/*
 * Validates the configuration page's text fields and answers questions about their contents.
 * initValidators() attaches validators to the page's fields, and afterwards check() has the page
 * run them for a single named field; validate() builds on check() for the fields a role must have
 * right and collects a line for each failure. Some rules call check() on neighbouring fields, so
 * judging one field can mark others. Fields are looked up by name and read at the moment of the
 * call, with no copy kept here. controlCheck() stands apart and works from its arguments.
 */
#include "basic/controllers/quorra/QorConfigurationForm.h"

#include "basic/controllers/quorra/QorConfigurationRules.h"
#include "basic/controllers/quorra/QorFieldRuleValidator.h"
#include "core/controllers/BaseController.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/validators/ASCIISerialNumberValidator.h"
#include "core/helpers/validators/CustomLongValidator.h"
#include "core/helpers/quorra/validators/QorTPVersionValidator.h"
#include "core/helpers/validators/Unint8Validator.h"
#include "core/settings/Settings.h"
#include "quorra/display/parameters/DisplayParameters.h"

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

namespace gantrel::basic::controllers {

using core::auth::AuthRoles;
using core::helpers::validators::ASCIISerialNumberValidator;
using core::helpers::validators::CustomLongValidator;
using core::helpers::validators::QorTPVersionValidator;
using core::helpers::validators::Unint8Validator;
using quorra::display::Display;
using quorra::motor::GearHubType;
using Rules = QorConfigurationRules;

namespace {

struct Line
{
    const char* field;
    const char* text;
};

// The gear fields with their lines; the two hub-ratio lines differ by role group.
constexpr Line kGearLinesA[] = {{"txtFldChainring1", "Wrong First Chainring field\n"},
                                {"txtFldChainring2", "Wrong Second Chainring field\n"},
                                {"txtFldCassette1", "Wrong First Cassette field\n"},
                                {"txtFldCassette2", "Wrong Second Cassette field\n"},
                                {"txtFldHubGearRatio1", "Wrong Min Hub Gear Ratio field\n"},
                                {"txtFldHubGearRatio2", "Wrong Max Hub Gear Ratio field\n"}};
constexpr Line kGearLinesB[] = {{"txtFldChainring1", "Wrong First Chainring field\n"},
                                {"txtFldChainring2", "Wrong Second Chainring field\n"},
                                {"txtFldCassette1", "Wrong First Cassette field\n"},
                                {"txtFldCassette2", "Wrong Second Cassette field\n"},
                                {"txtFldHubGearRatio1", "Wrong Min HubGearRatio field\n"},
                                {"txtFldHubGearRatio2", "Wrong Max HubGearRatio field\n"}};

} // namespace

QorConfigurationForm::QorConfigurationForm(core::controllers::BaseController& page) : m_page(page) {}

// Searches the page's present view each time, so a null result covers both a missing view and a
// view without that field.
QLineEdit* QorConfigurationForm::field(const char* name) const
{
    QWidget* root = m_page.viewRoot();
    return root ? root->findChild<QLineEdit*>(QLatin1String(name)) : nullptr;
}

QString QorConfigurationForm::text(const char* name) const
{
    const QLineEdit* f = field(name);
    return f ? f->text() : QString();
}

// A missing combo box or an empty selection reads as NONE; otherwise the type is the number stored
// with the selected item.
GearHubType QorConfigurationForm::hubType() const
{
    QWidget* root = m_page.viewRoot();
    auto* combo = root ? root->findChild<QComboBox*>(QStringLiteral("hubGearTypeComboBox")) : nullptr;
    if (!combo || combo->currentIndex() < 0)
        return GearHubType::NONE;
    return static_cast<GearHubType>(combo->currentData().toInt());
}

// Without settings the answer is metric.
bool QorConfigurationForm::imperial() const
{
    const auto settings = m_page.getSettings();
    return settings && settings->getDistanceSystem() == core::settings::Settings::UNIT_SYSTEM::IMPERIAL;
}

// A field that the view does not have counts as valid, so rules and role lists may name it without
// failing. The validators are reached through the page, which makes this the entry for rechecking
// one field.
bool QorConfigurationForm::check(const char* fieldName) const
{
    QLineEdit* f = field(fieldName);
    return !f || m_page.validateTextFields({f});
}

// Needs the built view: a field not found at this moment gets no validator. Limits and units in
// the message texts are fixed here, while the rule lambdas read the field texts again on each
// check. A second call would add the recheck connections once more.
void QorConfigurationForm::initValidators()
{
    // Takes over the validator: it either goes to the page with its field or is deleted at once,
    // since it would otherwise stay a child of the page without use.
    auto attach = [this](const char* name, core::helpers::validators::ValidatorBase* validator) {
        if (QLineEdit* f = field(name))
            m_page.addValidator(f, validator);
        else
            delete validator;
    };
    // Owned by the page, so no rule outlives the page whose fields it reads.
    QObject* owner = &m_page;
    // The rules passed in capture this form, so it has to live as long as the page can run its
    // validators.
    auto rule = [owner](std::function<bool()> fn) { return new QorFieldRuleValidator(std::move(fn), owner); };
    // Each validator tells its rule in the page's language; the marked field shows it.
    const auto bundle = m_page.getBundle();
    auto told = [&bundle](core::helpers::validators::ValidatorBase* validator, const char* key, const char* english,
                          const QStringList& values = {}) {
        QString message = core::helpers::Utilities::getLocalizedString(bundle, QLatin1String(key),
                                                                       QLatin1String(english));
        // Each arg() call fills the lowest numbered marker still left, so the values must be
        // listed in marker order: 0 and 65535 turn "from %1 to %2" into "from 0 to 65535".
        for (const QString& value : values)
            message = message.arg(value);
        validator->setMessage(message);
        return validator;
    };
    auto wholeNumber = [&](long long min, long long max) {
        return told(new CustomLongValidator(min, max, owner), "validator.rule.whole_number",
                    "Enter a whole number from %1 to %2.", {QString::number(min), QString::number(max)});
    };
    const QString speedUnit = imperial() ? QStringLiteral("miles/h") : QStringLiteral("km/h");

    attach("txtFld_extra_bike_name",
           told(new ASCIISerialNumberValidator(30, owner), "validator.rule.plain_text",
                "Enter 1 to %1 characters of plain text (letters, digits and punctuation without accents).", {"30"}));
    attach("txtFld_extra_production_facility", told(new Unint8Validator(owner), "validator.rule.whole_number",
                                                    "Enter a whole number from %1 to %2.", {"0", "255"}));
    attach("txtFld_extra_iot_min_version", told(new QorTPVersionValidator(owner), "validator.rule.version",
                                                "Enter three whole numbers separated by dots, for example 2.6.1."));
    attach("txtFldWheelCircumferenceOEM", wholeNumber(0, 65535));
    attach("txtFldMaxMotorRPMNoSS", wholeNumber(0, 65535));
    attach("txtFldBleBondigKey", wholeNumber(0, 999999999));
    if (m_page.role() == AuthRoles::VELKO_SUPERUSER) {
        // For the superuser the limit is in km/h, so the typed number is converted from the user's
        // unit first; without settings it is taken as km/h already. Text that is not a number
        // fails before any conversion. The message names km/h for the same reason, whatever unit
        // the user has chosen.
        attach("txtFldBikeMaxSpeedOEM",
               told(rule([this] {
                        const auto v = Rules::parseDouble(text("txtFldBikeMaxSpeedOEM"));
                        if (!v)
                            return false;
                        const auto settings = m_page.getSettings();
                        const double kmh =
                            settings ? settings->convertFromUser(*v, core::settings::Settings::UNIT::KM_H).toDouble()
                                     : *v;
                        return Rules::oemMaxSpeedWide(kmh);
                    }),
                    "qor_config.rule.max_speed_oem", "Enter a speed from 0 to %1 %2.",
                    {QString::number(Rules::OEM_MAX_SPEED_WIDE_KMH), QStringLiteral("km/h")}));
        attach("txtFldWheelCircumferenceMaxAdjustment", wholeNumber(0, 255));
    } else {
        // The other roles are judged in the user's own unit, with one limit for miles/h and one
        // for km/h. imperial() is asked again on each check, whereas the message keeps the limit
        // and unit found at setup.
        attach("txtFldBikeMaxSpeedOEM",
               told(rule([this] { return Rules::oemMaxSpeed(text("txtFldBikeMaxSpeedOEM"), imperial()); }),
                    "qor_config.rule.max_speed_oem", "Enter a speed from 0 to %1 %2.",
                    {QString::number(imperial() ? Rules::OEM_MAX_SPEED_IMPERIAL : Rules::OEM_MAX_SPEED_METRIC),
                     speedUnit}));
        attach("txtFldWheelCircumferenceMaxAdjustment", wholeNumber(0, 5));
    }
    attach("txtFldWheelCircumference",
           told(rule([this] {
                    const QString user = text("txtFldWheelCircumference");
                    // An empty entry fails before the neighbours are looked at, so they are not
                    // marked on its account.
                    if (user.isEmpty())
                        return false;
                    // Both neighbours are checked (and marked) even when the first fails.
                    const bool oemValid = check("txtFldWheelCircumferenceOEM");
                    const bool adjustmentValid = check("txtFldWheelCircumferenceMaxAdjustment");
                    return Rules::wheelCircumference(user, text("txtFldWheelCircumferenceOEM"),
                                                     text("txtFldWheelCircumferenceMaxAdjustment"), oemValid,
                                                     adjustmentValid);
                }),
                "qor_config.rule.wheel_circumference",
                "Enter a circumference that differs from the OEM circumference by at most the max adjustment (in %), "
                "with both of those fields valid."));
    attach("txtFldBikeMaxSpeed",
           told(rule([this] {
                    const QString own = text("txtFldBikeMaxSpeed");
                    if (own.isEmpty())
                        return false;
                    return Rules::bikeMaxSpeed(own, text("txtFldBikeMaxSpeedOEM"), check("txtFldBikeMaxSpeedOEM"));
                }),
                "qor_config.rule.max_speed", "Enter a speed no higher than the OEM max speed, with that field valid."));
    // A dependent rule does not notice a change in its neighbour by itself; each link reruns the
    // target's check when the source text changes. The links run one way, from the OEM fields and
    // the adjustment to the user values. The page is the context object, so they end with it.
    auto recheck = [this, owner](const char* source, const char* target) {
        if (QLineEdit* s = field(source))
            QObject::connect(s, &QLineEdit::textChanged, owner, [this, target] { check(target); });
    };
    recheck("txtFldWheelCircumferenceOEM", "txtFldWheelCircumference");
    recheck("txtFldWheelCircumferenceMaxAdjustment", "txtFldWheelCircumference");
    recheck("txtFldBikeMaxSpeedOEM", "txtFldBikeMaxSpeed");

    // Each pair rule judges both fields; one validator per field keeps each field's own mark.
    for (const char* name : {"txtFldChainring1", "txtFldChainring2"})
        attach(name, told(rule([this] { return Rules::chainrings(text("txtFldChainring1"), text("txtFldChainring2")); }),
                          "qor_config.rule.chainrings",
                          "Enter one chainring with 30 to 55 teeth, or two different ones with 26 to 55 teeth each."));
    for (const char* name : {"txtFldCassette1", "txtFldCassette2"})
        attach(name, told(rule([this] { return Rules::cassette(text("txtFldCassette1"), text("txtFldCassette2")); }),
                          "qor_config.rule.cassette",
                          "Enter one rear cog with 9 to 53 teeth, or two different ones with 9 to 53 teeth each."));
    // The hub type is read at check time, so a hub chosen after setup counts.
    for (const char* name : {"txtFldHubGearRatio1", "txtFldHubGearRatio2"})
        attach(name, told(rule([this] {
                              return Rules::hubGearRatios(hubType(), text("txtFldHubGearRatio1"),
                                                          text("txtFldHubGearRatio2"));
                          }),
                          "qor_config.rule.hub_ratios", "Enter two different hub gear ratios from 0.27 to 2.9."));
}

// Examines a set of fields that depends on the role and appends one line per failing field to
// `lines`, whose earlier contents stay. The loop does not stop at a failure, so the report is
// complete. An empty set, as for the production roles, gives true.
bool QorConfigurationForm::validate(bool forExport, std::uint64_t motorFirmwareVersion, QString& lines) const
{
    std::vector<Line> examined;
    // Gear fields count once the motor firmware reaches GEAR_SET_VERSION. For OEM, VELKO_SERVICE
    // and VELKO_SUPERUSER an export examines them with older firmware too; DEALER and BASIC ignore
    // forExport, so BASIC with older firmware examines nothing and passes.
    const bool gearsExist = motorFirmwareVersion >= GEAR_SET_VERSION;
    // Appends, so it has to follow the assignment to `examined`, which would wipe gear lines added
    // earlier. The array reference fixes the count at six.
    auto addGear = [&](const Line(&gear)[6], bool examine) {
        if (examine)
            examined.insert(examined.end(), std::begin(gear), std::end(gear));
    };
    switch (m_page.role()) {
    case AuthRoles::OEM:
    case AuthRoles::VELKO_SERVICE:
        examined = {{"txtFldWheelCircumferenceOEM", "Wrong Wheel Circumference OEM field\n"},
                    {"txtFldWheelCircumferenceMaxAdjustment", "Wrong Wheel Circumference Max Adjustment field\n"},
                    {"txtFldMaxMotorRPMNoSS", "Wrong Max Motor RPM (No Speed Sensor field)\n"},
                    {"txtFldBikeMaxSpeedOEM", "Wrong Bike Max Speed OEM field\n"},
                    {"txtFldBikeMaxSpeed", "Wrong Bike Max Speed field\n"}};
        addGear(kGearLinesA, forExport || gearsExist);
        break;
    case AuthRoles::VELKO_SUPERUSER:
        examined = {{"txtFldWheelCircumferenceOEM", "Wrong Wheel Circumference OEM field\n"},
                    {"txtFldWheelCircumferenceMaxAdjustment", "Wrong Wheel Circumference Max Adjustment field\n"},
                    {"txtFldMaxMotorRPMNoSS", "Wrong Max Motor RPM (No Speed Sensor) field\n"},
                    {"txtFldBikeMaxSpeedOEM", "Wrong Bike Max Speed OEM field\n"},
                    {"txtFldBikeMaxSpeed", "Wrong Bike Max Speed field\n"},
                    {"txtFldWheelCircumference", "Wrong Wheel Circumference field\n"}};
        addGear(kGearLinesA, forExport || gearsExist);
        break;
    case AuthRoles::DEALER:
        examined = {{"txtFldBikeMaxSpeed", "Wrong Bike Max Speed field\n"},
                    {"txtFldWheelCircumference", "Wrong Wheel Circumference field\n"}};
        addGear(kGearLinesB, gearsExist);
        break;
    case AuthRoles::BASIC:
        addGear(kGearLinesB, gearsExist);
        break;
    case AuthRoles::OEM_PRODUCTION:
    case AuthRoles::VELKO_PRODUCTION:
        break;
    }
    bool valid = true;
    for (const Line& line : examined)
        if (!check(line.field)) {
            lines += QLatin1String(line.text);
            valid = false;
        }
    return valid;
}

// The tests run from the display type to its hardware and then its firmware. The first that fails
// adds one line and ends the check, so a single reason is reported.
bool QorConfigurationForm::controlCheck(Display::ControlType chosen, std::optional<quorra::ModuleType> displayType,
                                        int displayHardwareVersion, std::uint64_t displayFirmwareVersion, QString& lines)
{
    const bool mode = chosen == Display::ControlType::MODE;
    const bool road = chosen == Display::ControlType::ROAD || chosen == Display::ControlType::ROAD_NEW;
    // An empty displayType compares unequal to HARTH_HUB, so an unknown display passes this test
    // and goes on to the next.
    if (displayType == quorra::ModuleType::HARTH_HUB && (mode || road)) {
        lines += QStringLiteral("Harth hub is not compatible with ")
                 + (mode ? QStringLiteral("pivra") : QStringLiteral("stavel")) + QStringLiteral(" control \n");
        return false;
    }
    // The hardware and firmware limits concern MODE alone; a road type on another display is
    // accepted here.
    if (!mode)
        return true;
    // Hardware goes first, because a firmware update would not help a hub that is too old.
    if (displayHardwareVersion < PIVRA_MIN_HARDWARE_VERSION) {
        lines += QStringLiteral("The Glimra Hub is not compatible with the Pivra Control. Please change the Glimra Hub to "
                                "a newer model to use the Pivra Control.\n");
        return false;
    }
    if (!quorra::display::parameters::DisplayParameters::supportsPivraControlAndLayout(
            static_cast<std::int64_t>(displayFirmwareVersion))) {
        lines += QStringLiteral("You need to update the firmware of the system for the Pivra Control to work.\n");
        return false;
    }
    return true;
}

// Hands over the raw texts and leaves the parsing to the rules; a missing field arrives as an
// empty text. check() is not run here, so callers have to look at the optional itself and not
// assume a value.
std::optional<core::helpers::QorGearRatio> QorConfigurationForm::gearRatios() const
{
    return Rules::gearRatios(text("txtFldChainring1"), text("txtFldChainring2"), text("txtFldCassette1"),
                             text("txtFldCassette2"), text("txtFldHubGearRatio1"), text("txtFldHubGearRatio2"),
                             hubType());
}

} // namespace gantrel::basic::controllers
