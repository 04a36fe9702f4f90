#include "core/helpers/pdf/TableLayout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace gantrel::core::helpers::pdf {

namespace {
constexpr double kEps = 0.01;
// Text elements carry no line spacing of their own: a line is 1.5 times the font size.
constexpr double kLeadingFactor = 1.5;
} // namespace

TableLayout::~TableLayout() = default;
TableLayout::TableLayout(TableLayout&&) noexcept = default;
TableLayout& TableLayout::operator=(TableLayout&&) noexcept = default;

TableLayout::TableLayout(const Table& table, double width, const QPaintDevice* device) : m_width(width)
{
    const auto& rel = table.relativeWidths();
    double total = 0;
    for (double w : rel)
        total += w;
    std::vector<double> colX(rel.size() + 1, 0.0);
    for (std::size_t i = 0; i < rel.size(); ++i)
        colX[i + 1] = colX[i] + width * rel[i] / total;

    const auto places = table.placements();
    const auto& cells = table.cells();
    int rows = 0;
    for (const auto& p : places)
        rows = std::max(rows, p.row + 1);

    m_boxes.reserve(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        const auto& p = places[i];
        Box box;
        box.cell = &cell;
        box.row = p.row;
        box.rowspan = p.rowspan;
        box.x = colX[p.column];
        box.width = colX[p.column + p.colspan] - colX[p.column];
        const double inner = std::max(0.0, box.width - cell.padding().left - cell.padding().right);
        if (const auto* phrase = std::get_if<Cell::Phrase>(&cell.content())) {
            Text& t = box.text;
            t.font = phrase->font;
            const QFontMetricsF metrics(t.font, const_cast<QPaintDevice*>(device));
            t.ascent = metrics.ascent();
            t.descent = metrics.descent();
            t.leading = kLeadingFactor * t.font.pointSizeF();
            if (!phrase->text.isEmpty()) {
                // Names such as FCT_TEST_MODE may break after an underscore, like words after a
                // blank; a word is cut elsewhere only when even its parts do not fit.
                static const QChar kBreakHere(0x200B); // zero-width space, measured but never drawn
                QString measured = phrase->text;
                for (qsizetype at = measured.indexOf(QLatin1Char('_')); at >= 0 && at + 1 < measured.size();
                     at = measured.indexOf(QLatin1Char('_'), at + 2))
                    measured.insert(at + 1, kBreakHere);
                QTextLayout layout(measured, t.font, const_cast<QPaintDevice*>(device));
                QTextOption option;
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                layout.setTextOption(option);
                layout.beginLayout();
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    line.setLineWidth(inner);
                    t.lines << measured.mid(line.textStart(), line.textLength()).remove(kBreakHere);
                    t.widths.push_back(line.naturalTextWidth());
                }
                layout.endLayout();
            }
            box.contentHeight = t.leading * static_cast<double>(t.lines.size());
            for (qsizetype l = 1; l < t.lines.size(); ++l)
                box.contentBreaks.push_back(Break{t.leading * static_cast<double>(l), 0});
        } else if (const Table* nested = cell.nested()) {
            box.nested = std::make_unique<TableLayout>(*nested, inner, device);
            box.contentHeight = box.nested->height();
            for (const Break& b : box.nested->breaks())
                if (b.y < box.contentHeight - kEps)
                    box.contentBreaks.push_back(b);
        } else if (const auto* picture = std::get_if<Cell::Picture>(&cell.content())) {
            box.contentHeight = picture->image.height();
        }
        m_boxes.push_back(std::move(box));
    }

    // Row heights: single-row cells first, then spanning cells stretch their last row.
    std::vector<double> rowHeight(rows, 0.0);
    for (const Box& b : m_boxes)
        if (b.rowspan == 1)
            rowHeight[b.row] = std::max(rowHeight[b.row],
                                        b.cell->padding().top + b.contentHeight + b.cell->padding().bottom);
    for (const Box& b : m_boxes) {
        if (b.rowspan == 1)
            continue;
        const double need = b.cell->padding().top + b.contentHeight + b.cell->padding().bottom;
        double have = 0;
        for (int r = b.row; r < b.row + b.rowspan; ++r)
            have += rowHeight[r];
        if (need > have)
            rowHeight[b.row + b.rowspan - 1] += need - have;
    }
    m_rowTop.assign(rows + 1, 0.0);
    for (int r = 0; r < rows; ++r)
        m_rowTop[r + 1] = m_rowTop[r] + rowHeight[r];
    m_height = m_rowTop[rows];

    // Bands: rows joined by row spans stay together.
    std::vector<int> bandEnd(rows, 0);
    for (int r = 0; r < rows; ++r)
        bandEnd[r] = r + 1;
    for (const Box& b : m_boxes)
        bandEnd[b.row] = std::max(bandEnd[b.row], b.row + b.rowspan);
    for (int r = 0; r < rows;) {
        int end = bandEnd[r];
        for (int k = r; k < end; ++k)
            end = std::max(end, bandEnd[k]);
        if (end == r + 1) {
            // Inside a single row: a place every cell of it allows.
            std::map<long long, std::pair<double, int>> candidates;
            std::vector<const Box*> rowBoxes;
            for (const Box& b : m_boxes)
                if (b.row == r)
                    rowBoxes.push_back(&b);
            for (const Box* b : rowBoxes)
                for (const Break& cb : b->contentBreaks) {
                    const double y = b->cell->padding().top + cb.y;
                    candidates.emplace(std::llround(y * 100), std::make_pair(y, cb.rank));
                }
            for (const auto& [key, c] : candidates) {
                bool allowed = true;
                int rank = c.second;
                for (const Box* b : rowBoxes) {
                    const double top = b->cell->padding().top;
                    const double y = c.first - top;
                    if (y <= kEps || y >= b->contentHeight - kEps)
                        continue;
                    const auto hit = std::find_if(b->contentBreaks.begin(), b->contentBreaks.end(),
                                                  [&](const Break& cb) { return std::abs(cb.y - y) < kEps; });
                    if (hit == b->contentBreaks.end()) {
                        allowed = false;
                        break;
                    }
                    rank = std::max(rank, hit->rank);
                }
                if (allowed)
                    m_breaks.push_back(Break{m_rowTop[r] + c.first, rank + 1});
            }
        }
        m_breaks.push_back(Break{m_rowTop[end], 0});
        r = end;
    }
    std::sort(m_breaks.begin(), m_breaks.end(), [](const Break& a, const Break& b) { return a.y < b.y; });
}

void TableLayout::draw(QPainter& painter, QPointF origin, double from, double to) const
{
    // Backgrounds first, so no cell's fill covers a neighbour's border on their shared edge.
    for (const Box& box : m_boxes) {
        const QColor& fill = box.cell->background();
        const double top = std::max(m_rowTop[box.row], from);
        const double bottom = std::min(m_rowTop[box.row + box.rowspan], to);
        if (!fill.isValid() || bottom <= top + kEps)
            continue;
        painter.fillRect(QRectF(QPointF(origin.x() + box.x, origin.y() + top),
                                QPointF(origin.x() + box.x + box.width, origin.y() + bottom)),
                         fill);
    }
    for (const Box& box : m_boxes)
        drawBox(painter, box, origin, from, to);
}

void TableLayout::drawBox(QPainter& painter, const Box& box, QPointF origin, double from, double to) const
{
    const double top = m_rowTop[box.row];
    const double bottom = m_rowTop[box.row + box.rowspan];
    if (bottom <= from + kEps || top >= to - kEps)
        return;
    const Cell& cell = *box.cell;
    const double x0 = origin.x() + box.x;
    const double x1 = x0 + box.width;
    const double segTop = std::max(top, from);
    const double segBottom = std::min(bottom, to);
    auto line = [&](double w, QPointF a, QPointF b) {
        if (w <= 0)
            return;
        QPen pen(cell.borderColor());
        pen.setWidthF(w);
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        painter.drawLine(a, b);
    };
    const double yTop = origin.y() + segTop;
    const double yBottom = origin.y() + segBottom;
    if (top >= from - kEps)
        line(cell.border().top, QPointF(x0, yTop), QPointF(x1, yTop));
    if (bottom <= to + kEps)
        line(cell.border().bottom, QPointF(x0, yBottom), QPointF(x1, yBottom));
    line(cell.border().left, QPointF(x0, yTop), QPointF(x0, yBottom));
    line(cell.border().right, QPointF(x1, yTop), QPointF(x1, yBottom));

    const double contentTop = top + cell.padding().top;
    const double sFrom = from - contentTop;
    const double sTo = to - contentTop;
    const double innerX = x0 + cell.padding().left;
    const double innerWidth = std::max(0.0, box.width - cell.padding().left - cell.padding().right);
    if (!box.text.lines.isEmpty()) {
        const Text& t = box.text;
        painter.setFont(t.font);
        painter.setPen(Qt::black);
        for (qsizetype i = 0; i < t.lines.size(); ++i) {
            const double lineTop = t.leading * static_cast<double>(i);
            if (lineTop < sFrom - kEps || lineTop >= sTo - kEps)
                continue;
            double x = innerX;
            if (cell.align() == Cell::Align::Center)
                x += std::max(0.0, (innerWidth - t.widths[static_cast<std::size_t>(i)]) / 2);
            const double baseline = origin.y() + contentTop + lineTop + (t.leading - t.ascent - t.descent) / 2 + t.ascent;
            painter.drawText(QPointF(x, baseline), t.lines[i]);
        }
    } else if (box.nested) {
        box.nested->draw(painter, QPointF(innerX, origin.y() + contentTop), sFrom, sTo);
    } else if (const auto* picture = std::get_if<Cell::Picture>(&cell.content())) {
        if (0 >= sFrom - kEps && 0 < sTo - kEps) {
            painter.setRenderHint(QPainter::LosslessImageRendering, true);
            painter.drawImage(QPointF(innerX, origin.y() + contentTop) + picture->offset, picture->image);
        }
    }
}

} // namespace gantrel::core::helpers::pdf
