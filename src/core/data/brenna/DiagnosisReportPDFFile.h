#pragma once
// The PDF diagnosis report of one Brenna unit: one 16-column table on A4 pages under the logo,
// its sections in a fixed order (title, comment, system overview, diagnosis test, configuration,
// bike usage, Torvel, bottom bracket, remote, live-data snapshot, fault memory, battery fault
// memory). It only formats the records the diagnosis page read; it never talks to the unit.
#include "arvion/torvel/properties/LiveData.h"
#include "core/data/brenna/DiagnosisReportInputs.h"
#include "core/data/brenna/DiagnosisReportRows.h"
#include "core/data/HeaderFooterPageEvent.h"
#include "core/helpers/MessageBundle.h"
#include "core/helpers/pdf/Table.h"
#include "core/settings/Settings.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace gantrel::core::data {

class DiagnosisReportPDFFile
{
public:
    using HeaderFooterPageEvent = data::HeaderFooterPageEvent;
    using Cells = DiagnosisReportRows::Cells;

    static inline const QString REGULAR_FONT_RESOURCE =
        QStringLiteral(":/core/assets/fonts/BebasNeuePro/Bebas_Neue_Pro_Expanded_Regular.otf");
    static inline const QString MIDDLE_FONT_RESOURCE =
        QStringLiteral(":/core/assets/fonts/BebasNeuePro/Bebas_Neue_Pro_Expanded_Middle.otf");
    static inline const QString BOLD_FONT_RESOURCE =
        QStringLiteral(":/core/assets/fonts/BebasNeuePro/Bebas_Neue_Pro_Expanded_Bold.otf");
    static inline const QString LOGO_RESOURCE = QStringLiteral(":/core/assets/images/VELKO_Logotype_RGB_Black.png");

    // The application's settings of this moment; or the settings given.
    DiagnosisReportPDFFile();
    explicit DiagnosisReportPDFFile(std::shared_ptr<const settings::Settings> settings);

    // Writes the whole report to path, built in memory and renamed into place from a temporary
    // file once complete. Any failure (a missing folder, an asset that cannot be loaded, a value
    // a section cannot do without, an absent snapshot, a missing bundle key, a failed write)
    // throws; an existing file at path then stays as it was and no temporary file is left.
    void exportDiagnosisDetailsPDF(const QString& path, const std::optional<QString>& comment,
                                   const DiagnosisReportInputs& unit,
                                   const std::optional<arvion::torvel::properties::LiveDataValues>& snapshot,
                                   const helpers::BundlePtr& bundle);

    // The same for the unit model, whose records are copied first.
    template <typename Unit>
    void exportDiagnosisDetailsPDF(const QString& path, const std::optional<QString>& comment, Unit& torvel,
                                   const arvion::torvel::properties::LiveData* snapshot, const helpers::BundlePtr& bundle)
    {
        std::optional<arvion::torvel::properties::LiveDataValues> values;
        if (snapshot)
            values = snapshot->snapshot();
        exportDiagnosisDetailsPDF(path, comment, DiagnosisReportInputs::of(torvel), values, bundle);
    }

    // Every section's cells in report order; the comment's only when it is not blank.
    Cells reportCells(const std::optional<QString>& comment, const DiagnosisReportInputs& unit,
                      const std::optional<arvion::torvel::properties::LiveDataValues>& snapshot,
                      const helpers::BundlePtr& bundle) const;

    DiagnosisReportRows::Units units(const helpers::BundlePtr& bundle) const;
    // The clock of the title's date line (local time by default).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

private:
    std::shared_ptr<const settings::Settings> m_settings;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
};

} // namespace gantrel::core::data
