#include "basic/controllers/brenna/BrennaPageTexts.h"

#include "core/helpers/Utilities.h"
#include "core/helpers/brenna/ValueFormatter.h"

#include <algorithm>
#include <cmath>

namespace gantrel::basic::controllers {

using core::helpers::Utilities;
using core::helpers::ValueFormatter;

QString BrennaPageTexts::serial(OptLong value)
{
    return value ? QString::asprintf("%010lld", static_cast<long long>(*value)) : QString();
}

QString BrennaPageTexts::version(std::optional<double> value)
{
    return value ? QString::asprintf("%.2f", *value) : QString();
}

QString BrennaPageTexts::integer(OptLong value)
{
    return value ? QString::number(*value) : QString();
}

QString BrennaPageTexts::text(const std::optional<QString>& value)
{
    return value.value_or(QString());
}

QString BrennaPageTexts::date(OptInt day, OptInt month, OptInt year)
{
    if (!day || !month || !year)
        return {};
    // The formatter adds 2000 to its year; the page shows the year as the record holds it.
    return ValueFormatter::formatDate(*day, *month, static_cast<std::int32_t>(static_cast<std::int64_t>(*year) - 2000));
}

QString BrennaPageTexts::time(OptInt hour, OptInt minute)
{
    return hour && minute ? ValueFormatter::formatTime(*hour, *minute) : QString();
}

QString BrennaPageTexts::byteFlag(OptInt value, const QString& set, const QString& unset)
{
    if (!value)
        return {};
    return *value == kSet ? set : unset;
}

namespace {
QString yes()
{
    return core::helpers::Utilities::getLocalizedString(QStringLiteral("diagnosis.yes"), QStringLiteral("YES"));
}
QString no()
{
    return core::helpers::Utilities::getLocalizedString(QStringLiteral("diagnosis.no"), QStringLiteral("NO"));
}
} // namespace

QString BrennaPageTexts::yesNo(OptInt value)
{
    return byteFlag(value, yes(), no());
}

QString BrennaPageTexts::onOff(OptBool value)
{
    return value && *value ? QStringLiteral("ON") : QStringLiteral("OFF");
}

QString BrennaPageTexts::detected(OptBool value)
{
    if (!value)
        return QStringLiteral("NA");
    return *value ? yes() : no();
}

QString BrennaPageTexts::withUnit(OptInt value, const QString& unit)
{
    return value ? QString::number(*value) + u' ' + unit : QString();
}

QString BrennaPageTexts::stateOfCharge(OptInt value)
{
    if (!value)
        return {};
    return *value == kUnknownSoc ? QStringLiteral("-") : withUnit(value, QStringLiteral("%"));
}

QString BrennaPageTexts::lampCurrent(OptInt value)
{
    return value ? QString::number(static_cast<std::int64_t>(*value) * 10) + QStringLiteral(" mA")
                 : QStringLiteral("FNC");
}

QString BrennaPageTexts::temperature(OptInt celsius, UnitSystem system, const QString& unit)
{
    return celsius ? QString::number(ValueFormatter::format_temperature(*celsius, 0, system)) + u' ' + unit : QString();
}

QString BrennaPageTexts::speed(OptInt raw, UnitSystem system, const QString& unit)
{
    return raw ? ValueFormatter::formatSpeed(*raw, system) + u' ' + unit : QString();
}

QString BrennaPageTexts::torque(OptInt raw)
{
    return raw ? ValueFormatter::formatTorque(*raw) + QStringLiteral(" Nm") : QString();
}

QString BrennaPageTexts::cadence(OptInt raw)
{
    return raw ? ValueFormatter::formatCadence(*raw) + QLatin1Char(' ')
                     + Utilities::getLocalizedString(QStringLiteral("unit.rpm"), QStringLiteral("RPM"))
               : QString();
}

QString BrennaPageTexts::brightness(OptInt raw)
{
    return raw ? ValueFormatter::formatLightBrightnesstoPercentage(*raw) + QStringLiteral(" %") : QString();
}

QString BrennaPageTexts::state(std::optional<arvion::ArvionModule::InternalState> state,
                               const core::helpers::BundlePtr& bundle)
{
    if (!state)
        return {};
    // As ValueFormatter::formatTorvelState, with the page's bundle before the core one.
    const QString name = arvion::ArvionModule::name(*state);
    return core::helpers::Utilities::getLocalizedString(bundle, name, name);
}

QString BrennaPageTexts::systemTime(OptInt day, OptInt month, OptInt year, OptInt hour, OptInt minute, OptInt second)
{
    if (!hour || !minute || !second)
        return date(day, month, year);
    return date(day, month, year) + u'\t' + ValueFormatter::formatTime(*hour, *minute, *second);
}

QString BrennaPageTexts::maxSpeed(OptInt raw, UnitSystem system)
{
    return raw ? ValueFormatter::formatMaxSpeed(*raw, system) : QString();
}

QString BrennaPageTexts::distance(OptInt km, UnitSystem system)
{
    return km ? QString::number(ValueFormatter::format_distance(*km, 0, system)) : QString();
}

QString BrennaPageTexts::plainTemperature(OptInt celsius, UnitSystem system)
{
    return celsius ? QString::number(ValueFormatter::format_temperature(*celsius, 0, system)) : QString();
}

QString BrennaPageTexts::deltaTemperature(OptInt celsius, UnitSystem system)
{
    return celsius ? QString::number(ValueFormatter::format_delta_temperature(*celsius, 0, system)) : QString();
}

QString BrennaPageTexts::averagePower(OptInt raw)
{
    return raw ? ValueFormatter::formatAveragePower(*raw) : QString();
}

QString BrennaPageTexts::motorOnTimeHours(OptInt seconds)
{
    return seconds ? ValueFormatter::formatMotorOnTimeToh(*seconds) : QString();
}

QString BrennaPageTexts::supportLevelName(OptInt level)
{
    if (level && *level == 2)
        return QStringLiteral("Merren");
    if (level && *level == 3)
        return QStringLiteral("Braxo");
    return QStringLiteral("Auvel");
}

int BrennaPageTexts::touchSliderValue(OptInt percentage, OptInt raw, double softwareVersion)
{
    // Versions are decimals (2.11); compare in hundredths so 2.11 itself counts as new.
    if (std::lround(softwareVersion * 100.0) >= std::lround(kTouchPercentageVersion * 100.0))
        return percentage.value_or(0) * 10;
    const int clamped = std::clamp(raw.value_or(0), 150, 380);
    // Single precision and half up, as the unit's own tool computes the level.
    float level = 0.0F;
    if (clamped >= 361)
        level = 10.0F - static_cast<float>((clamped - 360) * 10) / 20.0F;
    else
        level = static_cast<float>((360 - clamped) * 10) / 210.0F + 10.0F;
    return static_cast<int>(std::floor(level + 0.5F)) * 50;
}

int BrennaPageTexts::touchIndicator(int sliderValue)
{
    return std::max(1, static_cast<int>(std::floor(static_cast<double>(sliderValue) / 10.0 + 0.5)));
}

} // namespace gantrel::basic::controllers
