#pragma once
// Checks of a page as a person sees it: texts that do not fit the widget that shows them, where
// a widget lies in its window, and rows of column heads.
#include "basic/controllers/LogMemoryRowDelegate.h"
#include "basic/controllers/LogPageTools.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QRect>
#include <QScrollBar>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>
#include <QWidget>

#include <cstdlib>

namespace gantrel::test {

// Where a visible text does not fit the widget that shows it: "name: text" per cut widget.
// A line edit shows its text unscrolled when the text (and the cursor's pixel) fits the room
// inside its frame, padding and Qt's two-pixel margins; a label fits on one line, or, wrapping,
// in the height it has for its width with each word on a line of its own at most.
inline QStringList cutTexts(const QWidget& root)
{
    QStringList cut;
    for (const QLineEdit* edit : root.findChildren<QLineEdit*>()) {
        if (!edit->isVisibleTo(&root) || edit->text().isEmpty())
            continue;
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        option.features = QStyleOptionFrame::None;
        const QRect room =
            edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(edit->textMargins());
        if (edit->fontMetrics().horizontalAdvance(edit->text()) + 1 > room.width() - 4)
            cut.append(edit->objectName() + QStringLiteral(": ") + edit->text());
    }
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&root) || label->text().trimmed().isEmpty() || label->textFormat() == Qt::RichText)
            continue;
        const int m = label->margin();
        const QRect area = label->contentsRect().adjusted(m, m, -m, -m);
        const QFontMetrics metrics = label->fontMetrics();
        bool fits = true;
        if (!label->wordWrap()) {
            fits = metrics.horizontalAdvance(label->text()) <= area.width();
        } else {
            fits = label->heightForWidth(label->width()) <= label->height();
            QTextBoundaryFinder words(QTextBoundaryFinder::Line, label->text());
            for (qsizetype from = 0, to = words.toNextBoundary(); to > 0; from = to, to = words.toNextBoundary())
                fits = fits && metrics.horizontalAdvance(label->text().mid(from, to - from).trimmed()) <= area.width();
        }
        if (!fits)
            cut.append(label->objectName() + QStringLiteral(": ") + label->text());
    }
    return cut;
}

// Layout requests beget layout requests (a field, then its box, then the pane of boxes).
inline void settleLayouts()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

inline QRect inWindow(const QWidget& widget)
{
    return QRect(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
}

// Where a row of column heads (labels <prefix>0 to <prefix>count-1, left to right) goes wrong:
// a head missing or hidden, a text wider than the room inside its label at the label's font, or
// a head that reaches into the one after it. One line per fault.
inline QStringList columnHeadFaults(const QWidget& root, const QString& prefix, int count)
{
    QStringList faults;
    QRect previous;
    for (int i = 0; i < count; ++i) {
        const QString name = prefix + QString::number(i);
        const auto* head = root.findChild<QLabel*>(name);
        if (!head || !head->isVisibleTo(&root)) {
            faults.append(name + QStringLiteral(": not shown"));
            continue;
        }
        const int m = head->margin();
        const int room = head->contentsRect().adjusted(m, m, -m, -m).width();
        const int text = QFontMetrics(head->font()).horizontalAdvance(head->text());
        if (text > room)
            faults.append(QStringLiteral("%1: \"%2\" is %3 px wide in %4 px").arg(name, head->text()).arg(text).arg(room));
        const QRect here = inWindow(*head);
        if (previous.isValid() && here.left() <= previous.right())
            faults.append(name + QStringLiteral(": overlaps the head before it"));
        previous = here;
    }
    return faults;
}

// Where the heads of an event-log list (labels <prefix>0 to <prefix>6) are not over the cells its
// rows paint, as the list is scrolled now: a head's left edge more than `slack` px from its cell
// in the first row, in window coordinates. And where a row's event name is cut: its cell
// narrower than the text, or reaching past where the list can scroll sideways.
inline QStringList logColumnFaults(const QListView& list, const QString& prefix, int slack = 3)
{
    QStringList faults;
    const auto* delegate = dynamic_cast<const basic::controllers::LogMemoryRowDelegate*>(list.itemDelegate());
    if (!delegate || !list.model() || list.model()->rowCount() == 0)
        return {QStringLiteral("no rows painted by the event-log row painter")};
    const QWidget* viewport = list.viewport();
    const QWidget* window = list.window();
    const QRect first = list.visualRect(list.model()->index(0, 0));
    for (int i = 0; i < basic::controllers::LogMemoryRowDelegate::COLUMNS; ++i) {
        const auto* head = window->findChild<QLabel*>(prefix + QString::number(i));
        if (!head)
            continue;
        const int cell = viewport->mapTo(window, delegate->cellRect(first, i).topLeft()).x();
        const int at = inWindow(*head).left();
        if (std::abs(at - cell) > slack)
            faults.append(QStringLiteral("%1%2: head at x %3, its column at x %4").arg(prefix).arg(i).arg(at).arg(cell));
    }
    const QFontMetrics metrics(basic::controllers::LogPageTools::rowFont());
    const int reach = list.horizontalScrollBar()->maximum() + viewport->width();
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        const QModelIndex index = list.model()->index(row, 0);
        const QString name = index.data(basic::controllers::LogMemoryRowDelegate::CellsRole).toStringList().value(6);
        const QRect cell = delegate->cellRect(list.visualRect(index), 6);
        if (cell.width() < metrics.horizontalAdvance(name))
            faults.append(QStringLiteral("row %1: \"%2\" in %3 px").arg(row).arg(name).arg(cell.width()));
        else if (cell.left() + list.horizontalScrollBar()->value() + metrics.horizontalAdvance(name) > reach)
            faults.append(QStringLiteral("row %1: \"%2\" beyond the sideways scroll").arg(row).arg(name));
    }
    return faults;
}

} // namespace gantrel::test
