/*
 * Turns the outcome of one firmware run into JSON text. The caller fills the public optional parts
 * and toJson writes those that are set; Results is the exception, written as an empty array when
 * unset.
 */
#include "core/process/brenna/FWUpdate/BreFWUpdateReport.h"

#include "core/process/ProcessErrorJson.h"

#include "core/process/data/ReportId.h"

namespace gantrel::core::process::FWUpdate {

BreFWUpdateReport::BreFWUpdateReport() : BreFWUpdateReport(QDateTime::currentDateTime()) {}

// The id is derived from the same instant as the stored time, so the seconds in the id agree with
// getCreationTime.
BreFWUpdateReport::BreFWUpdateReport(const QDateTime& creationTime)
    : m_creationTime(creationTime), m_reportId(data::ReportId::at(creationTime))
{
}

QString BreFWUpdateReport::versionText(double version)
{
    QString text = QString::number(version, 'g', QLocale::FloatingPointShortest);
    // A whole number prints without a point: 2.0 gives "2" and becomes "2.0", while "2.21" stays.
    // The letters e, n and i mark exponent form, nan and inf, which a suffix would spoil.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n'))
        && !text.contains(QLatin1Char('i')))
        text += QStringLiteral(".0");
    return text;
}

data::JsonObject BreFWUpdateReport::toJson() const
{
    data::JsonObject json;
    json.insert(QStringLiteral("Version"), VERSION);
    data::JsonArray written;
    if (results) {
        for (const UpdateLog& log : *results) {
            data::JsonObject entry;
            entry.insert(QStringLiteral("fromVersion"), log.fromVersion);
            entry.insert(QStringLiteral("toVersion"), log.toVersion);
            entry.insert(QStringLiteral("Succeeded"), log.succeeded);
            written.append(std::move(entry));
        }
    }
    json.insert(QStringLiteral("Results"), std::move(written));
    if (errors)
        json.insert(QStringLiteral("Errors"), ProcessErrorJson::list(*errors));
    if (header)
        json.insert(QStringLiteral("Gantrel"), header->toJson());
    if (bike)
        json.insert(QStringLiteral("Bike"), bike->toJson());
    return json;
}

QString BreFWUpdateReport::toJSONString() const
{
    return data::JsonValue(toJson()).toJsonString();
}

} // namespace gantrel::core::process::FWUpdate
