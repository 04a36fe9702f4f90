#pragma once
// The report of one Torvel firmware update: the versions and the outcome, the run's error, the
// program header and the unit's records. Its id (random UUID, "-", creation time in epoch
// seconds) names the uploaded object.
#include "core/process/ProcessError.h"
#include "core/process/brenna/data/BreBikeReport.h"
#include "core/process/data/GantrelReport.h"
#include "core/process/data/JsonValue.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace gantrel::core::process::FWUpdate {

class BreFWUpdateReport
{
public:
    static inline const QString VERSION = QStringLiteral("1.0");

    // One flashed firmware: versions as the shortest decimal text ("2.21", "0.0").
    struct UpdateLog
    {
        QString fromVersion;
        QString toVersion;
        bool succeeded = false;
    };

    BreFWUpdateReport();
    explicit BreFWUpdateReport(const QDateTime& creationTime);

    const QString& getReportId() const { return m_reportId; }
    const QDateTime& getCreationTime() const { return m_creationTime; }

    std::optional<std::vector<UpdateLog>> results;
    std::optional<std::vector<ProcessError>> errors;
    std::optional<data::GantrelReport> header;
    std::optional<data::BreBikeReport> bike;

    // {"Version", "Results", "Errors" (only when set), "Gantrel", "Bike" (each only when set)}.
    data::JsonObject toJson() const;
    QString toJSONString() const;

    // The shortest decimal text of a version that reads back as the same double ("2.2", "0.0").
    static QString versionText(double version);

private:
    QDateTime m_creationTime;
    QString m_reportId;
};

} // namespace gantrel::core::process::FWUpdate
