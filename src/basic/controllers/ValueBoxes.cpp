#include "basic/controllers/ValueBoxes.h"

#include "basic/controllers/FlowLayout.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace gantrel::basic::controllers {

namespace {

// The room a line edit keeps beside its text on each side (Qt's own, not a style setting).
constexpr int kLineEditTextMargin = 2;

void fitWidth(QLineEdit* field)
{
    if (field->text().isEmpty()) {
        field->setMinimumWidth(0);
        return;
    }
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const QFontMetrics metrics = field->fontMetrics();
    const QMargins text = field->textMargins();
    const QMargins contents = field->contentsMargins();
    // The text's width plus the one pixel the line edit adds for the cursor.
    const int width = metrics.horizontalAdvance(field->text()) + 1 + 2 * kLineEditTextMargin + text.left()
                      + text.right() + contents.left() + contents.right();
    field->setMinimumWidth(
        field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, metrics.height()), field).width());
}

} // namespace

void ValueBoxes::wrap(QWidget* parent, const QList<QWidget*>& boxes, int gap)
{
    if (!parent)
        return;
    delete parent->layout();
    auto* flow = new FlowLayout(parent, gap);
    for (QWidget* box : boxes)
        if (box)
            flow->addWidget(box);
}

void ValueBoxes::fitToText(QLineEdit* field)
{
    if (!field)
        return;
    QObject::connect(field, &QLineEdit::textChanged, field, [field] { fitWidth(field); });
    fitWidth(field);
}

} // namespace gantrel::basic::controllers
