/*
 * Lays out the system report as nested tables and writes it as one PDF. The constructors fix the
 * readings, extras, event log and settings; exportSystemReportPDF then stores the live data, calls
 * the generate methods in print order and puts each returned table into a cell of a single-column
 * outer table. Row texts come from QorSystemReportRows, fonts and cell styles from QorReportStyle.
 * The system overview and the live data block read m_liveData, so calling either directly needs
 * setLiveData or an export first.
 */
#include "core/data/quorra/QorDiagnosisReportPDFFile.h"

#include "core/ServiceGantrelApp.h"
#include "core/data/HeaderFooterPageEvent.h"
#include "core/data/quorra/QorReportStyle.h"
#include "core/data/ReportTitleRows.h"
#include "core/data/quorra/QorSystemReportRows.h"
#include "core/helpers/pdf/Document.h"
#include "core/helpers/pdf/PdfError.h"
#include "utility/CheckedFileWriter.h"

#include <QBuffer>
#include <QFileInfo>

namespace gantrel::core::data {

using helpers::pdf::Cell;
using helpers::pdf::Table;
using Rows = QorSystemReportRows::Rows;

namespace {

// Falls back to default-constructed settings when the application has none, so the result is never
// null and the generate methods can dereference m_settings without a check.
std::shared_ptr<const settings::Settings> currentSettings()
{
    if (auto s = ServiceGantrelApp::getSettings())
        return s;
    return std::make_shared<const settings::Settings>();
}

// Two equal columns of label and value cells.
Table groupTable(const QorReportStyle& style, const Rows& rows)
{
    Table t({1, 1});
    for (const auto& row : rows) {
        // Cells fill the two columns in the order they are added, so label and value must go in as
        // a pair; leaving one out would shift every later row.
        t.addCell(style.labelCell(row.label, row.labelPaddingLeft));
        t.addCell(style.valueCell(row.value));
    }
    return t;
}

} // namespace

QorDiagnosisReportPDFFile::QorDiagnosisReportPDFFile(QorReportReadings readings, const QVariantMap& extraValues,
                                                     std::optional<std::vector<QorReportLogRecord>> eventLog)
    : QorDiagnosisReportPDFFile(std::move(readings), extraValues, std::move(eventLog), currentSettings())
{
}

// A null settings pointer is replaced by currentSettings(). The extras are converted in the
// initialiser list, so a value of the wrong type throws before any report object exists.
QorDiagnosisReportPDFFile::QorDiagnosisReportPDFFile(QorReportReadings readings, const QVariantMap& extraValues,
                                                     std::optional<std::vector<QorReportLogRecord>> eventLog,
                                                     std::shared_ptr<const settings::Settings> settings)
    : m_readings(std::move(readings))
    , m_extras(QorReportExtras::fromMap(extraValues))
    , m_eventLog(std::move(eventLog))
    , m_settings(settings ? std::move(settings) : currentSettings())
{
}

Table QorDiagnosisReportPDFFile::generateTitle(const QString& title) const
{
    const auto& style = QorReportStyle::shared();
    Table t({1});
    auto line = [&](const QString& text, const QFont& font) {
        Cell c = Cell::text(text, font);
        // Sides run top, bottom, left, right: 2 above the text, 5 below it, 2 at either side.
        c.setPadding(Cell::Sides{2, 5, 2, 2});
        t.addCell(c);
    };
    line(title, style.TITLE_FONT);
    line(QorSystemReportRows::generatedBy(ServiceGantrelApp::getRole(), ServiceGantrelApp::getUser()), style.BODY_FONT);
    // The clock is asked on each call, so the line carries the time the title is built, not the
    // time of construction. setClock needs a callable function: an empty std::function throws
    // std::bad_function_call here.
    line(ReportTitleRows::titleDate(m_clock()), style.BODY_FONT);
    line(ReportTitleRows::versionLine(ServiceGantrelApp::getGantrelVersion()), style.BODY_FONT);
    return t;
}

// An empty list gives a table without cells; the export tests for that and adds no block.
Table QorDiagnosisReportPDFFile::generateNotes(const QStringList& notes) const
{
    const auto& style = QorReportStyle::shared();
    Table t({1});
    for (const QString& note : notes) {
        Cell c = Cell::text(note, style.BODY_FONT);
        c.setPadding(Cell::Sides{2, 5, 2, 2});
        t.addCell(c);
    }
    return t;
}

// The blank test is the caller's: given a blank comment, this still builds the header and the
// bordered cell.
Table QorDiagnosisReportPDFFile::generateUserComment(const QString& comment) const
{
    const auto& style = QorReportStyle::shared();
    Table t({1});
    t.addCell(style.sectionHeaderCell(QStringLiteral("COMMENT"), 1));
    Cell c = Cell::text(ReportTitleRows::commentText(comment), style.BODY_FONT);
    c.setBorder(Cell::Sides::all(0.5)).setPadding(Cell::Sides{10, 10, 5, 2});
    t.addCell(c);
    return t;
}

Table QorDiagnosisReportPDFFile::generateCustomerSystemOverview() const
{
    const auto& style = QorReportStyle::shared();
    Table t({47, 6, 47});
    t.addCell(style.sectionHeaderCell(QStringLiteral("SYSTEM OVERVIEW"), 3));
    t.addCell(style.headingCell(QStringLiteral("DRIVE UNIT")));
    t.addCell(style.spacerCell());
    t.addCell(style.headingCell(QStringLiteral("DISPLAY")));
    // The drive unit block spans three rows, beside the display values, the BATTERY heading and
    // the battery values. With the spacer below also spanning three, the next cells added all land
    // in the third column.
    t.addCell(
        QorReportStyle::framedBlock(groupTable(style, QorSystemReportRows::driveUnit(m_readings, m_extras, *m_settings)))
            .setRowspan(3));
    t.addCell(style.spacerCell(3));
    t.addTable(groupTable(style, QorSystemReportRows::display(m_readings, m_extras)));
    t.addCell(style.headingCell(QStringLiteral("BATTERY")));
    t.addTable(groupTable(style, QorSystemReportRows::battery(m_readings, m_extras)));
    // Built before the branch because both layouts print it: in the third column beside MISC, or
    // in the first column when there is no misc data.
    const Table bike = groupTable(style, QorSystemReportRows::bike(m_readings));
    if (QorSystemReportRows::hasMisc(m_liveData)) {
        t.addCell(style.headingCell(QStringLiteral("MISC")));
        t.addCell(style.spacerCell());
        t.addCell(style.headingCell(QStringLiteral("BIKE")));
        t.addTable(groupTable(style, QorSystemReportRows::misc(m_readings, m_extras, m_liveData)));
        t.addCell(style.spacerCell(3));
        t.addTable(bike);
    } else {
        t.addCell(style.headingCell(QStringLiteral("BIKE")));
        t.addCell(style.spacerCell());
        // Without a MISC group the second and third columns still need cells, or the bike values
        // would move up into the heading row.
        t.addCell(style.spacerCell());
        t.addTable(bike);
        t.addCell(style.spacerCell(3));
        t.addCell(style.spacerCell(3));
    }
    return t;
}

Table QorDiagnosisReportPDFFile::generateConfigurationView() const
{
    const auto& style = QorReportStyle::shared();
    const Rows rows = QorSystemReportRows::configuration(m_readings, m_extras, *m_settings);
    // Six columns hold three label and value pairs per row, so entry 4 (index 3) starts the second
    // row.
    Table values({17, 13, 17, 15, 23, 15});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Cell label = style.labelCell(rows[i].label, rows[i].labelPaddingLeft);
        Cell value = style.valueCell(rows[i].value);
        // The last three entries get 10 below them to keep the text off the frame: with 12
        // entries, indexes 9, 10 and 11. Adding 3 to i instead of subtracting it from the unsigned
        // size avoids a wrap-around for lists shorter than three.
        if (i + 3 >= rows.size()) {
            label.setPaddingBottom(10);
            value.setPaddingBottom(10);
        }
        values.addCell(label);
        values.addCell(value);
    }
    Table t({1});
    t.addCell(style.sectionHeaderCell(QStringLiteral("SYSTEM CONFIGURATION"), 1));
    t.addCell(QorReportStyle::framedBlock(values));
    return t;
}

Table QorDiagnosisReportPDFFile::generateRidingBehaviourView() const
{
    const auto& style = QorReportStyle::shared();
    Table modes({10, 30, 30, 30});
    modes.addCell(style.headingCell(QStringLiteral("MODE")).setPaddingLeft(5));
    for (const char* heading : {"MAX POWER", "SUPPORT RELATION", "RAMP-UP"})
        modes.addCell(style.headingCell(QString::fromLatin1(heading)).setAlign(Cell::Align::Center));
    const auto rows = QorSystemReportRows::ridingBehaviour(m_readings);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The last row gets 10 below it instead of 3, as clearance from the frame.
        const double bottom = r + 1 == rows.size() ? 10 : 3;
        modes.addCell(Cell::text(rows[r][0], style.BODY_BOLD_FONT).setPadding(Cell::Sides{3, bottom, 5, 2}));
        // Each row must supply four texts: the mode name at index 0, set in bold above, and the
        // three centred values at 1 to 3, matching the headings.
        for (std::size_t c = 1; c < 4; ++c)
            modes.addCell(Cell::text(rows[r][c], style.BODY_FONT)
                              .setPadding(Cell::Sides{3, bottom, 2, 2})
                              .setAlign(Cell::Align::Center));
    }
    Table t({1});
    t.addCell(style.sectionHeaderCell(QStringLiteral("RIDING BEHAVIOUR"), 1));
    t.addCell(QorReportStyle::framedBlock(modes));
    return t;
}

Table QorDiagnosisReportPDFFile::generateLiveDataView() const
{
    const auto& style = QorReportStyle::shared();
    Table t({30, 5, 30, 5, 30});
    t.addCell(style.sectionHeaderCell(QStringLiteral("SYSTEM LIVE DATA"), 5));
    t.addCell(style.headingCell(QStringLiteral("SYSTEM STATUS")));
    t.addCell(style.spacerCell());
    t.addCell(style.headingCell(QStringLiteral("ELECTRICAL VALUES")));
    t.addCell(style.spacerCell());
    t.addCell(style.headingCell(QStringLiteral("MOTOR VALUES")));
    t.addCell(QorReportStyle::framedBlock(groupTable(style, QorSystemReportRows::systemStatus(m_liveData, m_readings))));
    // Both spacers span three rows: these values, the next headings and the next values. That is
    // why the second group of headings and tables below is added without spacers; its cells fall
    // into columns 1, 3 and 5.
    t.addCell(style.spacerCell(3));
    t.addTable(groupTable(style, QorSystemReportRows::electricalValues(m_liveData)));
    t.addCell(style.spacerCell(3));
    t.addTable(groupTable(style, QorSystemReportRows::motorValues(m_liveData)));
    t.addCell(style.headingCell(QStringLiteral("SYSTEM TEMPERATURES")));
    t.addCell(style.headingCell(QStringLiteral("USER VALUES")));
    t.addCell(style.headingCell(QStringLiteral("DISPLAY")));
    t.addTable(groupTable(style, QorSystemReportRows::temperatures(m_liveData, *m_settings)));
    t.addTable(groupTable(style, QorSystemReportRows::userValues(m_liveData)));
    t.addTable(groupTable(style, QorSystemReportRows::displayValues(m_liveData)));
    return t;
}

Table QorDiagnosisReportPDFFile::generateLogList(const std::vector<QorReportLogRecord>& logs) const
{
    const auto& style = QorReportStyle::shared();
    // Seventeen relative widths, one per log column. The headings and each log row must also have
    // 17 texts, and the colspans here must change with them.
    Table t({3, 4, 12, 5, 3.5, 10, 8, 5.5, 5, 3, 2, 7, 6, 6, 6, 6, 6});
    t.addCell(style.sectionHeaderCell(QStringLiteral("EVENT LOG"), 17));
    // An empty log still prints its header and a NO LOGS line, which tells the reader that a log
    // was read; an absent log never gets here, as the export omits the block.
    if (logs.empty()) {
        t.addCell(Cell::text(QStringLiteral("NO LOGS"), style.BODY_FONT)
                      .setBorder(Cell::Sides{0.5, 1, 0, 0})
                      .setPadding(Cell::Sides::all(2))
                      .setColspan(17));
        return t;
    }
    const QStringList& headings = QorSystemReportRows::logHeadings();
    // Each cell draws its left edge and only the last one its right, so neighbours don't double
    // the line. The top edge belongs to the headings alone; log rows draw only their bottom edge,
    // for the same reason.
    for (qsizetype i = 0; i < headings.size(); ++i)
        t.addCell(Cell::text(headings[i], style.LOG_BOLD_FONT)
                      .setBorder(Cell::Sides{0.5, 0.5, 0.5, i + 1 == headings.size() ? 0.5 : 0})
                      .setPadding(Cell::Sides::all(2)));
    for (const QStringList& row : QorSystemReportRows::logRows(logs, ServiceGantrelApp::getCoreBundle()))
        for (qsizetype i = 0; i < row.size(); ++i)
            t.addCell(Cell::text(row[i], style.LOG_FONT)
                          .setBorder(Cell::Sides{0, 0.5, 0.5, i + 1 == row.size() ? 0.5 : 0})
                          .setPadding(Cell::Sides::all(2)));
    return t;
}

void QorDiagnosisReportPDFFile::exportSystemReportPDF(const QString& path, const std::optional<QString>& comment,
                                                      const helpers::QorLiveData& liveData)
{
    // Must come before the blocks are built, since they read the member and not the parameter. The
    // snapshot stays in place even if the export fails later.
    m_liveData = liveData;
    const auto& style = QorReportStyle::shared();

    // A failed build never leaves a broken report or loses the one already at path: the document
    // is built in memory and handed whole to the checked file writer.
    QByteArray pdf;
    QBuffer file(&pdf);
    file.open(QIODevice::WriteOnly);
    {
        // The document lives in its own scope, so it is closed and destroyed before the buffer it
        // writes to is closed and the bytes are used.
        helpers::pdf::Document document(&file, QPageSize(QPageSize::A4), helpers::pdf::Document::Margins{30, 30, 60, 40});
        // The second point is the opposite corner, not a size: the box runs from x 60 to 470 and y
        // 20 to 820, so it is 410 wide and 800 high.
        document.setArtBox(QRectF(QPointF(60, 20), QPointF(470, 820)));
        document.setPageEvent(std::make_shared<HeaderFooterPageEvent>(style.LOGO));
        document.open();

        Table outer({1});
        auto addBlock = [&](const Table& block) { outer.addCell(Cell::table(block).setPadding(Cell::Sides::all(2))); };
        addBlock(generateTitle(m_title));
        if (!m_notes.isEmpty())
            addBlock(generateNotes(m_notes));
        // The dereference below depends on this test counting an absent comment as blank.
        if (!ReportTitleRows::isBlankComment(comment))
            addBlock(generateUserComment(*comment));
        addBlock(generateCustomerSystemOverview());
        addBlock(generateConfigurationView());
        addBlock(generateRidingBehaviourView());
        addBlock(generateLiveDataView());
        if (m_eventLog)
            addBlock(generateLogList(*m_eventLog));

        document.add(outer);
        document.close();
    }
    file.close();
    QString error;
    // The writer reports failure through its return value; it is turned into an exception so that
    // callers see a failed write the same way as a failed build.
    if (!utility::CheckedFileWriter::write(path, pdf, &error))
        throw helpers::pdf::PdfError(error.toStdString());
}

} // namespace gantrel::core::data
