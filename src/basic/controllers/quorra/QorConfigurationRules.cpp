#include "basic/controllers/quorra/QorConfigurationRules.h"

#include "core/helpers/validators/DecimalText.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace gantrel::basic::controllers {

using core::helpers::validators::DecimalText;
using quorra::motor::GearHubType;

namespace {

// The pair rule of chainrings and cassettes: one entry within [oneMin, limit), two different
// entries within [twoMin, limit).
bool teethPair(const QString& first, const QString& second, std::int32_t oneMin, std::int32_t twoMin, std::int32_t limit)
{
    const std::int32_t a = QorConfigurationRules::teethOrAbsent(first);
    const std::int32_t b = QorConfigurationRules::teethOrAbsent(second);
    const std::int32_t lo = std::min(a, b);
    const std::int32_t hi = std::max(a, b);
    const std::int32_t bound = lo == -1 ? oneMin : twoMin;
    return !(lo == hi || hi >= limit || hi < bound || (lo != -1 && lo < bound));
}

double realOr(const QString& text, double fallback)
{
    return QorConfigurationRules::parseDouble(text).value_or(fallback);
}

std::int32_t teethOrZero(const QString& text)
{
    if (text.trimmed().isEmpty())
        return 0;
    return DecimalText::parseInt32(text.trimmed()).value_or(0);
}

} // namespace

std::optional<double> QorConfigurationRules::parseDouble(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::int32_t QorConfigurationRules::teethOrAbsent(const QString& text)
{
    return DecimalText::parseInt32(text).value_or(-1);
}

std::int64_t QorConfigurationRules::roundHalfUp(double value)
{
    return static_cast<std::int64_t>(std::floor(value + 0.5));
}

bool QorConfigurationRules::chainrings(const QString& first, const QString& second)
{
    return teethPair(first, second, 30, 26, 56);
}

bool QorConfigurationRules::cassette(const QString& first, const QString& second)
{
    return teethPair(first, second, 9, 9, 54);
}

bool QorConfigurationRules::hubGearRatios(GearHubType hub, const QString& first, const QString& second)
{
    if (hub != GearHubType::OTHER)
        return true;
    const double a = realOr(first, -1.0);
    const double b = realOr(second, -1.0);
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    return !(lo < 0.27 || hi > 2.9 || lo == hi);
}

bool QorConfigurationRules::wheelCircumference(const QString& user, const QString& oem, const QString& adjustment,
                                               bool oemValid, bool adjustmentValid)
{
    if (user.isEmpty())
        return false;
    const auto u = parseDouble(user);
    const auto o = parseDouble(oem);
    const auto a = parseDouble(adjustment);
    if (!u || !o || !a)
        return false;
    const auto allowed = static_cast<double>(roundHalfUp(*o * *a / 100.0));
    return oemValid && adjustmentValid && std::abs(*u - *o) <= allowed;
}

bool QorConfigurationRules::oemMaxSpeed(const QString& text, bool imperial)
{
    const auto v = parseDouble(text);
    return v && *v >= 0.0 && *v <= (imperial ? OEM_MAX_SPEED_IMPERIAL : OEM_MAX_SPEED_METRIC);
}

bool QorConfigurationRules::oemMaxSpeedWide(double kmh)
{
    return kmh >= 0.0 && kmh <= OEM_MAX_SPEED_WIDE_KMH;
}

bool QorConfigurationRules::bikeMaxSpeed(const QString& text, const QString& oemText, bool oemValid)
{
    if (text.isEmpty())
        return false;
    const auto u = parseDouble(text);
    const auto o = parseDouble(oemText);
    // A negative limit would be written to the motor as it stands, so it is refused too.
    return u && o && oemValid && *u >= 0.0 && *u <= *o;
}

std::optional<core::helpers::QorGearRatio>
QorConfigurationRules::gearRatios(const QString& chainring1, const QString& chainring2, const QString& cassette1,
                                  const QString& cassette2, const QString& hubRatio1, const QString& hubRatio2,
                                  GearHubType hub)
{
    const std::int32_t c1 = teethOrZero(chainring1);
    const std::int32_t c2 = teethOrZero(chainring2);
    const std::int32_t k1 = teethOrZero(cassette1);
    const std::int32_t k2 = teethOrZero(cassette2);
    const double r1 = hubRatio1.trimmed().isEmpty() ? 0.0 : realOr(hubRatio1, 0.0);
    const double r2 = hubRatio2.trimmed().isEmpty() ? 0.0 : realOr(hubRatio2, 0.0);
    core::helpers::QorGearRatio ratio(std::max(c1, c2), std::min(c1, c2), std::max(k1, k2), std::min(k1, k2),
                                      std::max(r1, r2), std::min(r1, r2));
    ratio.setGearHubType(hub);
    if (!ratio.validate())
        return std::nullopt;
    return ratio;
}

} // namespace gantrel::basic::controllers
