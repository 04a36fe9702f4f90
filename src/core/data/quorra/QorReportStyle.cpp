/*
 * Loads the fonts and the logo once and builds the cells that give the report blocks a common
 * look. The first call of shared() does the loading and keeps either the finished style or the
 * error text for the rest of the run. The cell methods return new cells by value, so a caller can
 * adjust one without changing the shared style.
 */
#include "core/data/quorra/QorReportStyle.h"

#include "core/helpers/pdf/FontFile.h"
#include "core/helpers/pdf/PdfError.h"

#include <QImage>

#include <memory>
#include <string>

// Stays outside the namespace because Q_INIT_RESOURCE declares a function that must be found at
// global scope. The call registers the resources even when they are linked in from a static
// library.
static void initSystemReportResources()
{
    Q_INIT_RESOURCE(systemreport_assets);
}

namespace gantrel::core::data {

using helpers::pdf::Cell;
using helpers::pdf::PdfError;

namespace {

// Holds one outcome: a style with an empty error, or no style and the reason.
struct Loaded
{
    std::unique_ptr<QorReportStyle> style;
    std::string error;
};

} // namespace

const QorReportStyle& QorReportStyle::shared()
{
    // Exceptions are caught inside the initialiser on purpose: if one escaped, the static would
    // stay uninitialised and the next call would load again. Initialisation of a local static is
    // also thread-safe.
    static const Loaded loaded = [] {
        Loaded out;
        try {
            initSystemReportResources();
            const auto regular = helpers::pdf::FontFile::fromFile(REGULAR_FONT_RESOURCE);
            const auto bold = helpers::pdf::FontFile::fromFile(BOLD_FONT_RESOURCE);
            QImage logo(LOGO_RESOURCE, "PNG");
            if (logo.isNull())
                throw PdfError("Logo " + LOGO_RESOURCE.toStdString() + " cannot be read");
            // Uses new because the constructor is private and std::make_unique could not reach it.
            std::unique_ptr<QorReportStyle> s(new QorReportStyle());
            s->BODY_FONT = regular.font(7);
            s->BODY_BOLD_FONT = bold.font(7);
            s->SECTION_FONT = bold.font(12);
            s->TITLE_FONT = bold.font(14);
            s->LOG_FONT = regular.font(4.5);
            s->LOG_BOLD_FONT = bold.font(4.5);
            // RGB888 has no alpha channel, so the page event gets an opaque image.
            s->LOGO = logo.convertToFormat(QImage::Format_RGB888);
            out.style = std::move(s);
        } catch (const std::exception& e) {
            out.error = std::string("System report resources cannot be loaded: ") + e.what();
        }
        return out;
    }();
    if (!loaded.style)
        throw PdfError(loaded.error);
    return *loaded.style;
}

// columns must equal the column count of the table the header goes into, for example 17 for the
// event log, or the cells after it start in the wrong place.
Cell QorReportStyle::sectionHeaderCell(const QString& text, int columns) const
{
    Cell c = Cell::text(text, SECTION_FONT);
    c.setBorder(Cell::Sides{0, 1, 0, 0}).setPadding(Cell::Sides{15, 10, 2, 2}).setColspan(columns);
    return c;
}

Cell QorReportStyle::labelCell(const QString& text, double paddingLeft) const
{
    Cell c = Cell::text(text, BODY_FONT);
    c.setPadding(Cell::Sides{3, 3, paddingLeft, 2});
    return c;
}

Cell QorReportStyle::valueCell(const QString& text) const
{
    // Shares the label's layout, so a change to labelCell also moves the values.
    return labelCell(text, 2);
}

Cell QorReportStyle::headingCell(const QString& text) const
{
    Cell c = Cell::text(text, BODY_BOLD_FONT);
    c.setPadding(Cell::Sides{3, 3, 2, 2});
    return c;
}

Cell QorReportStyle::spacerCell(int rowspan) const
{
    Cell c = Cell::text(QString(), BODY_FONT);
    c.setPadding(Cell::Sides{3, 3, 2, 2}).setRowspan(rowspan);
    return c;
}

Cell QorReportStyle::framedBlock(const helpers::pdf::Table& table)
{
    Cell c = Cell::table(table);
    c.setBorder(Cell::Sides::all(0.5)).setPadding(Cell::Sides::all(0));
    return c;
}

} // namespace gantrel::core::data
