#pragma once
// The PDF system report of one Quorra bike: title, comment, system overview, configuration,
// riding behaviour, live data and event log on A4 pages under the logo. It only formats the
// values the system overview page read; it never talks to the bike.
#include "core/data/quorra/QorReportExtras.h"
#include "core/data/quorra/QorReportLogRecord.h"
#include "core/data/quorra/QorReportReadings.h"
#include "core/helpers/quorra/QorLiveData.h"
#include "core/helpers/pdf/Table.h"
#include "core/settings/Settings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace gantrel::core::data {

class QorDiagnosisReportPDFFile
{
public:
    static inline const QString TITLE = QStringLiteral("VELKO QUORRA SYSTEM REPORT");

    // Copies the extra values (throws ExtraValueTypeError for a wrong type) and keeps the
    // application's settings of this moment; eventLog is absent when the page read no log.
    QorDiagnosisReportPDFFile(QorReportReadings readings, const QVariantMap& extraValues,
                              std::optional<std::vector<QorReportLogRecord>> eventLog);
    // The same with the settings given.
    QorDiagnosisReportPDFFile(QorReportReadings readings, const QVariantMap& extraValues,
                              std::optional<std::vector<QorReportLogRecord>> eventLog,
                              std::shared_ptr<const settings::Settings> settings);
    virtual ~QorDiagnosisReportPDFFile() = default;

    // Writes the report to path through a temporary file in the same folder, renamed into place
    // once the document is complete; on any failure the temporary file is removed, an existing
    // file at path stays as it was, and the error propagates.
    void exportSystemReportPDF(const QString& path, const std::optional<QString>& comment,
                               const helpers::QorLiveData& liveData);

    virtual helpers::pdf::Table generateTitle(const QString& title) const;
    virtual helpers::pdf::Table generateUserComment(const QString& comment) const;
    virtual helpers::pdf::Table generateCustomerSystemOverview() const;
    virtual helpers::pdf::Table generateConfigurationView() const;
    virtual helpers::pdf::Table generateRidingBehaviourView() const;
    virtual helpers::pdf::Table generateLiveDataView() const;
    virtual helpers::pdf::Table generateLogList(const std::vector<QorReportLogRecord>& logs) const;

    const QorReportExtras& extras() const { return m_extras; }
    const QString& title() const { return m_title; }
    // The snapshot of the last export (empty before).
    const helpers::QorLiveData& liveData() const { return m_liveData; }
    void setLiveData(const helpers::QorLiveData& liveData) { m_liveData = liveData; }
    // Lines placed right after the title, one per note: what the report leaves out and why,
    // and the language the format fixes when the reader's differs. None by default.
    void setNotes(QStringList notes) { m_notes = std::move(notes); }
    const QStringList& notes() const { return m_notes; }
    virtual helpers::pdf::Table generateNotes(const QStringList& notes) const;
    // The clock of the title's date line (local time by default).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    QorReportReadings m_readings;
    QorReportExtras m_extras;
    std::optional<std::vector<QorReportLogRecord>> m_eventLog;
    std::shared_ptr<const settings::Settings> m_settings;
    QString m_title = TITLE;
    helpers::QorLiveData m_liveData;
    QStringList m_notes;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
};

} // namespace gantrel::core::data
