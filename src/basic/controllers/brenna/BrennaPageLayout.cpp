/*
 * Changes the layouts of loaded views in place. The functions keep no state of their own: they ask
 * the Qt layout for a widget's present position on every call, and null arguments make them do
 * nothing. holds is the guard that lets takeOut, putBack and append be repeated, while toFlow
 * rebuilds a whole holder.
 */
#include "basic/controllers/brenna/BrennaPageLayout.h"

#include "basic/controllers/FlowLayout.h"
#include "core/controllers/BaseController.h"
#include "core/helpers/IconFont.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace gantrel::basic::controllers {

namespace {

// Depth-first search through nested layouts. Items that are widgets or spacers have a null
// layout(), which ends that branch, so layouts installed on child widgets are not entered.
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
    // The name has to be read before setText replaces it. An unknown name leaves the button as it
    // was.
    const QString glyph = core::helpers::IconFont::glyph(button->text());
    if (glyph.isEmpty())
        return;
    core::helpers::IconFont::apply(button, pixelSize);
    button->setText(glyph);
}

void BrennaPageLayout::iconLabel(QWidget* label, const QString& glyph, int pixelSize, const QString& colour)
{
    // The cast gives null both for a null pointer and for a widget that is no label.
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

QGridLayout* BrennaPageLayout::gridOf(QWidget* widget)
{
    return qobject_cast<QGridLayout*>(holderOf(widget));
}

void BrennaPageLayout::deleteRowOf(QWidget* widget)
{
    QGridLayout* grid = gridOf(widget);
    if (!grid)
        return;
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
    grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
    core::controllers::BaseController::deleteRow(grid, row);
}

bool BrennaPageLayout::holds(QLayout* layout, QWidget* widget)
{
    return layout && widget && layout->indexOf(widget) >= 0;
}

void BrennaPageLayout::takeOut(QLayout* layout, QWidget* widget)
{
    if (!holds(layout, widget))
        return;
    // removeWidget leaves the widget a visible child at its old geometry, so without hide it would
    // stay on the page. It is not deleted and can be put back later.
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

QLayout* BrennaPageLayout::toFlow(QWidget* holder, int gap)
{
    QLayout* old = holder ? holder->layout() : nullptr;
    if (!old)
        return nullptr;
    struct Cell
    {
        int row, column;
        QWidget* widget;
    };
    QList<Cell> cells;
    auto* grid = qobject_cast<QGridLayout*>(old);
    // Only direct widget items are collected; spacers and nested layouts return null here.
    for (int i = 0; i < old->count(); ++i) {
        QWidget* w = old->itemAt(i)->widget();
        if (!w)
            continue;
        // In a box layout the item index serves as the column of a single row. A grid lists its
        // items in insertion order, so their cells are read instead.
        int row = 0, column = i, rowSpan = 1, columnSpan = 1;
        if (grid)
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        cells.append({row, column, w});
    }
    // Reading order is row first, then column: cells (1,0), (0,1), (0,0) become (0,0), (0,1),
    // (1,0).
    std::stable_sort(cells.begin(), cells.end(),
                     [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; });
    const QString name = old->objectName();
    const QMargins margins = old->contentsMargins();
    // Name and margins are copied before this, and the old layout must go first because a widget
    // accepts only one layout.
    delete old; // the widgets stay children of the holder
    // The flow layout places its items from its rectangle's corner: an inner box keeps the
    // margins the view gave.
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(margins);
    auto* tiles = new QWidget(holder);
    tiles->setObjectName(holder->objectName() + QStringLiteral("Tiles"));
    outer->addWidget(tiles);
    // The stretch takes the spare height, so the tiles stay at the top.
    outer->addStretch(1);
    auto* flow = new FlowLayout(tiles, gap);
    // Code that finds the layout by its old object name now gets the flow layout.
    flow->setObjectName(name);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const Cell& cell : cells) {
        // setParent hides a widget, so show has to follow; a box that was hidden before becomes
        // visible too.
        cell.widget->setParent(tiles);
        flow->addWidget(cell.widget);
        cell.widget->show();
    }
    return flow;
}

} // namespace gantrel::basic::controllers
