#pragma once
// Paints one row of an event-log list (Kovanta, and Quorra with its own widths): seven cells
// left to right, 10 units apart, the first six of fixed widths (by default 40, 70, 175, 80, 130
// and 80 units; text cut with an ellipsis), the event name taking the rest, at least 150 units
// and at least the longest name the list holds (so the list scrolls sideways rather than cut a
// name), all in the list's monospace face. The cells come from the model's CellsRole (below).
// The page's column heads are placed from cellRect, so heads and cells share one geometry.
// UI thread only.
#include <QFont>
#include <QRect>
#include <QStyledItemDelegate>

#include <array>

class QAbstractItemModel;

namespace gantrel::basic::controllers {

class LogMemoryRowDelegate : public QStyledItemDelegate
{
public:
    static constexpr std::array<int, 6> WIDTHS{40, 70, 175, 80, 130, 80};
    static constexpr int SPACING = 10;
    static constexpr int NAME_MIN_WIDTH = 150;
    static constexpr int LEFT_MARGIN = 5;
    static constexpr int COLUMNS = 7;
    // The role under which a row model gives a row's cells, a QStringList of seven texts.
    static constexpr int CellsRole = Qt::UserRole + 1;

    LogMemoryRowDelegate(QFont font, QObject* parent, std::array<int, 6> widths = WIDTHS)
        : QStyledItemDelegate(parent), m_font(std::move(font)), m_widths(widths)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The cell of a column in a row painted over row (the name's cell reaching to the row's end).
    QRect cellRect(const QRect& row, int column) const;
    // Widens the name column to the longest event name of the model's rows (and the name head's
    // text), at least NAME_MIN_WIDTH; true when the width changed.
    bool fitNames(const QAbstractItemModel& model, const QString& head);
    int nameWidth() const { return m_nameWidth; }

private:
    QFont m_font;
    std::array<int, 6> m_widths;
    int m_nameWidth = NAME_MIN_WIDTH;
};

} // namespace gantrel::basic::controllers
