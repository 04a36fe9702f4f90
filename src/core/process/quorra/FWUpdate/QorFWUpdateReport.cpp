#include "core/process/quorra/FWUpdate/QorFWUpdateReport.h"

#include "core/process/ProcessErrorJson.h"
#include "quorra/DeviceRole.h"
#include "quorra/FirmwareType.h"
#include "quorra/ModuleType.h"

#include "core/process/data/ReportId.h"

namespace gantrel::core::process::FWUpdate {

QorFWUpdateReport::QorFWUpdateReport() : QorFWUpdateReport(QDateTime::currentDateTime()) {}

QorFWUpdateReport::QorFWUpdateReport(const QDateTime& creationTime)
    : m_creationTime(creationTime), m_reportId(data::ReportId::at(creationTime))
{
}

data::JsonObject QorFWUpdateReport::toJson() const
{
    data::JsonObject json;
    json.insert(QStringLiteral("Version"), VERSION);
    data::JsonArray written;
    if (results) {
        for (const QorFWUpdateLog& log : *results) {
            data::JsonObject entry;
            const quorra::FirmwareArticle article = log.getArticle();
            entry.insert(QStringLiteral("DeviceType"),
                         quorra::toString(quorra::ModuleTypes::role(article.getModuleType())));
            entry.insert(QStringLiteral("FirmwareType"), quorra::toString(article.getFirmwareType()));
            entry.insert(QStringLiteral("fromVersion"), log.getFromText());
            entry.insert(QStringLiteral("toVersion"), log.getToText());
            entry.insert(QStringLiteral("Succeeded"), log.isSucceeded());
            written.append(std::move(entry));
        }
    }
    json.insert(QStringLiteral("Results"), std::move(written));
    if (errors && !errors->empty())
        json.insert(QStringLiteral("Errors"), ProcessErrorJson::list(*errors));
    if (header)
        json.insert(QStringLiteral("Gantrel"), header->toJson());
    if (bike)
        json.insert(QStringLiteral("Bike"), bike->toJson());
    return json;
}

QString QorFWUpdateReport::toJSONString() const
{
    return data::JsonValue(toJson()).toJsonString();
}

} // namespace gantrel::core::process::FWUpdate
