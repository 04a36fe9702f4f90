// The PDF table layer: cell placement with spans, rows flowing over pages without being split,
// rows taller than a page split between their nested rows, page events, font loading.
#include "core/helpers/pdf/Document.h"
#include "core/helpers/pdf/FontFile.h"
#include "core/helpers/pdf/PdfError.h"
#include "core/helpers/pdf/Table.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <numeric>

using namespace gantrel::core::helpers::pdf;

namespace {

// The macro has to be a string literal, because it is joined with the rest of the path at compile
// time.
const QString kFontDir = QStringLiteral(GANTREL_TEST_SOURCE_DIR "/../src/core/assets/fonts/BebasNeuePro/");
const QString kFontPath = kFontDir + "Bebas_Neue_Pro_Expanded_Regular.otf";

// The font file is loaded on the first call and kept for the rest of the process. Call it from
// running tests, not from a static initialiser elsewhere, as kFontPath might not be set yet.
QFont bodyFont()
{
    static const FontFile file = FontFile::fromFile(kFontPath);
    return file.font(7);
}

// The text of each page, as pdftotext reads it.
QStringList pageTexts(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    // pdftotext ends each page with a form feed, so three pages split into four pieces. The empty
    // last piece is dropped, or the page count would be one too high.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Records the page numbers in the order in which the document reports them, and prints a numbered
// header so that the extracted text shows which page it came from.
class CountingEvent : public PageEvent
{
public:
    void onStartPage(const Document&, QPainter& painter, int page) override
    {
        starts.push_back(page);
        painter.setFont(bodyFont());
        // A height of 20 lies above the text area, which starts at 60 with the margins used in
        // write(), so the header cannot run into the table.
        painter.drawText(QPointF(40, 20), QStringLiteral("HEADER%1").arg(page));
    }
    void onEndPage(const Document&, QPainter&, int page) override { ends.push_back(page); }
    std::vector<int> starts;
    std::vector<int> ends;
};

// Holds copies, so a test can look at the result after the document is gone.
struct Written
{
    QString path;
    int pages;
    std::vector<int> starts;
    std::vector<int> ends;
};

// The file name is fixed, so a second call with the same directory replaces the first result.
Written write(const QTemporaryDir& dir, const Table& table)
{
    Written w;
    w.path = dir.filePath(QStringLiteral("out.pdf"));
    QFile file(w.path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // Ownership is shared with the document, so the recorded pages can still be read after doc is
    // destroyed.
    auto event = std::make_shared<CountingEvent>();
    {
        // The inner scope destroys doc while the file it writes to is still open. The side margins
        // of 30 each leave 535 of the 595 pt of an A4 page for the table.
        Document doc(&file, QPageSize(QPageSize::A4), Document::Margins{30, 30, 60, 40});
        doc.setPageEvent(event);
        doc.open();
        doc.add(table);
        doc.close();
        w.pages = doc.pageCount();
    }
    file.close();
    w.starts = event->starts;
    w.ends = event->ends;
    return w;
}

} // namespace

// Cells are added without coordinates and fill the grid from left to right, row by row, skipping
// places that a span from above still holds. S holds column 1 in rows 1 to 3 and C holds column 0
// in rows 2 to 4, so D and E both land in column 2, and row 3 takes only one new cell.
TEST(PdfTableTest, CellsArePlacedAroundSpans)
{
    // Three columns: a row-spanning cell keeps its column free in the rows below it.
    Table t({47, 6, 47});
    t.addCell(Cell::text("H", bodyFont()).setColspan(3));
    t.addCell(Cell::text("A", bodyFont()));
    t.addCell(Cell::text("S", bodyFont()).setRowspan(3));
    t.addCell(Cell::text("B", bodyFont()));
    t.addCell(Cell::text("C", bodyFont()).setRowspan(3));
    t.addCell(Cell::text("D", bodyFont()));
    t.addCell(Cell::text("E", bodyFont()));
    t.addCell(Cell::text("F", bodyFont()));
    t.addCell(Cell::text("G", bodyFont()).setColspan(5).setRowspan(3));
    struct Want
    {
        int row, column, rowspan, colspan;
    };
    const auto places = t.placements();
    ASSERT_EQ(places.size(), 9u);
    // "F" takes the column "S" frees after row 3; "G" is cut to the last column and the last row.
    const std::vector<Want> expected{{0, 0, 1, 3}, {1, 0, 1, 1}, {1, 1, 3, 1}, {1, 2, 1, 1}, {2, 0, 3, 1},
                                     {2, 2, 1, 1}, {3, 2, 1, 1}, {4, 1, 1, 1}, {4, 2, 1, 1}};
    for (std::size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(places[i].row, expected[i].row) << i;
        EXPECT_EQ(places[i].column, expected[i].column) << i;
        EXPECT_EQ(places[i].rowspan, expected[i].rowspan) << i;
        EXPECT_EQ(places[i].colspan, expected[i].colspan) << i;
    }
    // Rows 0 to 4. The rowspan of 3 on G adds none, as no later cell starts a row there.
    EXPECT_EQ(t.rowCount(), 5);
    EXPECT_THROW(Table({}), std::invalid_argument);
    EXPECT_THROW(Table({3, 0}), std::invalid_argument);
}

// Every ROW label must be on exactly one page, together with the X, Y and Z lines of the same
// number.
TEST(PdfDocumentTest, RowsMoveWholeToTheNextPage)
{
    QTemporaryDir dir;
    // Each row: a label and a nested table of three lines; 120 rows need several pages.
    Table table({30, 70});
    for (int i = 1; i <= 120; ++i) {
        table.addCell(Cell::text(QStringLiteral("ROW%1").arg(i), bodyFont()));
        // With a single column the three cells stack as three rows, which gives each outer row
        // inner boundaries at which it could wrongly be split.
        Table nested({1});
        for (const char* part : {"X", "Y", "Z"})
            nested.addCell(Cell::text(QStringLiteral("%1%2").arg(QLatin1String(part)).arg(i), bodyFont()));
        table.addTable(nested);
    }
    const Written w = write(dir, table);
    const QStringList pages = pageTexts(w.path);
    ASSERT_GT(w.pages, 1);
    ASSERT_EQ(pages.size(), w.pages);
    std::vector<int> expectedPages(static_cast<std::size_t>(w.pages));
    // Gives 1, 2 and so on up to the page count, so the comparisons show that each page started
    // and ended once, in order.
    std::iota(expectedPages.begin(), expectedPages.end(), 1);
    EXPECT_EQ(w.starts, expectedPages);
    EXPECT_EQ(w.ends, expectedPages);
    for (int i = 1; i <= 120; ++i) {
        int seen = 0;
        for (const QString& page : pages) {
            // The word boundaries keep ROW1 from matching ROW10 or ROW112.
            const QRegularExpression row(QStringLiteral("\\bROW%1\\b").arg(i));
            if (!page.contains(row))
                continue;
            ++seen;
            for (const char* part : {"X", "Y", "Z"})
                EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("\\b%1%2\\b").arg(QLatin1String(part)).arg(i))))
                    << "row " << i << " split at " << part;
        }
        // Exactly one page rules out both a lost row and a label drawn again after a page break.
        EXPECT_EQ(seen, 1) << i;
    }
    for (int p = 0; p < pages.size(); ++p)
        EXPECT_TRUE(pages[p].contains(QStringLiteral("HEADER%1").arg(p + 1)));
}

// The holder cell carries all 300 log rows and fits on no page, so moving it whole to the next
// page cannot help. It has to break between log rows, and no line may be lost or repeated at a
// break.
TEST(PdfDocumentTest, ARowTallerThanAPageIsSplitBetweenItsNestedRows)
{
    QTemporaryDir dir;
    Table outer({1});
    outer.addCell(Cell::text(QStringLiteral("TITLE"), bodyFont()));
    Table log({10, 90});
    for (int i = 1; i <= 300; ++i) {
        log.addCell(Cell::text(QString::number(i), bodyFont()));
        // arg() replaces both places of the number, but only the first follows LINE directly, so
        // the search below finds one match for each cell.
        log.addCell(Cell::text(
            QStringLiteral("LINE%1 A LONG TEXT THAT WRAPS OVER TWO LINES IN ITS NARROW CELL %1").arg(i), bodyFont()));
    }
    Cell holder = Cell::table(log);
    outer.addCell(holder.setPadding(Cell::Sides::all(2)));
    const Written w = write(dir, outer);
    const QStringList pages = pageTexts(w.path);
    // Three pages mean that the holder row was cut at least once, even if it began on a new page
    // after the title.
    ASSERT_GE(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("TITLE")));
    for (int i = 1; i <= 300; ++i) {
        // Adds up matches and not pages, so a line drawn twice on the same page is noticed too.
        int seen = 0;
        for (const QString& page : pages)
            seen += page.count(QRegularExpression(QStringLiteral("\\bLINE%1\\b").arg(i)));
        EXPECT_EQ(seen, 1) << i;
    }
}

TEST(PdfDocumentTest, NamesTooWideForTheirCellBreakAfterAnUnderscore)
{
    QTemporaryDir dir;
    // The narrow column fits "FCT_TEST_" but not the whole name, as in the event-log table.
    QBuffer probe;
    // The buffer only gives the writer a target; its content is not used. At 72 dpi one device
    // unit is one point, so the measured widths can serve as column widths.
    probe.open(QIODevice::WriteOnly);
    QPdfWriter device(&probe);
    device.setResolution(72);
    const QFontMetricsF metrics(bodyFont(), &device);
    const double whole = metrics.horizontalAdvance(QStringLiteral("FCT_TEST_MODE"));
    const double head = metrics.horizontalAdvance(QStringLiteral("FCT_TEST_"));
    // Makes sure that a width exists between the two with 10 percent to spare on each side. With a
    // head of 40 and a whole of 60, the limits are 44 and 54 and the column becomes 49.
    ASSERT_LT(head * 1.1, whole * 0.9);
    const double column = (head * 1.1 + whole * 0.9) / 2;
    // The 60 is the sum of the side margins in write() and has to change with them. The two
    // columns then add up to the full text width, so the first keeps its measured size.
    const double available = QPageSize(QPageSize::A4).size(QPageSize::Point).width() - 60;
    Table table({column, available - column});
    // A bar separates the lines expected in the output. DEV_STATUS has an underscore too but stays
    // whole, so a break comes only where the name is too wide.
    const struct
    {
        const char* text;
        const char* lines;
    } cases[] = {
        {"FCT_TEST_MODE", "FCT_TEST_|MODE"}, {"DEV_STATUS", "DEV_STATUS"}, // fits as it is
    };
    for (const auto& c : cases) {
        // Without padding the text gets the whole column width that was calculated above.
        table.addCell(Cell::text(QString::fromLatin1(c.text), bodyFont()).setPadding(Cell::Sides::all(0)));
        table.addCell(Cell::text(QString(), bodyFont()).setPadding(Cell::Sides::all(0)));
    }
    const Written w = write(dir, table);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {w.path, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    QStringList lines;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty() && !line.startsWith(QLatin1String("HEADER")))
            lines << line.trimmed();
    QStringList expected;
    for (const auto& c : cases)
        expected << QString::fromLatin1(c.lines).split(QLatin1Char('|'));
    EXPECT_EQ(lines.join('|').toStdString(), expected.join('|').toStdString());
}

TEST(PdfDocumentTest, DataThatIsNoFontIsRefused)
{
    EXPECT_THROW(FontFile(QStringLiteral("x.otf"), QByteArray("not a font")), PdfError);
    EXPECT_THROW(FontFile::fromFile(QStringLiteral("/nonexistent/x.otf")), PdfError);
    const FontFile bold = FontFile::fromFile(kFontDir + "Bebas_Neue_Pro_Expanded_Bold.otf");
    EXPECT_EQ(bold.styleName(), QStringLiteral("Bold"));
    // A fractional size must survive; a whole-number point size would turn 4.5 into 4 or 5.
    EXPECT_DOUBLE_EQ(bold.font(4.5).pointSizeF(), 4.5);
}

TEST(PdfDocumentTest, CellsFillTheirBackgroundAndDrawBordersInTheirColour)
{
    QTemporaryDir dir;
    // Two full-width rows, 100 pt tall: a plain one with a thick red bottom rule over a shaded one,
    // whose fill must not cover the half of the rule that lies in it.
    Table table({1});
    // The sides are given as top, bottom, left, right: 50 and 50 make up the height of the row, as
    // the empty text adds none, and the 4 is the bottom rule.
    table.addCell(Cell::text(QString(), bodyFont())
                      .setPadding(Cell::Sides{50, 50, 2, 2})
                      .setBorder(Cell::Sides{0, 4, 0, 0})
                      .setBorderColor(QColor(200, 0, 0)));
    table.addCell(
        Cell::text(QString(), bodyFont()).setPadding(Cell::Sides{50, 50, 2, 2}).setBackground(QColor(236, 239, 241)));
    const Written w = write(dir, table);
    QProcess p;
    // At 72 dots per inch one pixel is one point, so layout positions can be used as pixel
    // positions. The singlefile option keeps the page number out of the name, which makes it
    // page.png.
    p.start(QStringLiteral("pdftoppm"),
            {"-png", "-r", "72", "-f", "1", "-l", "1", "-singlefile", w.path, dir.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    ASSERT_EQ(page.size(), QSize(595, 842));
    auto isRed = [](QColor c) { return c.red() > 150 && c.green() < 60 && c.blue() < 60; };
    // The text area starts 30 pt from the left and 60 pt from the top; the rows meet at 160.
    EXPECT_EQ(page.pixelColor(300, 100), QColor(Qt::white));
    // The 4 pt rule is centred on the boundary and covers 158 to 162. The first sample lies in the
    // plain row, the second in the shaded row.
    EXPECT_TRUE(isRed(page.pixelColor(300, 158))) << page.pixelColor(300, 158).name().toStdString();
    EXPECT_TRUE(isRed(page.pixelColor(300, 161))) << page.pixelColor(300, 161).name().toStdString();
    // The shaded row reaches from 160 to 260. A height of 280 is below it and an x of 20 is in the
    // left margin, so the fill has to end at its cell.
    EXPECT_EQ(page.pixelColor(300, 200), QColor(236, 239, 241));
    EXPECT_EQ(page.pixelColor(300, 280), QColor(Qt::white));
    EXPECT_EQ(page.pixelColor(20, 200), QColor(Qt::white));
}
