#include "basic/controllers/quorra/QorConfigurationImport.h"

#include "basic/controllers/quorra/QorConfigurationFieldReactions.h"
#include "quorra/display/Display.h"
#include "quorra/motor/GearHubType.h"
#include "utility/OutputConsole.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QWidget>

#include <exception>
#include <stdexcept>

namespace gantrel::basic::controllers {

using Value = core::data::QuorraXMLDataFile::Value;
using quorra::display::Display;
using quorra::motor::GearHubType;

namespace {

enum class Kind { Integer, Real, Boolean, Text, Profile };

struct KeyKind
{
    const char* key;
    Kind kind;
};

constexpr KeyKind kConfigurationKinds[] = {
    {"wheel_circumference", Kind::Integer},
    {"wheel_circumference_max_adjustment", Kind::Integer},
    {"max_motor_rpm_no_ss", Kind::Integer},
    {"small_chainring", Kind::Integer},
    {"big_chainring", Kind::Integer},
    {"small_cassette", Kind::Integer},
    {"big_cassette", Kind::Integer},
    {"oem_max_bike_speed", Kind::Real},
    {"user_max_bike_speed", Kind::Real},
    {"small_hub_gear_ratio", Kind::Real},
    {"big_hub_gear_ratio", Kind::Real},
    {"min_gear_ratio", Kind::Real},
    {"max_gear_ratio", Kind::Real},
    {"version", Kind::Real},
    {"software_lock_enabled", Kind::Boolean},
    {"iot_installed", Kind::Boolean},
    {"gear_sensor_installed", Kind::Boolean},
    {"lights_installed", Kind::Boolean},
    {"light_on_by_default", Kind::Boolean},
    {"enable_overrun", Kind::Boolean},
    {"battery_installed", Kind::Boolean},
    {"hub_gear_type", Kind::Text},
    {"control_type", Kind::Text},
    {"control_layout", Kind::Text},
    {"Profile", Kind::Profile},
};

constexpr KeyKind kExtraKinds[] = {
    {"force_update_source", Kind::Text},
    {"bike_name", Kind::Text},
    {"iot_min_version", Kind::Text},
    {"oem_field_name_1", Kind::Text},
    {"oem_field_value_1", Kind::Text},
    {"oem_field_name_2", Kind::Text},
    {"oem_field_value_2", Kind::Text},
    {"bike_name_fixed", Kind::Boolean},
    {"bike_assembly_facility_required", Kind::Boolean},
    {"bike_assembly_facility_fixed", Kind::Boolean},
    {"key_serial_number", Kind::Boolean},
    {"oem_field_fixed_1", Kind::Boolean},
    {"oem_field_fixed_2", Kind::Boolean},
    {"bike_assembly_facility", Kind::Integer},
};

bool hasKind(const Value& v, Kind kind)
{
    switch (kind) {
    case Kind::Integer:
        return std::holds_alternative<std::int64_t>(v);
    case Kind::Real:
        return std::holds_alternative<double>(v);
    case Kind::Boolean:
        return std::holds_alternative<bool>(v);
    case Kind::Text:
        return std::holds_alternative<QString>(v);
    case Kind::Profile: {
        const auto* p = std::get_if<core::data::QuorraXMLDataFile::Profile>(&v);
        return p && *p;
    }
    }
    return false;
}

template <class Table>
std::optional<QString> checkTable(const QorConfigurationImport::Values& values, const Table& kinds)
{
    for (const KeyKind& k : kinds) {
        const Value* v = values.find(QLatin1String(k.key));
        if (v && !std::holds_alternative<std::monostate>(*v) && !hasKind(*v, k.kind))
            return QStringLiteral("Unexpected value for ") + QLatin1String(k.key);
    }
    return std::nullopt;
}

// The value under the key when present (absent and empty entries give none).
template <class T>
std::optional<T> get(const QorConfigurationImport::Values& values, const char* key)
{
    if (const Value* v = values.find(QLatin1String(key)))
        if (const T* t = std::get_if<T>(v))
            return *t;
    return std::nullopt;
}

void printError(const QString& text)
{
    if (auto console = utility::OutputConsole::instance())
        console->printError(text);
}

} // namespace

QorConfigurationImport::QorConfigurationImport(QWidget* root, std::shared_ptr<core::settings::Settings> settings,
                                               Hooks hooks)
    : m_root(root), m_settings(std::move(settings)), m_hooks(std::move(hooks))
{
}

template <class T>
T* QorConfigurationImport::find(const char* name) const
{
    return m_root ? m_root->findChild<T*>(QLatin1String(name)) : nullptr;
}

void QorConfigurationImport::setText(const char* name, const QString& text) const
{
    if (auto* f = find<QLineEdit>(name))
        f->setText(text);
}

void QorConfigurationImport::setChecked(const char* name, bool on) const
{
    if (auto* c = find<QCheckBox>(name))
        c->setChecked(on);
}

QString QorConfigurationImport::speedText(double kmh) const
{
    const QVariant user = m_settings ? m_settings->convertToUser(QVariant(kmh), core::settings::Settings::UNIT::KM_H)
                                     : QVariant(kmh);
    return core::settings::Settings::numberText(QVariant(user.toDouble()));
}

std::optional<QString> QorConfigurationImport::check(const Values& configuration, const Values& extra)
{
    if (configuration.empty())
        return QStringLiteral("File has wrong format");
    if (auto reason = checkTable(configuration, kConfigurationKinds))
        return reason;
    return checkTable(extra, kExtraKinds);
}

bool QorConfigurationImport::importFile(const QString& path)
{
    try {
        const QFileInfo info(path);
        if (!info.exists() || !info.isFile() || !info.isReadable())
            throw std::runtime_error("File is not reachable");
        const core::data::QuorraXMLDataFile file(path);
        if (auto reason = check(file.getConfigurationValues(), file.getExtraValues()))
            throw std::runtime_error(reason->toStdString());
        applyConfiguration(file.getConfigurationValues());
        applyExtra(file.getExtraValues());
        return true;
    } catch (const std::exception& e) {
        printError(QString::fromUtf8(e.what()));
    } catch (...) {
        printError(QStringLiteral("null"));
    }
    utility::OutputConsole::toStandardError(FAILURE_LINE);
    printError(FAILURE_LINE);
    return false;
}

void QorConfigurationImport::applyConfiguration(const Values& values)
{
    // A file without a profile keeps the working profile: the write and the read need one.
    const auto profile = get<core::data::QuorraXMLDataFile::Profile>(values, "Profile");
    if (profile && *profile && m_hooks.adoptProfile)
        m_hooks.adoptProfile(**profile);

    if (auto v = get<std::int64_t>(values, "wheel_circumference")) {
        setText("txtFldWheelCircumferenceOEM", QString::number(*v));
        setText("txtFldWheelCircumference", QString::number(*v));
    }
    if (auto v = get<std::int64_t>(values, "wheel_circumference_max_adjustment"))
        setText("txtFldWheelCircumferenceMaxAdjustment", QString::number(*v));
    if (auto v = get<double>(values, "oem_max_bike_speed"))
        setText("txtFldBikeMaxSpeedOEM", speedText(*v));
    if (auto v = get<double>(values, "user_max_bike_speed"))
        setText("txtFldBikeMaxSpeed", speedText(*v));
    for (auto [key, name] :
         {std::pair{"software_lock_enabled", "chkbxDigitalLockEnabled"}, std::pair{"iot_installed", "chkbxIoTEnabled"},
          std::pair{"gear_sensor_installed", "chkbxGearSensorEnabled"},
          std::pair{"lights_installed", "chkbxLightInstalled"},
          std::pair{"battery_installed", "chkbxBatteryModeEnabled"}, std::pair{"light_on_by_default", "chkbxLightsOn"}})
        if (auto v = get<bool>(values, key))
            setChecked(name, *v);
    if (auto v = get<bool>(values, "enable_overrun")) {
        if (m_hooks.setOverrun)
            m_hooks.setOverrun(*v);
    }
    if (auto v = get<std::int64_t>(values, "max_motor_rpm_no_ss"))
        setText("txtFldMaxMotorRPMNoSS", QString::number(*v));
    if (profile && *profile && m_hooks.showProfile)
        m_hooks.showProfile();

    if (auto* hub = find<QComboBox>("hubGearTypeComboBox")) {
        const auto text = get<QString>(values, "hub_gear_type");
        if (!text) {
            hub->setCurrentIndex(hub->findData(static_cast<int>(GearHubType::NONE)));
        } else {
            // An unknown hub text selects the list's first entry.
            const GearHubType type = quorra::motor::GearHubTypes::valueOfName(*text);
            const int index = hub->findData(static_cast<int>(type));
            hub->setCurrentIndex(index < 0 ? 0 : index);
        }
    }
    for (auto [key, name] :
         {std::pair{"small_chainring", "txtFldChainring2"}, std::pair{"big_chainring", "txtFldChainring1"},
          std::pair{"small_cassette", "txtFldCassette2"}, std::pair{"big_cassette", "txtFldCassette1"}}) {
        const auto v = get<std::int64_t>(values, key);
        setText(name, v && *v != 0 ? QString::number(*v) : QString());
    }
    for (auto [key, name] : {std::pair{"small_hub_gear_ratio", "txtFldHubGearRatio2"},
                             std::pair{"big_hub_gear_ratio", "txtFldHubGearRatio1"}}) {
        const auto v = get<double>(values, key);
        setText(name, v && *v != 0.0 ? QorConfigurationFieldReactions::ratioText(*v) : QString());
    }

    const auto controlText = get<QString>(values, "control_type");
    Display::ControlType type = controlText ? Display::ControlTypes::of(*controlText) : Display::ControlType::NA;
    if (type == Display::ControlType::NA)
        return;
    // The list offers the digital ring as the ring, as the read shows it.
    const Display::ControlType shown = type == Display::ControlType::RING_DIGITAL ? Display::ControlType::RING : type;
    if (auto* combo = find<QComboBox>("remoteControlTypeComboBox"))
        if (const int index = combo->findData(static_cast<int>(shown)); index >= 0)
            combo->setCurrentIndex(index);
    if (type != Display::ControlType::RING && type != Display::ControlType::RING_DIGITAL
        && type != Display::ControlType::MODE)
        return;
    const auto layoutText = get<QString>(values, "control_layout");
    const Display::ControlMapping mapping = layoutText ? Display::ControlMappings::of(*layoutText)
                                                       : Display::ControlMapping::NA;
    if (mapping == Display::ControlMapping::NA)
        return;
    if (auto* combo = find<QComboBox>("remoteControlLayoutComboBox"))
        if (const int index = combo->findData(static_cast<int>(mapping)); index >= 0)
            combo->setCurrentIndex(index);
}

void QorConfigurationImport::applyExtra(const Values& values)
{
    if (auto* source = find<QComboBox>("updateSourceComboBox")) {
        source->setCurrentIndex(0);
        if (auto v = get<QString>(values, "force_update_source"))
            source->setCurrentIndex(*v == QLatin1String("online") ? 1 : 2);
    }
    setText("txtFld_extra_bike_name", get<QString>(values, "bike_name").value_or(QString()));
    setChecked("chkbxBikeNameSetFix", get<bool>(values, "bike_name_fixed").value_or(false));
    const auto facility = get<std::int64_t>(values, "bike_assembly_facility");
    setChecked("chkbxFacilityEnabled", facility.has_value());
    setText("txtFld_extra_production_facility", facility ? QString::number(*facility) : QString());
    setChecked("chkbxFacilitySetFix", get<bool>(values, "bike_assembly_facility_fixed").value_or(false));
    setChecked("chkbxKeySNEnabled", get<bool>(values, "key_serial_number").value_or(false));
    const auto iot = get<QString>(values, "iot_min_version");
    setText("txtFld_extra_iot_min_version", iot.value_or(QString()));
    setChecked("chkbxIotMinVersionEnabled", iot.has_value());
    struct Field
    {
        const char *nameKey, *valueKey, *fixedKey, *toggle, *nameField, *valueField, *fixedBox;
    };
    for (const Field& f : {Field{"oem_field_name_1", "oem_field_value_1", "oem_field_fixed_1", "chkbxExtraField1Enabled",
                                 "txtFld_extra_config_2", "txtFld_extra_config_2v", "chkbxExtraField1SetFix"},
                           Field{"oem_field_name_2", "oem_field_value_2", "oem_field_fixed_2", "chkbxExtraField2Enabled",
                                 "txtFld_extra_config_3", "txtFld_extra_config_3v", "chkbxExtraField2SetFix"}}) {
        const auto name = get<QString>(values, f.nameKey);
        setText(f.nameField, name.value_or(QString()));
        setChecked(f.toggle, name.has_value());
        setText(f.valueField, get<QString>(values, f.valueKey).value_or(QString()));
        setChecked(f.fixedBox, get<bool>(values, f.fixedKey).value_or(false));
    }
}

} // namespace gantrel::basic::controllers
