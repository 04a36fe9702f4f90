#include "basic/controllers/QorLiveValueTexts.h"

#include "core/helpers/ValueFormatter.h"
#include "utility/TextForms.h"

#include <QDateTime>
#include <QVariant>

namespace gantrel::basic::controllers {

using core::settings::Settings;

QString QorLiveValueTexts::real(double value) { return utility::TextForms::doubleText(value); }

QString QorLiveValueTexts::real(float value) { return utility::TextForms::floatText(value); }

namespace {

QString metricText(const QVariant& value, Settings::UNIT unit)
{
    return Settings::numberText(value) + (unit == Settings::UNIT::C ? QStringLiteral(" °C") : QStringLiteral(" km/h"));
}

} // namespace

QString QorLiveValueTexts::unit(const Settings* settings, int value, Settings::UNIT unit)
{
    return settings ? settings->formatToUser(QVariant(value), unit) : metricText(QVariant(value), unit);
}

QString QorLiveValueTexts::unit(const Settings* settings, double value, Settings::UNIT unit)
{
    return settings ? settings->formatToUser(QVariant(value), unit) : metricText(QVariant(value), unit);
}

QString QorLiveValueTexts::dateTime(std::int64_t epochMs)
{
    return core::helpers::ValueFormatter::formatDate(QDateTime::fromMSecsSinceEpoch(epochMs));
}

} // namespace gantrel::basic::controllers
