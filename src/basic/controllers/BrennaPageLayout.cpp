#include "basic/controllers/BrennaPageLayout.h"

#include "core/controllers/BaseController.h"
#include "core/helpers/IconFont.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QWidget>

namespace gantrel::basic::controllers {

namespace {

QLayout* search(QLayout* layout, QWidget* widget)
{
    if (!layout)
        return nullptr;
    if (layout->indexOf(widget) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* found = search(layout->itemAt(i)->layout(), widget))
            return found;
    return nullptr;
}

} // namespace

void BrennaPageLayout::iconButton(QAbstractButton* button, int pixelSize)
{
    if (!button || !core::helpers::IconFont::isAvailable())
        return;
    const QString glyph = core::helpers::IconFont::glyph(button->text());
    if (glyph.isEmpty())
        return;
    core::helpers::IconFont::apply(button, pixelSize);
    button->setText(glyph);
}

void BrennaPageLayout::iconLabel(QWidget* label, const QString& glyph, int pixelSize, const QString& colour)
{
    auto* l = qobject_cast<QLabel*>(label);
    if (!l || !core::helpers::IconFont::isAvailable())
        return;
    core::helpers::IconFont::apply(l, pixelSize, colour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(colour));
    l->setText(core::helpers::IconFont::glyph(glyph));
}

QLayout* BrennaPageLayout::holderOf(QWidget* widget)
{
    if (!widget || !widget->parentWidget())
        return nullptr;
    return search(widget->parentWidget()->layout(), widget);
}

QGridLayout* BrennaPageLayout::gridOf(QWidget* widget) { return qobject_cast<QGridLayout*>(holderOf(widget)); }

void BrennaPageLayout::deleteRowOf(QWidget* widget)
{
    QGridLayout* grid = gridOf(widget);
    if (!grid)
        return;
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
    grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
    core::controllers::BaseController::deleteRow(grid, row);
}

bool BrennaPageLayout::holds(QLayout* layout, QWidget* widget) { return layout && widget && layout->indexOf(widget) >= 0; }

void BrennaPageLayout::takeOut(QLayout* layout, QWidget* widget)
{
    if (!holds(layout, widget))
        return;
    layout->removeWidget(widget);
    widget->hide();
}

void BrennaPageLayout::putBack(QGridLayout* grid, QWidget* widget, int row, int column, int columnSpan)
{
    if (!grid || !widget || holds(grid, widget))
        return;
    grid->addWidget(widget, row, column, 1, columnSpan);
    widget->show();
}

void BrennaPageLayout::append(QLayout* layout, QWidget* widget)
{
    if (!layout || !widget || holds(layout, widget))
        return;
    layout->addWidget(widget);
    widget->show();
}

} // namespace gantrel::basic::controllers
