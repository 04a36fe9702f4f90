#pragma once
// The fonts, the logo and the cell styles every block of the Quorra system report uses; loaded
// from the program's resources the first time a report needs them and shared read-only.
#include "core/helpers/pdf/Cell.h"
#include "core/helpers/pdf/Table.h"

#include <QFont>
#include <QImage>

namespace gantrel::core::data {

class QorReportStyle
{
public:
    static inline const QString REGULAR_FONT_RESOURCE =
        QStringLiteral(":/core/assets/fonts/BebasNeuePro/Bebas_Neue_Pro_Expanded_Regular.otf");
    static inline const QString BOLD_FONT_RESOURCE =
        QStringLiteral(":/core/assets/fonts/BebasNeuePro/Bebas_Neue_Pro_Expanded_Bold.otf");
    static inline const QString LOGO_RESOURCE = QStringLiteral(":/core/assets/images/VELKO_Logotype_RGB_Black.png");

    // Throws helpers::pdf::PdfError with the cause when a font or the logo cannot be loaded;
    // then every later call throws the same, so no report is written in that run.
    static const QorReportStyle& shared();

    QFont BODY_FONT;      // regular 7 pt
    QFont BODY_BOLD_FONT; // bold 7 pt
    QFont SECTION_FONT;   // bold 12 pt
    QFont TITLE_FONT;     // bold 14 pt
    QFont LOG_FONT;       // regular 4.5 pt
    QFont LOG_BOLD_FONT;  // bold 4.5 pt
    QImage LOGO;

    // A section header spanning the table's columns: bottom rule 1 pt, padding 15 / 10 / 2 / 2.
    helpers::pdf::Cell sectionHeaderCell(const QString& text, int columns) const;
    // No border, padding 3 / 3 / left / 2.
    helpers::pdf::Cell labelCell(const QString& text, double paddingLeft = 2) const;
    helpers::pdf::Cell valueCell(const QString& text) const;
    helpers::pdf::Cell headingCell(const QString& text) const;
    // An empty text without border, padding top and bottom 3.
    helpers::pdf::Cell spacerCell(int rowspan = 1) const;
    // A nested table in a cell with a 0.5 pt border on all sides and padding 0.
    static helpers::pdf::Cell framedBlock(const helpers::pdf::Table& table);

private:
    QorReportStyle() = default;
};

} // namespace gantrel::core::data
