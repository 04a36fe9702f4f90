#pragma once
// Checks of a page as a person sees it: texts that do not fit the widget that shows them, where
// a widget lies in its window, and rows of column heads.
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBoundaryFinder>
#include <QWidget>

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

} // namespace gantrel::test
