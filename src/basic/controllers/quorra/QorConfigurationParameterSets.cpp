#include "basic/controllers/quorra/QorConfigurationParameterSets.h"

#include "core/process/quorra/data/QorReportValue.h"

#include "quorra/display/parameters/DisplayParameter.h"
#include "quorra/motor/GearHubType.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/parameters/ReadableWritableParameter.h"

#include <QRegularExpression>
#include <QUuid>

#include <array>

namespace gantrel::basic::controllers {

using core::auth::AuthRoles;
using core::data::JsonValue;
using quorra::display::Display;
using quorra::parameters::EnumValue;
using quorra::parameters::Parameters;
using quorra::parameters::Value;
using quorra::parameters::Writer;
using MP = quorra::motor::parameters::MotorParameter;
using DP = quorra::display::parameters::DisplayParameter;
using Mode = core::helpers::riding_behaviour::QorSupportSetting::MODE;

namespace {

// A whole decimal number with an optional sign and nothing around it.
std::int64_t parseWhole(const QString& text, const char* field)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?\\d+$"));
    bool ok = false;
    const std::int64_t n = pattern.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
    if (!ok)
        throw QorConfigurationParameterSets::FieldError(std::string(field) + ": not a whole number: \""
                                                        + text.toStdString() + "\"");
    return n;
}

std::int32_t parseInt(const QString& text, const char* field)
{
    const std::int64_t n = parseWhole(text, field);
    if (n < INT32_MIN || n > INT32_MAX)
        throw QorConfigurationParameterSets::FieldError(std::string(field) + ": out of range: \"" + text.toStdString()
                                                        + "\"");
    return static_cast<std::int32_t>(n);
}

double parseReal(const QString& text, const char* field)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    bool ok = false;
    const double v = pattern.match(text.trimmed()).hasMatch() ? text.trimmed().toDouble(&ok) : 0.0;
    if (!ok)
        throw QorConfigurationParameterSets::FieldError(std::string(field) + ": not a number: \"" + text.toStdString()
                                                        + "\"");
    return v;
}

double speedKmh(const QorConfigurationParameterSets::Inputs& in, const QString& text, const char* field)
{
    const double v = parseReal(text, field);
    return in.settings ? in.settings->convertFromUser(v, core::settings::Settings::UNIT::KM_H).toDouble() : v;
}

Value enumValue(auto constant)
{
    return Value{EnumValue::of(constant)};
}

// Max power, ramp-up and support relation of each mode, mode by mode.
void addSupportBlock(Writer& w, const QorConfigurationParameterSets::Inputs& in)
{
    struct Row
    {
        Mode mode;
        const quorra::parameters::WritableParameter* power;
        const quorra::parameters::WritableParameter* ramp;
        const quorra::parameters::WritableParameter* relation;
    };
    const Row rows[] = {{Mode::AUVEL, &MP::MAX_POWER_AUVEL, &MP::RAMP_UP_AUVEL, &MP::SUPPORT_RELATION_WATT_AUVEL},
                        {Mode::MERREN, &MP::MAX_POWER_MERREN, &MP::RAMP_UP_MERREN, &MP::SUPPORT_RELATION_WATT_MERREN},
                        {Mode::BRAXO, &MP::MAX_POWER_BRAXO, &MP::RAMP_UP_BRAXO, &MP::SUPPORT_RELATION_WATT_BRAXO}};
    for (const Row& r : rows) {
        const core::helpers::riding_behaviour::QorSupportSetting* s = nullptr;
        if (in.support)
            if (auto it = in.support->find(r.mode); it != in.support->end())
                s = &it->second;
        if (!s)
            throw QorConfigurationParameterSets::FieldError("support profile: a mode has no setting");
        w.add(*r.power, Value{s->getMaxPower()});
        w.add(*r.ramp, Value{s->getRampUp()});
        w.add(*r.relation, Value{s->getSupportFactor()});
    }
}

void addGearGroup(Writer& w, const core::helpers::QorGearRatio& g)
{
    w.add(MP::CHAIN_RING_MIN_GEAR, Value{g.getMinChainRing()});
    w.add(MP::CHAIN_RING_MAX_GEAR, Value{g.getMaxChainRing()});
    w.add(MP::CASSETTE_MIN_GEAR, Value{g.getMinCassette()});
    w.add(MP::CASSETTE_MAX_GEAR, Value{g.getMaxCassette()});
    w.add(MP::HUB_TYPE, enumValue(g.getGearHubType().value_or(quorra::motor::GearHubType::NONE)));
    w.add(MP::HUB_MIN_GEAR_RATIO, Value{g.getMinHubGearRatio()});
    w.add(MP::HUB_MAX_GEAR_RATIO, Value{g.getMaxHubGearRatio()});
    w.add(MP::BIKE_MIN_GEAR_RATIO, Value{g.getMinGearRatio()});
    w.add(MP::BIKE_MAX_GEAR_RATIO, Value{g.getMaxGearRatio()});
}

constexpr std::array<const char*, 6> kControlTypeNames{"NA", "RING", "ROAD", "RING_DIGITAL", "MODE", "ROAD_NEW"};
constexpr std::array<const char*, 3> kControlMappingNames{"NA", "URBAN", "FERROW"};

} // namespace

QString QorConfigurationParameterSets::controlTypeName(Display::ControlType type)
{
    return QString::fromLatin1(kControlTypeNames.at(static_cast<std::size_t>(type)));
}

QString QorConfigurationParameterSets::controlMappingName(Display::ControlMapping mapping)
{
    return QString::fromLatin1(kControlMappingNames.at(static_cast<std::size_t>(mapping)));
}

Parameters QorConfigurationParameterSets::motorWriteSet(const Inputs& in, std::uint64_t motorVersion, bool allParameters)
{
    const AuthRoles r = in.role;
    Writer w;
    if (r == AuthRoles::OEM_PRODUCTION || r == AuthRoles::VELKO_PRODUCTION)
        return Parameters(std::move(w));

    const bool oemLike = r == AuthRoles::OEM || r == AuthRoles::VELKO_SERVICE;
    auto wheel = [&] {
        // OEM and service write the OEM field's number into both wheel values.
        return oemLike ? parseInt(in.wheelCircumferenceOEM, "txtFldWheelCircumferenceOEM")
                       : parseInt(in.wheelCircumference, "txtFldWheelCircumference");
    };
    auto wheelOem = [&] { return parseInt(in.wheelCircumferenceOEM, "txtFldWheelCircumferenceOEM"); };
    auto speed = [&] { return speedKmh(in, in.bikeMaxSpeed, "txtFldBikeMaxSpeed"); };
    auto speedOem = [&] { return speedKmh(in, in.bikeMaxSpeedOEM, "txtFldBikeMaxSpeedOEM"); };
    auto commonTail = [&] {
        w.add(MP::WHEEL_CIRCUMFERENCE_MAX_ADJUSTMENT,
              Value{parseInt(in.wheelCircumferenceMaxAdjustment, "txtFldWheelCircumferenceMaxAdjustment")});
        w.add(MP::MAX_MOTOR_RPM_NO_SPEED_SENSOR, Value{parseInt(in.maxMotorRPMNoSS, "txtFldMaxMotorRPMNoSS")});
        w.add(MP::ENABLE_DIGITAL_LOCK, Value{in.digitalLock});
        w.add(MP::ENABLE_IOT, Value{in.iot});
        w.add(MP::LIGHT_INSTALLED, Value{in.lightInstalled});
        w.add(MP::BATTERY_INSTALLED, Value{in.batteryInstalled});
    };

    if (oemLike) {
        w.add(MP::WHEEL_CIRCUMFERENCE, Value{wheel()});
        w.add(MP::BIKE_MAX_SPEED, Value{speed()});
        w.add(MP::WHEEL_CIRCUMFERENCE_OEM, Value{wheelOem()});
        w.add(MP::BIKE_MAX_SPEED_OEM, Value{speedOem()});
        commonTail();
    } else if (r == AuthRoles::VELKO_SUPERUSER) {
        w.add(MP::WHEEL_CIRCUMFERENCE_OEM, Value{wheelOem()});
        w.add(MP::WHEEL_CIRCUMFERENCE, Value{wheel()});
        w.add(MP::BIKE_MAX_SPEED, Value{speed()});
        w.add(MP::BIKE_MAX_SPEED_OEM, Value{speedOem()});
        commonTail();
    } else if (r == AuthRoles::DEALER) {
        w.add(MP::WHEEL_CIRCUMFERENCE, Value{wheel()});
        w.add(MP::BIKE_MAX_SPEED, Value{speed()});
        w.add(MP::LIGHT_INSTALLED, Value{in.lightInstalled});
    }
    addSupportBlock(w, in);
    w.add(MP::PROFILE_UUID, Value{QUuid::createUuid()});

    const auto gated = [&](std::uint64_t threshold) { return allParameters || motorVersion >= threshold; };
    if (gated(GEAR_SET_VERSION) && in.gearRatio)
        addGearGroup(w, *in.gearRatio);
    const bool withGearSensor = r != AuthRoles::DEALER && r != AuthRoles::BASIC;
    if (withGearSensor && gated(GEAR_SENSOR_VERSION))
        w.add(MP::ENABLE_GEAR_SENSOR, Value{in.gearSensor});
    if (gated(LIGHT_DEFAULT_VERSION))
        w.add(MP::LIGHT_DEFAULT_ON, Value{in.lightsOn});
    if (gated(KICK_OVERRUN_VERSION))
        w.add(MP::ENABLE_OVERRUN, Value{in.overrun});
    return Parameters(std::move(w));
}

Parameters QorConfigurationParameterSets::displayWriteSet(const Inputs& in, std::uint64_t displayVersion,
                                                          bool allParameters)
{
    const AuthRoles r = in.role;
    Writer w;
    const Display::ControlType type = in.controlType.value_or(Display::ControlType::RING);
    const Display::ControlMapping mapping = in.controlMapping.value_or(Display::ControlMapping::URBAN);
    const bool withMapping = type != Display::ControlType::ROAD && type != Display::ControlType::ROAD_NEW
                             && (allParameters || displayVersion >= DISPLAY_MAPPING_VERSION);
    if (r == AuthRoles::DEALER || r == AuthRoles::OEM || r == AuthRoles::VELKO_SERVICE
        || r == AuthRoles::VELKO_SUPERUSER) {
        w.add(DP::CONTROL_TYPE, enumValue(type));
        if (withMapping)
            w.add(DP::CONTROL_MAPPING, enumValue(mapping));
        if (r == AuthRoles::VELKO_SUPERUSER && in.bleBondingKeyValid)
            w.add(DP::BLE_PASS_KEY, Value{parseWhole(in.bleBondingKey, "txtFldBleBondigKey")});
    } else if (r == AuthRoles::BASIC && withMapping) {
        w.add(DP::CONTROL_MAPPING, enumValue(mapping));
    }
    return Parameters(std::move(w));
}

namespace {

template <class Entries>
QString nameIn(const Entries& entries, const quorra::parameters::Parameter* p)
{
    for (const auto& e : entries)
        if (e.parameter == p)
            return QString::fromLatin1(e.name.data(), static_cast<qsizetype>(e.name.size()));
    return {};
}

} // namespace

QString QorConfigurationParameterSets::motorName(const quorra::parameters::Parameter* p)
{
    return nameIn(MP::entries(), p);
}

QString QorConfigurationParameterSets::displayName(const quorra::parameters::Parameter* p)
{
    return nameIn(DP::entries(), p);
}

void QorConfigurationParameterSets::fillChanges(core::data::QorEventReport::ChangeTable& table, const NameOf& nameOf,
                                                const Parameters& before, const Parameters& after)
{
    const auto* afterReader = after.getReader();
    const auto* beforeReader = before.getReader();
    if (!afterReader || !beforeReader)
        return;
    for (const quorra::parameters::ReadableParameter* p : afterReader->getParameters()) {
        if (!dynamic_cast<const quorra::parameters::ReadableWritableParameter*>(p) || !beforeReader->contains(*p))
            continue;
        const Value from = Parameters::getReadValue(before, p);
        const Value to = Parameters::getReadValue(after, p);
        // Only what both reads answered counts: an unanswered read says nothing of a change.
        if (!quorra::parameters::hasValue(from) || !quorra::parameters::hasValue(to) || from == to)
            continue;
        const QString name = nameOf(p);
        if (name.isEmpty())
            continue;
        table.put(name, core::data::QorEventReport::FROM, reportValue(from));
        table.put(name, core::data::QorEventReport::TO, reportValue(to));
    }
}

JsonValue QorConfigurationParameterSets::reportValue(const Value& value)
{
    // The bike block's form, so that a change table and the block around it agree.
    return core::data::QorReportValue::of(value).value_or(JsonValue());
}

core::data::QuorraXMLDataFile::WriterValues QorConfigurationParameterSets::fileValues(const Parameters& set)
{
    core::data::QuorraXMLDataFile::WriterValues values;
    const Writer* writer = set.getWriter();
    if (!writer)
        return values;
    for (const quorra::parameters::WritableParameter* p : writer->getParameters()) {
        const auto* readable = dynamic_cast<const quorra::parameters::ReadableParameter*>(p);
        Value v = Parameters::getWriteValue(set, readable);
        // The file takes the layout by its constant name.
        if (const auto* e = std::get_if<EnumValue>(&v))
            if (auto mapping = e->as<Display::ControlMapping>())
                v = controlMappingName(*mapping);
        const std::string_view name = p->name();
        values.insert(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())), v);
    }
    return values;
}

} // namespace gantrel::basic::controllers
