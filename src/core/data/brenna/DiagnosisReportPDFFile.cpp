/*
 * Turns one unit's copied records into a finished PDF file. The export loads the logo and fonts,
 * collects the section cells as plain descriptions, converts each into a PDF cell and adds them to
 * one outer table in a document held in memory. Only the completed bytes go to the file writer, so
 * an exception on the way ends the export before the target is touched. Settings are fixed at
 * construction, while role and program version are read from the application at each export.
 */
#include "core/data/brenna/DiagnosisReportPDFFile.h"

#include "core/ServiceGantrelApp.h"
#include "core/data/brenna/DiagnosisReportError.h"
#include "core/data/ReportTitleRows.h"
#include "core/helpers/pdf/Document.h"
#include "core/helpers/pdf/FontFile.h"
#include "core/helpers/pdf/PdfError.h"
#include "utility/CheckedFileWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

// Kept outside all namespaces because Q_INIT_RESOURCE declares a function that must be found in
// the global namespace; used inside one, it would not link.
static void initDiagnosisReportResources()
{
    Q_INIT_RESOURCE(systemreport_assets);
}

namespace gantrel::core::data {

using helpers::pdf::Table;
using PdfCell = helpers::pdf::Cell;
using ReportCell = DiagnosisReportRows::Cell;

namespace {

// Does not return null: without application settings a default-constructed set is used, so units()
// can use m_settings unchecked.
std::shared_ptr<const settings::Settings> currentSettings()
{
    if (auto s = ServiceGantrelApp::getSettings())
        return s;
    return std::make_shared<const settings::Settings>();
}

struct Fonts
{
    QFont text;
    QFont heading;
    QFont title;
    QFont fallback;

    // The switch names each font kind, and Text falls out of it to the final return, which also
    // catches a value outside the enumeration.
    const QFont& of(ReportCell::Font font) const
    {
        switch (font) {
        case ReportCell::Font::Heading:
            return heading;
        case ReportCell::Font::Title:
            return title;
        case ReportCell::Font::Default:
            return fallback;
        case ReportCell::Font::Text:
            break;
        }
        return text;
    }
};

PdfCell::Sides sides(const DiagnosisReportRows::Sides& s)
{
    return PdfCell::Sides{s.top, s.bottom, s.left, s.right};
}

// A cell with nested cells becomes a one-column table with one inner cell per row, built by
// recursion, and its own text is then ignored. Styling comes after the branch because out is
// assigned whole there, which would discard anything set earlier.
PdfCell toPdf(const ReportCell& cell, const Fonts& fonts)
{
    PdfCell out;
    if (!cell.nested.empty()) {
        Table nested({1});
        for (const ReportCell& inner : cell.nested)
            nested.addCell(toPdf(inner, fonts));
        out = PdfCell::table(nested);
    } else {
        out = PdfCell::text(cell.text, fonts.of(cell.font));
    }
    out.setColspan(cell.span)
        .setPadding(sides(cell.padding))
        .setBorder(sides(cell.border))
        .setBorderColor(cell.borderColor)
        .setBackground(cell.background);
    return out;
}

} // namespace

DiagnosisReportPDFFile::DiagnosisReportPDFFile() : DiagnosisReportPDFFile(currentSettings()) {}

DiagnosisReportPDFFile::DiagnosisReportPDFFile(std::shared_ptr<const settings::Settings> settings)
    : m_settings(settings ? std::move(settings) : currentSettings())
{
}

DiagnosisReportRows::Units DiagnosisReportPDFFile::units(const helpers::BundlePtr& bundle) const
{
    return DiagnosisReportRows::Units{bundle, m_settings->getDistanceSystem(), m_settings->getTemperatureSystem()};
}

DiagnosisReportPDFFile::Cells
DiagnosisReportPDFFile::reportCells(const std::optional<QString>& comment, const DiagnosisReportInputs& unit,
                                    const std::optional<arvion::torvel::properties::LiveDataValues>& snapshot,
                                    const helpers::BundlePtr& bundle) const
{
    // Checked before any section is built, since the diagnosis test dereferences the bundle.
    if (!bundle)
        throw DiagnosisReportError("The diagnosis report needs the page's message bundle");
    const auto u = units(bundle);
    // Read once, so the role printed in the title is also the one that limits the battery rows.
    const auth::AuthRoles role = ServiceGantrelApp::getRole();
    Cells out;
    auto add = [&out](Cells section) {
        out.insert(out.end(), std::make_move_iterator(section.begin()), std::make_move_iterator(section.end()));
    };
    add(DiagnosisReportRows::title(role, m_clock(), ServiceGantrelApp::getGantrelVersion()));
    if (!ReportTitleRows::isBlankComment(comment))
        add(DiagnosisReportRows::userComment(*comment));
    add(DiagnosisReportRows::systemOverview(unit));
    add(DiagnosisReportRows::diagnosisTest(unit, *bundle));
    add(DiagnosisReportRows::configuration(unit, u));
    add(DiagnosisReportRows::bikeUsage(unit, u));
    add(DiagnosisReportRows::torvelData(unit));
    add(DiagnosisReportRows::bottomBracket(unit));
    add(DiagnosisReportRows::remote(unit));
    add(DiagnosisReportRows::liveData(snapshot, u));
    add(DiagnosisReportRows::faultMemory(unit));
    add(DiagnosisReportRows::batteryFaultMemory(unit, role));
    return out;
}

void DiagnosisReportPDFFile::exportDiagnosisDetailsPDF(
    const QString& path, const std::optional<QString>& comment, const DiagnosisReportInputs& unit,
    const std::optional<arvion::torvel::properties::LiveDataValues>& snapshot, const helpers::BundlePtr& bundle)
{
    // The logo and the three faces are loaded for this export only.
    initDiagnosisReportResources();
    QImage logo(LOGO_RESOURCE, "PNG");
    if (logo.isNull())
        throw helpers::pdf::PdfError("Logo " + LOGO_RESOURCE.toStdString() + " cannot be read");
    const auto regular = helpers::pdf::FontFile::fromFile(REGULAR_FONT_RESOURCE);
    const auto middle = helpers::pdf::FontFile::fromFile(MIDDLE_FONT_RESOURCE);
    const auto bold = helpers::pdf::FontFile::fromFile(BOLD_FONT_RESOURCE);
    Fonts fonts{regular.font(7), middle.font(10), bold.font(14), QFont(QStringLiteral("Helvetica"))};
    fonts.fallback.setPointSizeF(12);

    // An empty path or missing folder is refused here, before the document is laid out.
    const QFileInfo target(path);
    if (path.isEmpty() || !target.absoluteDir().exists())
        throw DiagnosisReportError("Cannot write " + path.toStdString() + ": the folder does not exist");

    // The document is built in memory and handed whole to the checked file writer, so a failed
    // section never leaves a broken report or loses the one already at path.
    QByteArray pdf;
    QBuffer file(&pdf);
    file.open(QIODevice::WriteOnly);
    {
        helpers::pdf::Document document(&file, QPageSize(QPageSize::A4), helpers::pdf::Document::Margins{30, 30, 60, 40});
        // A4 is 842 points high, so the upper edge at 820 starts the logo band 22 points below the
        // top of the page.
        document.setArtBox(QRectF(QPointF(60, 20), QPointF(470, 820)));
        document.setPageEvent(std::make_shared<HeaderFooterPageEvent>(logo.convertToFormat(QImage::Format_RGB888)));
        document.open();
        // Equal weights make the columns equally wide, so a cell's span alone sets its share of
        // the width.
        Table outer(std::vector<double>(DiagnosisReportRows::kColumns, 1.0));
        for (const ReportCell& cell : reportCells(comment, unit, snapshot, bundle))
            outer.addCell(toPdf(cell, fonts));
        document.add(outer);
        document.close();
    }
    // The inner block has already closed and destroyed the document, which writes into this
    // buffer; only now does pdf hold the whole file.
    file.close();
    QString error;
    if (!utility::CheckedFileWriter::write(path, pdf, &error))
        throw DiagnosisReportError(error.toStdString());
}

} // namespace gantrel::core::data
