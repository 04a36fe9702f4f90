#pragma once
// Paints one row of the Kovanta event-log list: seven cells left to right, 10 units apart, the
// first six 40, 70, 175, 80, 130 and 80 units wide (text cut with an ellipsis), the event name
// taking the rest (at least 150), all in the list's monospace face. UI thread only.
#include <QFont>
#include <QStyledItemDelegate>

#include <array>

namespace gantrel::basic::controllers {

class KV1LogMemoryRowDelegate : public QStyledItemDelegate
{
public:
    static constexpr std::array<int, 6> WIDTHS{40, 70, 175, 80, 130, 80};
    static constexpr int SPACING = 10;
    static constexpr int NAME_MIN_WIDTH = 150;
    static constexpr int LEFT_MARGIN = 5;

    KV1LogMemoryRowDelegate(QFont font, QObject* parent) : QStyledItemDelegate(parent), m_font(std::move(font)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QFont m_font;
};

} // namespace gantrel::basic::controllers
