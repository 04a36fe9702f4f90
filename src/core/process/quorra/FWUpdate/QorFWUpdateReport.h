#pragma once
// The report of one Quorra firmware update run: the images written, the errors stored and, when
// the updater uploads it itself, the program header and the bike block. Its id (random UUID,
// "-", creation time in epoch seconds) names the uploaded object.
#include "core/process/quorra/FWUpdate/QorFWUpdateLog.h"
#include "core/process/ProcessError.h"
#include "core/process/data/GantrelReport.h"
#include "core/process/data/JsonValue.h"
#include "core/process/quorra/data/QorBikeReport.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace gantrel::core::process::FWUpdate {

class QorFWUpdateReport
{
public:
    static inline const QString VERSION = QStringLiteral("1.0");

    // A fresh report: its id and creation time, nothing else.
    QorFWUpdateReport();
    explicit QorFWUpdateReport(const QDateTime& creationTime);

    const QString& getReportId() const { return m_reportId; }
    const QDateTime& getCreationTime() const { return m_creationTime; }

    std::optional<std::vector<QorFWUpdateLog>> results;
    std::optional<std::vector<ProcessError>> errors;
    std::optional<data::GantrelReport> header;
    std::optional<data::QorBikeReport> bike;

    // {"Version", "Results", "Errors" (only when there are errors), "Gantrel", "Bike" (each only
    // when present)}; a new object at every call.
    data::JsonObject toJson() const;
    QString toJSONString() const;

private:
    QDateTime m_creationTime;
    QString m_reportId;
};

} // namespace gantrel::core::process::FWUpdate
