#include "basic/controllers/LogMemoryRowDelegate.h"


#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

namespace gantrel::basic::controllers {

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
    painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                              : QPalette::Text));
    const QFontMetrics metrics(m_font);
    int x = option.rect.left() + LEFT_MARGIN;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const int width = i < static_cast<qsizetype>(m_widths.size())
                              ? m_widths[static_cast<std::size_t>(i)]
                              : std::max(NAME_MIN_WIDTH, option.rect.right() - x);
        const QRect cell(x, option.rect.top(), width, option.rect.height());
        painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(cells[i], Qt::ElideRight, width));
        x += width + SPACING;
    }
    painter->restore();
}

QSize LogMemoryRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    int width = LEFT_MARGIN + NAME_MIN_WIDTH;
    for (int w : m_widths)
        width += w + SPACING;
    return QSize(width, QFontMetrics(m_font).height() + 2);
}

} // namespace gantrel::basic::controllers
