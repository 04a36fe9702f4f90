#include "basic/controllers/FlowLayout.h"

#include <QWidget>

#include <utility>

namespace gantrel::basic::controllers {

FlowLayout::FlowLayout(QWidget* parent, int gap) : QLayout(parent), m_gap(gap)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    // Rows are gathered first so that a right-aligned layout can move each row to the right edge.
    const bool right = (alignment() & Qt::AlignRight) != 0;
    QList<std::pair<QLayoutItem*, QRect>> row;
    const auto placeRow = [&] {
        if (apply && !row.isEmpty()) {
            const int shift = right ? rect.right() + 1 - row.last().second.right() - 1 : 0;
            for (const auto& [item, place] : row)
                item->setGeometry(place.translated(shift, 0));
        }
        row.clear();
    };
    int x = rect.x();
    int y = rect.y();
    int rowHeight = 0;
    bool any = false;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue; // a hidden widget takes no room
        any = true;
        const QSize hint = item->sizeHint();
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            placeRow();
            x = rect.x();
            y += rowHeight + m_gap;
            rowHeight = 0;
        }
        row.append({item, QRect(QPoint(x, y), hint)});
        x += hint.width() + m_gap;
        rowHeight = std::max(rowHeight, hint.height());
    }
    placeRow();
    return any ? y + rowHeight - rect.y() : 0;
}

} // namespace gantrel::basic::controllers
