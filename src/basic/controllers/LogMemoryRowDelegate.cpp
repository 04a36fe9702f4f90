#include "basic/controllers/LogMemoryRowDelegate.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace gantrel::basic::controllers {

QRect LogMemoryRowDelegate::cellRect(const QRect& row, int column) const
{
    int x = row.left() + LEFT_MARGIN;
    for (int i = 0; i < column && i < static_cast<int>(m_widths.size()); ++i)
        x += m_widths[static_cast<std::size_t>(i)] + SPACING;
    const int width = column < static_cast<int>(m_widths.size()) ? m_widths[static_cast<std::size_t>(column)]
                                                                 : std::max(m_nameWidth, row.right() - x);
    return QRect(x, row.top(), width, row.height());
}

bool LogMemoryRowDelegate::fitNames(const QAbstractItemModel& model, const QString& head)
{
    const QFontMetrics metrics(m_font);
    int widest = std::max(NAME_MIN_WIDTH, metrics.horizontalAdvance(head));
    for (int row = 0, rows = model.rowCount(); row < rows; ++row) {
        const QStringList cells = model.index(row, 0).data(CellsRole).toStringList();
        if (cells.size() == COLUMNS)
            widest = std::max(widest, metrics.horizontalAdvance(cells.last()) + 1);
    }
    const bool changed = widest != m_nameWidth;
    m_nameWidth = widest;
    return changed;
}

void LogMemoryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The row's background and selection as the style draws them, without its text.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const QStringList cells = index.data(CellsRole).toStringList();
    painter->save();
    painter->setFont(m_font);
    painter->setPen(
        option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics metrics(m_font);
    for (qsizetype i = 0; i < cells.size() && i < COLUMNS; ++i) {
        const QRect cell = cellRect(option.rect, static_cast<int>(i));
        painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(cells[i], Qt::ElideRight, cell.width()));
    }
    painter->restore();
}

QSize LogMemoryRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    int width = LEFT_MARGIN + m_nameWidth;
    for (int w : m_widths)
        width += w + SPACING;
    return QSize(width, QFontMetrics(m_font).height() + 2);
}

} // namespace gantrel::basic::controllers
