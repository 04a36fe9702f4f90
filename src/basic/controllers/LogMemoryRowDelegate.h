#pragma once
// Paints one row of an event-log list (Kovanta, and Quorra with its own widths): seven cells
// left to right, 10 units apart, the first six of fixed widths (by default 40, 70, 175, 80, 130
// and 80 units; text cut with an ellipsis), the event name taking the rest (at least 150), all
// in the list's monospace face. The cells come from the model's CellsRole (below). UI thread only.
#include <QFont>
#include <QStyledItemDelegate>

#include <array>

namespace gantrel::basic::controllers {

class LogMemoryRowDelegate : public QStyledItemDelegate
{
public:
    static constexpr std::array<int, 6> WIDTHS{40, 70, 175, 80, 130, 80};
    static constexpr int SPACING = 10;
    static constexpr int NAME_MIN_WIDTH = 150;
    static constexpr int LEFT_MARGIN = 5;
    // The role under which a row model gives a row's cells, a QStringList of seven texts.
    static constexpr int CellsRole = Qt::UserRole + 1;

    LogMemoryRowDelegate(QFont font, QObject* parent, std::array<int, 6> widths = WIDTHS)
        : QStyledItemDelegate(parent), m_font(std::move(font)), m_widths(widths)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QFont m_font;
    std::array<int, 6> m_widths;
};

} // namespace gantrel::basic::controllers
