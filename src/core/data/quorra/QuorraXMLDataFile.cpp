#include "core/data/quorra/QuorraXMLDataFile.h"

#include "core/data/quorra/NumberFormatError.h"
#include "core/helpers/riding_behaviour/quorra/QorCustomizerXMLDataFile.h"
#include "core/helpers/riding_behaviour/StoredProfileText.h"
#include "core/helpers/riding_behaviour/XmlDocumentReader.h"
#include "core/helpers/riding_behaviour/XmlDocumentWriter.h"
#include "quorra/display/Display.h"
#include "quorra/motor/GearHubType.h"
#include "utility/OutputConsole.h"
#include "utility/TextForms.h"

#include <QDomDocument>
#include <QFileInfo>
#include <QRegularExpression>

#include <array>
#include <exception>
#include <stdexcept>

namespace gantrel::core::data {

namespace {

using helpers::riding_behaviour::QorCustomizerXMLDataFile;
using helpers::riding_behaviour::StoredProfileText;
using helpers::riding_behaviour::XmlDocumentReader;
using helpers::riding_behaviour::XmlDocumentWriter;
using ControlType = quorra::display::Display::ControlType;

enum class Kind { Integer, Real, Boolean, Text };

struct ConfigRow
{
    const char* element;
    const char* parameter; // motor parameter of rows 1..21
    Kind kind;             // how the import reads it
};

// The motor rows in the file's write order; "control_type" and "control_layout" follow.
constexpr std::array<ConfigRow, 21> kMotorRows{{
    {"wheel_circumference", "WheelCircumferenceOEM", Kind::Integer},
    {"wheel_circumference_max_adjustment", "WheelCircumferenceMaxAdj", Kind::Integer},
    {"oem_max_bike_speed", "BikeMaxSpeedOEM", Kind::Real},
    {"user_max_bike_speed", "BikeMaxSpeed", Kind::Real},
    {"software_lock_enabled", "EnDigLock", Kind::Boolean},
    {"iot_installed", "EnIOT", Kind::Boolean},
    {"gear_sensor_installed", "EnGearSensor", Kind::Boolean},
    {"lights_installed", "LightInstalled", Kind::Boolean},
    {"battery_installed", "BatteryInstalled", Kind::Boolean},
    {"light_on_by_default", "LightDefaultOn", Kind::Boolean},
    {"enable_overrun", "EnableOverrun", Kind::Boolean},
    {"max_motor_rpm_no_ss", "MaxMotorRPMNoSpeedSensor", Kind::Integer},
    {"small_chainring", "ChainringMinGear", Kind::Integer},
    {"big_chainring", "ChainringMaxGear", Kind::Integer},
    {"small_cassette", "CassetteMinGear", Kind::Integer},
    {"big_cassette", "CassetteMaxGear", Kind::Integer},
    {"hub_gear_type", "HubType", Kind::Text},
    {"small_hub_gear_ratio", "HubMinGearRatio", Kind::Real},
    {"big_hub_gear_ratio", "HubMaxGearRatio", Kind::Real},
    {"min_gear_ratio", "BikeMinGearRatio", Kind::Real},
    {"max_gear_ratio", "BikeMaxGearRatio", Kind::Real},
}};

// The import reads "battery_installed" after "enable_overrun" and "hub_gear_type" after
// "max_gear_ratio" (indexes into kMotorRows), then the two control rows.
constexpr std::array<int, 21> kImportOrder{0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 8, 11, 12, 13, 14, 15, 17, 18, 19, 20, 16};

// Per level: max power, support factor and ramp-up parameters.
constexpr const char* kProfileParameters[3][3] = {
    {"MaxWattMode1", "SupportRelationWattsMode1", "ReactivityStartupMode1"},
    {"MaxWattMode2", "SupportRelationWattsMode2", "ReactivityStartupMode2"},
    {"MaxWattMode3", "SupportRelationWattsMode3", "ReactivityStartupMode3"},
};

QString latin1(const char* text)
{
    return QString::fromLatin1(text);
}

std::shared_ptr<utility::OutputConsole> console()
{
    return utility::OutputConsole::instance();
}

void trace(const QString& text)
{
    if (auto c = console())
        c->debugError(text);
}

struct ConfigurationError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] void profileIsNull()
{
    if (auto c = console())
        c->debugMessage(QStringLiteral("profile is null"));
    throw ConfigurationError("Support profile is invalid");
}

std::optional<std::int64_t> integerOf(const quorra::parameters::Value& v)
{
    if (const auto* p = std::get_if<std::int16_t>(&v))
        return *p;
    if (const auto* p = std::get_if<std::int32_t>(&v))
        return *p;
    if (const auto* p = std::get_if<std::int64_t>(&v))
        return *p;
    return std::nullopt;
}

// A writer value as the file stores it: integers and reals as they are, booleans as "YES" or
// "NO", texts unchanged, a gear hub as its display text.
QuorraXMLDataFile::Value stagedValue(const quorra::parameters::Value& v, const QString& parameter)
{
    if (const auto n = integerOf(v))
        return *n;
    if (const auto* p = std::get_if<float>(&v))
        return static_cast<double>(*p);
    if (const auto* p = std::get_if<double>(&v))
        return *p;
    if (const auto* p = std::get_if<bool>(&v))
        return *p ? QStringLiteral("YES") : QStringLiteral("NO");
    if (const auto* p = std::get_if<QString>(&v))
        return *p;
    if (const auto* p = std::get_if<quorra::parameters::EnumValue>(&v)) {
        if (const auto hub = p->as<quorra::motor::GearHubType>())
            return quorra::motor::toString(*hub);
    }
    throw ConfigurationError("Unsupported value for " + parameter.toStdString());
}

QString controlTypeName(const quorra::parameters::Value& v)
{
    if (const auto* p = std::get_if<QString>(&v))
        return *p;
    if (const auto* p = std::get_if<quorra::parameters::EnumValue>(&v)) {
        if (const auto type = p->as<ControlType>()) {
            switch (*type) {
            case ControlType::ROAD:
                return QStringLiteral("ROAD");
            case ControlType::ROAD_NEW:
                return QStringLiteral("ROAD_NEW");
            case ControlType::MODE:
                return QStringLiteral("MODE");
            default:
                return QStringLiteral("RING");
            }
        }
    }
    throw ConfigurationError("Unsupported value for ControlType");
}

QString textOf(const QuorraXMLDataFile::Value& v)
{
    if (const auto* p = std::get_if<std::int64_t>(&v))
        return QString::number(*p);
    if (const auto* p = std::get_if<double>(&v))
        return utility::TextForms::doubleText(*p);
    if (const auto* p = std::get_if<bool>(&v))
        return *p ? QStringLiteral("YES") : QStringLiteral("NO");
    if (const auto* p = std::get_if<QString>(&v))
        return *p;
    return QString();
}

std::int64_t parseInteger(const QString& text)
{
    const auto n = StoredProfileText::parseInt(text);
    if (!n)
        throw NumberFormatError("For input string: \"" + text.toStdString() + "\"");
    return *n;
}

double parseReal(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString trimmed = text.trimmed();
    bool ok = false;
    const double value = pattern.match(trimmed).hasMatch() ? trimmed.toDouble(&ok) : 0.0;
    if (!ok)
        throw NumberFormatError("For input string: \"" + text.toStdString() + "\"");
    return value;
}

bool isYes(const QString& text)
{
    return text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

QDomElement firstDescendant(const QDomElement& parent, const QString& name)
{
    return parent.elementsByTagName(name).item(0).toElement();
}

QuorraXMLDataFile::Value readValue(const QDomElement& parent, const QString& name, Kind kind)
{
    const QDomElement e = firstDescendant(parent, name);
    if (e.isNull())
        return std::monostate{};
    const QString text = e.text();
    switch (kind) {
    case Kind::Integer:
        return parseInteger(text);
    case Kind::Real:
        return parseReal(text);
    case Kind::Boolean:
        return isYes(text);
    case Kind::Text:
        return text;
    }
    return std::monostate{};
}

QDomElement textElement(QDomDocument& doc, const QString& name, const QString& text)
{
    QDomElement e = doc.createElement(name);
    e.appendChild(doc.createTextNode(text));
    return e;
}

} // namespace

QString QuorraXMLDataFile::targetPath(const QString& file)
{
    return file.endsWith(QLatin1String(".xml"), Qt::CaseSensitive) ? file : file + QStringLiteral(".xml");
}

QuorraXMLDataFile::QuorraXMLDataFile(const QString& file)
{
    importFile(file);
}

QuorraXMLDataFile::QuorraXMLDataFile(const QString& file, const WriterValues& motor, const WriterValues& display,
                                     const QMap<QString, QString>& extra)
{
    try {
        exportFile(file, motor, display, extra);
        m_exported = true;
        if (auto c = console())
            c->printMessage(QStringLiteral("Configuration file successfully exported"));
    } catch (const std::exception& e) {
        if (auto c = console())
            c->printError(QStringLiteral("Something went wrong! Could not export file"));
        trace(QStringLiteral("Configuration export failed: ") + QString::fromStdString(e.what()));
    }
}

void QuorraXMLDataFile::exportFile(const QString& file, const WriterValues& motor, const WriterValues& display,
                                   const QMap<QString, QString>& extra)
{
    for (const ConfigRow& row : kMotorRows) {
        const auto v = motor.value(latin1(row.parameter));
        if (quorra::parameters::hasValue(v))
            m_configurationValues.put(latin1(row.element), stagedValue(v, latin1(row.parameter)));
    }
    const auto type = display.value(QStringLiteral("ControlType"));
    if (quorra::parameters::hasValue(type)) {
        const QString name = controlTypeName(type);
        const bool road = name == QLatin1String("ROAD") || name == QLatin1String("ROAD_NEW");
        const QString text = name == QLatin1String("ROAD")       ? QStringLiteral("stavel_control")
                             : name == QLatin1String("ROAD_NEW") ? QStringLiteral("stavel_control_new")
                             : name == QLatin1String("MODE")     ? QStringLiteral("pivra_control")
                                                                 : QStringLiteral("orrin_control");
        m_configurationValues.put(QStringLiteral("control_type"), text);
        const auto mapping = display.value(QStringLiteral("ControlMapping"));
        if (!road && quorra::parameters::hasValue(mapping)) {
            const auto* mappingName = std::get_if<QString>(&mapping);
            if (mappingName == nullptr)
                throw ConfigurationError("Unsupported value for ControlMapping");
            m_configurationValues.put(QStringLiteral("control_layout"), *mappingName == QLatin1String("FERROW")
                                                                            ? QStringLiteral("mountainbike")
                                                                            : QStringLiteral("urban"));
        }
    }

    std::array<std::array<std::int64_t, 3>, 3> profile{};
    for (int level = 0; level < 3; ++level) {
        for (int k = 0; k < 3; ++k) {
            const auto n = integerOf(motor.value(latin1(kProfileParameters[level][k])));
            if (!n)
                profileIsNull();
            profile[static_cast<std::size_t>(level)][static_cast<std::size_t>(k)] = *n;
        }
    }

    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("Quorra"));
    doc.appendChild(root);
    root.appendChild(textElement(doc, QStringLiteral("version"), QStringLiteral("2.0")));
    QDomElement configuration = doc.createElement(QStringLiteral("configuration"));
    for (const auto& [name, value] : m_configurationValues)
        configuration.appendChild(textElement(doc, name, textOf(value)));
    QDomElement profileElement = doc.createElement(QStringLiteral("Profile"));
    for (int level = 0; level < 3; ++level) {
        const auto& v = profile[static_cast<std::size_t>(level)];
        QDomElement mode = doc.createElement(QStringLiteral("Mode"));
        mode.setAttribute(QStringLiteral("level"), QString::number(level + 1));
        mode.setAttribute(QStringLiteral("maxPower"), QString::number(v[0]));
        mode.setAttribute(QStringLiteral("supportFactor"), QString::number(v[1]));
        mode.setAttribute(QStringLiteral("rampUp"), QString::number(v[2]));
        profileElement.appendChild(mode);
    }
    configuration.appendChild(profileElement);
    root.appendChild(configuration);

    if (!extra.isEmpty()) {
        QDomElement x = doc.createElement(QStringLiteral("extra_configuration"));
        const auto withFixed = [&](const QString& element, const QString& textKey, const QString& fixedKey) {
            QDomElement e = textElement(doc, element, extra.value(textKey));
            if (extra.contains(fixedKey))
                e.setAttribute(QStringLiteral("fixed"), extra.value(fixedKey));
            x.appendChild(e);
        };
        if (extra.contains(QStringLiteral("force_update_source")))
            x.appendChild(textElement(doc, QStringLiteral("force_update_source"),
                                      extra.value(QStringLiteral("force_update_source"))));
        if (extra.contains(QStringLiteral("bike_name")))
            withFixed(QStringLiteral("bike_name"), QStringLiteral("bike_name"), QStringLiteral("bike_name_fixed"));
        if (extra.contains(QStringLiteral("bike_assembly_facility")))
            withFixed(QStringLiteral("bike_assembly_facility"), QStringLiteral("bike_assembly_facility"),
                      QStringLiteral("bike_assembly_facility_fixed"));
        if (extra.contains(QStringLiteral("key_serial_number")))
            x.appendChild(doc.createElement(QStringLiteral("key_serial_number")));
        if (extra.contains(QStringLiteral("iot_min_version")))
            x.appendChild(
                textElement(doc, QStringLiteral("iot_min_version"), extra.value(QStringLiteral("iot_min_version"))));
        for (const QString& n : {QStringLiteral("1"), QStringLiteral("2")}) {
            const QString nameKey = QStringLiteral("oem_field_name_") + n;
            if (!extra.contains(nameKey))
                continue;
            QDomElement e = doc.createElement(nameKey);
            e.setAttribute(QStringLiteral("name"), extra.value(nameKey));
            if (extra.contains(QStringLiteral("oem_field_value_") + n))
                e.appendChild(doc.createTextNode(extra.value(QStringLiteral("oem_field_value_") + n)));
            if (extra.contains(QStringLiteral("oem_field_fixed_") + n))
                e.setAttribute(QStringLiteral("fixed"), extra.value(QStringLiteral("oem_field_fixed_") + n));
            x.appendChild(e);
        }
        root.appendChild(x);
    }

    XmlDocumentWriter::writeFile(doc, targetPath(file));
}

void QuorraXMLDataFile::importFile(const QString& file)
{
    QDomDocument doc;
    try {
        doc = XmlDocumentReader::readFile(file);
    } catch (const std::exception& e) {
        trace(QStringLiteral("Configuration import failed: ") + QString::fromStdString(e.what()));
        return;
    }
    try {
        double version = 1.0;
        const QDomNodeList versions = doc.elementsByTagName(QStringLiteral("version"));
        for (int i = 0; i < versions.count(); ++i)
            version = parseReal(versions.item(i).toElement().text());
        m_configurationValues.put(QStringLiteral("version"), version);

        const QDomNodeList configurations = doc.elementsByTagName(QStringLiteral("configuration"));
        for (int i = 0; i < configurations.count(); ++i)
            readConfiguration(configurations.item(i).toElement());

        const QDomNodeList extras = doc.elementsByTagName(QStringLiteral("extra_configuration"));
        for (int i = 0; i < extras.count(); ++i)
            readExtra(extras.item(i).toElement(), version);
    } catch (const ConfigurationError& e) {
        m_configurationValues.clear();
        m_extraValues.clear();
        trace(QStringLiteral("Configuration import failed: ") + QString::fromStdString(e.what()));
    }
}

void QuorraXMLDataFile::readConfiguration(const QDomElement& configuration)
{
    for (const int index : kImportOrder) {
        const ConfigRow& row = kMotorRows[static_cast<std::size_t>(index)];
        m_configurationValues.put(latin1(row.element), readValue(configuration, latin1(row.element), row.kind));
    }
    m_configurationValues.put(QStringLiteral("control_type"),
                              readValue(configuration, QStringLiteral("control_type"), Kind::Text));
    m_configurationValues.put(QStringLiteral("control_layout"),
                              readValue(configuration, QStringLiteral("control_layout"), Kind::Text));
    const QDomElement profileElement = firstDescendant(configuration, QStringLiteral("Profile"));
    auto profile = profileElement.isNull() ? std::nullopt : QorCustomizerXMLDataFile::importProfile(profileElement);
    if (!profile)
        profileIsNull();
    m_configurationValues.put(
        QStringLiteral("Profile"),
        std::make_shared<const helpers::riding_behaviour::QorCustomizationProfile>(std::move(*profile)));
}

void QuorraXMLDataFile::readExtra(const QDomElement& extra, double version)
{
    const bool v2 = version == 2.0;
    const bool v1 = version == 1.0;
    const auto text = [&](const QString& name) { return readValue(extra, name, Kind::Text); };
    const auto fixedOf = [&](const QString& name) {
        const QDomElement e = firstDescendant(extra, name);
        return Value(v2 && !e.isNull() && isYes(e.attribute(QStringLiteral("fixed"))));
    };

    m_extraValues.put(QStringLiteral("force_update_source"), text(QStringLiteral("force_update_source")));
    m_extraValues.put(QStringLiteral("bike_name"), text(QStringLiteral("bike_name")));
    m_extraValues.put(QStringLiteral("bike_name_fixed"), fixedOf(QStringLiteral("bike_name")));
    m_extraValues.put(QStringLiteral("bike_assembly_facility"),
                      readValue(extra, QStringLiteral("bike_assembly_facility"), Kind::Integer));
    m_extraValues.put(QStringLiteral("bike_assembly_facility_fixed"), fixedOf(QStringLiteral("bike_assembly_facility")));
    m_extraValues.put(QStringLiteral("key_serial_number"),
                      Value(!v2 || !firstDescendant(extra, QStringLiteral("key_serial_number")).isNull()));
    m_extraValues.put(QStringLiteral("iot_min_version"),
                      v2 ? text(QStringLiteral("iot_min_version")) : Value(QStringLiteral("0.0.0")));
    for (const QString& n : {QStringLiteral("1"), QStringLiteral("2")}) {
        const QString nameKey = QStringLiteral("oem_field_name_") + n;
        const QString valueKey = QStringLiteral("oem_field_value_") + n;
        const QString fixedKey = QStringLiteral("oem_field_fixed_") + n;
        if (v2) {
            const QDomElement e = firstDescendant(extra, nameKey);
            m_extraValues.put(
                nameKey, e.isNull() ? Value() : Value(e.attribute(QStringLiteral("name"), QString(QLatin1String("")))));
            m_extraValues.put(valueKey, e.isNull() ? Value() : Value(e.text()));
            m_extraValues.put(fixedKey, fixedOf(nameKey));
        } else if (v1) {
            m_extraValues.put(nameKey, text(nameKey));
            m_extraValues.put(valueKey, text(valueKey));
            m_extraValues.put(fixedKey, Value(false));
        }
    }
}

} // namespace gantrel::core::data
