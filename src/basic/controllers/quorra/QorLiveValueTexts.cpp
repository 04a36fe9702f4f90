#include "basic/controllers/quorra/QorLiveValueTexts.h"

#include "core/helpers/Utilities.h"

#include "utility/TextForms.h"

#include <QDateTime>
#include <QVariant>

namespace gantrel::basic::controllers {

QString QorLiveValueTexts::yesNo(bool value)
{
    return value ? core::helpers::Utilities::getLocalizedString(QStringLiteral("diagnosis.yes"), QStringLiteral("YES"))
                 : core::helpers::Utilities::getLocalizedString(QStringLiteral("diagnosis.no"), QStringLiteral("NO"));
}

using core::settings::Settings;

QString QorLiveValueTexts::real(double value)
{
    return utility::TextForms::doubleText(value);
}

QString QorLiveValueTexts::real(float value)
{
    return utility::TextForms::floatText(value);
}

QString QorLiveValueTexts::rounded(double value, int places)
{
    QString text = QString::number(value, 'f', places);
    if (!text.contains(QLatin1Char('.')))
        return text + QStringLiteral(".0");
    while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QLatin1String(".0")))
        text.chop(1);
    if (text == QLatin1String("-0.0"))
        text = QStringLiteral("0.0");
    return text;
}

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
    // Day first, then the time after a tab, in the local zone.
    return utility::TextForms::formatDateTime(epochMs, u"dd/MM/yyyy\tHH:mm:ss");
}

} // namespace gantrel::basic::controllers
