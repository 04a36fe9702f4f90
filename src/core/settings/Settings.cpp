#include "core/settings/Settings.h"

#include "core/helpers/Preferences.h"
#include "core/helpers/Utilities.h"
#include "utility/NativeUtils.h"
#include "utility/TextForms.h"

#include <QHash>

#include <array>
#include <cmath>

namespace gantrel::core::settings {

using helpers::Preferences;

namespace {

constexpr std::array<Settings::UnitRow, 5> kUnits{{
    {Settings::UNIT::MM, Settings::UNIT_TYPE::DISTANCE, Settings::ImperialUnit::INCH, "units.mm", 0.0393701, 0, 0},
    {Settings::UNIT::CM, Settings::UNIT_TYPE::DISTANCE, Settings::ImperialUnit::INCH, "units.cm", 0.393701, 0, 1},
    {Settings::UNIT::KM, Settings::UNIT_TYPE::DISTANCE, Settings::ImperialUnit::MILE, "units.km", 0.621371, 0, 1},
    {Settings::UNIT::KM_H, Settings::UNIT_TYPE::SPEED, Settings::ImperialUnit::MILE_H, "units.km_h", 0.621371, 0, 1},
    {Settings::UNIT::C, Settings::UNIT_TYPE::TEMPERATURE, Settings::ImperialUnit::F, "units.celsius", 1.8, 32, 1},
}};

Preferences node()
{
    return Preferences::userNode(Preferences::SERVICE_NODE);
}

// Rounds half up (towards positive infinity) at p = 10^decimals.
double roundAt(double v, int decimals)
{
    const double p = std::pow(10.0, decimals);
    return std::floor(v * p + 0.5) / p;
}

bool isInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

std::optional<QUrl> readLocation(const QString& key)
{
    const QString text = node().get(key);
    if (text.isNull())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

const Settings::UnitRow& Settings::row(UNIT unit)
{
    return kUnits[static_cast<std::size_t>(unit)];
}

const char* Settings::labelKey(ImperialUnit unit)
{
    switch (unit) {
    case ImperialUnit::MILE:
        return "units.mile";
    case ImperialUnit::MILE_H:
        return "units.mile_h";
    case ImperialUnit::INCH:
        return "units.inch";
    case ImperialUnit::F:
        return "units.fahrenheit";
    }
    return "";
}

Settings::Settings()
{
    load(utility::NativeUtils::getPlatform());
}

Settings::Settings(const QString& platform)
{
    load(platform);
}

void Settings::load(const QString& platform)
{
    auto n = node();
    m_distanceSystem = m_speedSystem = m_temperatureSystem = UNIT_SYSTEM::METRIC;
    m_language = n.get(LANGUAGE, QStringLiteral("en"));
    if (n.contains(DISTANCE_UNITS)) {
        m_distanceUnits = n.getInt(DISTANCE_UNITS, 0);
    } else {
        m_distanceUnits = n.getInt(UNITS, 0);
        n.putInt(DISTANCE_UNITS, *m_distanceUnits);
        if (n.contains(UNITS)) // each change is written out at once: none for a key not there
            n.remove(UNITS);
    }
    m_distanceSystem = m_speedSystem = (m_distanceUnits == 1) ? UNIT_SYSTEM::IMPERIAL : UNIT_SYSTEM::METRIC;
    m_tempUnits = n.getInt(TEMP_UNITS, 0);
    m_temperatureSystem = (m_tempUnits == 1) ? UNIT_SYSTEM::IMPERIAL : UNIT_SYSTEM::METRIC;
    m_animation = n.getBoolean(ANIMATION, true);
    m_pageName = n.get(PAGE_NAME, QString(""));
    m_configsLocation = readLocation(CONFIGS_LOCATION);
    m_firmwaresLocation = readLocation(FIRMWARES_LOCATION);
    m_exportsLocation = readLocation(EXPORTS_LOCATION);
    if (platform == QLatin1String("linux-aarch64"))
        m_animation = false;
}

Settings::UNIT_SYSTEM Settings::systemFor(UNIT_TYPE type) const
{
    switch (type) {
    case UNIT_TYPE::SPEED:
        return m_speedSystem;
    case UNIT_TYPE::DISTANCE:
        return m_distanceSystem;
    case UNIT_TYPE::TEMPERATURE:
        return m_temperatureSystem;
    }
    return UNIT_SYSTEM::METRIC;
}

QVariant Settings::unitConvertToUser(UNIT unit, const QVariant& value)
{
    const double v = value.toDouble();
    if (unit == UNIT::KM_H) {
        if (v == 45.0)
            return 28;
        if (v == 32.0)
            return 20;
    }
    const auto& r = row(unit);
    return roundAt(v * r.factor + r.offset, r.decimals);
}

QVariant Settings::unitConvertFromUser(UNIT unit, double u)
{
    if (unit == UNIT::KM_H) {
        if (u == 28.0)
            return 45;
        if (u == 20.0)
            return 32;
    }
    const auto& r = row(unit);
    return roundAt((u - r.offset) / r.factor, r.decimals);
}

QVariant Settings::convertToUser(const QVariant& value, UNIT unit) const
{
    return systemFor(row(unit).type) == UNIT_SYSTEM::IMPERIAL ? unitConvertToUser(unit, value) : value;
}

QVariant Settings::convertFromUser(double value, UNIT unit) const
{
    return systemFor(row(unit).type) == UNIT_SYSTEM::IMPERIAL ? unitConvertFromUser(unit, value) : QVariant(value);
}

QString Settings::numberText(const QVariant& value)
{
    if (isInteger(value))
        return QString::number(value.toLongLong());
    return utility::TextForms::doubleText(value.toDouble());
}

QString Settings::getUnitFormatToUser(UNIT unit) const
{
    const auto& r = row(unit);
    const char* key = systemFor(r.type) == UNIT_SYSTEM::IMPERIAL ? labelKey(r.imperial) : r.labelKey;
    return helpers::Utilities::getLocalizedString(helpers::BundlePtr(), QString::fromLatin1(key), QString(""));
}

QString Settings::getUnitFormatFromUser(UNIT unit) const
{
    const auto& r = row(unit);
    const char* key = systemFor(r.type) == UNIT_SYSTEM::IMPERIAL ? r.labelKey : labelKey(r.imperial);
    return helpers::Utilities::getLocalizedString(helpers::BundlePtr(), QString::fromLatin1(key), QString(""));
}

QString Settings::formatToUser(const QVariant& value, UNIT unit) const
{
    return numberText(convertToUser(value, unit)) + QLatin1Char(' ') + getUnitFormatToUser(unit);
}

QString Settings::formatFromUser(double value, UNIT unit) const
{
    return numberText(convertFromUser(value, unit)) + QLatin1Char(' ') + getUnitFormatFromUser(unit);
}

void Settings::set_distance_units(std::optional<int> value)
{
    m_distanceUnits = value;
    m_distanceSystem = m_speedSystem = (value == 1) ? UNIT_SYSTEM::IMPERIAL : UNIT_SYSTEM::METRIC;
    if (value)
        node().putInt(DISTANCE_UNITS, *value);
    else
        node().remove(DISTANCE_UNITS);
}

void Settings::set_temp_units(std::optional<int> value)
{
    m_tempUnits = value;
    m_temperatureSystem = (value == 1) ? UNIT_SYSTEM::IMPERIAL : UNIT_SYSTEM::METRIC;
    if (value)
        node().putInt(TEMP_UNITS, *value);
    else
        node().remove(TEMP_UNITS);
}

void Settings::writeLocation(const QString& key, std::optional<QUrl>& field, const std::optional<QUrl>& folder)
{
    field = folder ? std::optional<QUrl>(folder->adjusted(QUrl::NormalizePathSegments)) : std::nullopt;
    if (field)
        node().put(key, QString::fromLatin1(field->toEncoded()));
    else
        node().remove(key);
}

void Settings::setConfigsLocation(const std::optional<QUrl>& folder)
{
    writeLocation(CONFIGS_LOCATION, m_configsLocation, folder);
}
void Settings::setFirmwaresLocation(const std::optional<QUrl>& folder)
{
    writeLocation(FIRMWARES_LOCATION, m_firmwaresLocation, folder);
}
void Settings::setExportsLocation(const std::optional<QUrl>& folder)
{
    writeLocation(EXPORTS_LOCATION, m_exportsLocation, folder);
}

void Settings::setLanguage(const QString& language)
{
    m_language = language;
    node().put(LANGUAGE, language);
}

void Settings::persistNow()
{
    node().flush();
}

bool Settings::operator==(const Settings& o) const
{
    return m_language == o.m_language && m_distanceUnits == o.m_distanceUnits && m_tempUnits == o.m_tempUnits
           && m_configsLocation == o.m_configsLocation && m_firmwaresLocation == o.m_firmwaresLocation
           && m_exportsLocation == o.m_exportsLocation;
}

std::size_t Settings::hash() const
{
    std::size_t h = 17;
    auto mix = [&h](std::size_t v) { h = h * 31 + v; };
    mix(qHash(m_language));
    mix(m_distanceUnits ? static_cast<std::size_t>(*m_distanceUnits) + 1 : 0);
    mix(m_tempUnits ? static_cast<std::size_t>(*m_tempUnits) + 1 : 0);
    for (const auto* loc : {&m_configsLocation, &m_firmwaresLocation, &m_exportsLocation})
        mix(*loc ? qHash(loc->value().toString()) + 1 : 0);
    return h;
}

} // namespace gantrel::core::settings
