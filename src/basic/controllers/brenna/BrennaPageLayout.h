#pragma once
// Layout steps the Brenna pages share on their loaded views: the icon-font glyph of a tool
// button, the grid that holds a control, removing a control's grid row, and taking a box out of
// its layout and putting it back at its place (both idempotent). UI thread only.
#include <QPointer>
#include <QString>

class QAbstractButton;
class QGridLayout;
class QLayout;
class QWidget;

namespace gantrel::basic::controllers {

class BrennaPageLayout
{
public:
    // The button shows the named glyph of the icon font (its text names the glyph in the view).
    static void iconButton(QAbstractButton* button, int pixelSize = 24);
    // The label shows the named glyph in the icon font, in the colour when one is given.
    static void iconLabel(QWidget* label, const QString& glyph, int pixelSize, const QString& colour = {});
    // The layout below the widget's parent that holds it directly (nested layouts included).
    static QLayout* holderOf(QWidget* widget);
    static QGridLayout* gridOf(QWidget* widget);
    // Removes the grid row that holds the widget (BaseController::deleteRow with the row read
    // just before); nothing when the widget is gone or in no grid.
    static void deleteRowOf(QWidget* widget);
    // Whether the widget is an item of the layout right now.
    static bool holds(QLayout* layout, QWidget* widget);
    // Takes the widget out of the layout and hides it; nothing when it is not there.
    static void takeOut(QLayout* layout, QWidget* widget);
    // Puts the widget back into the grid cell (spanning `columnSpan` columns) and shows it;
    // nothing when it is already there.
    static void putBack(QGridLayout* grid, QWidget* widget, int row, int column, int columnSpan);
    // Appends the widget to the layout and shows it; nothing when it is already there.
    static void append(QLayout* layout, QWidget* widget);
    // Replaces the holder's box or grid layout by a flow layout (a tile pane that wraps onto
    // new rows when the page is narrow) holding the same widgets in reading order; spacers go.
    // The flow layout takes the old one's object name and margins.
    static QLayout* toFlow(QWidget* holder, int gap);
};

} // namespace gantrel::basic::controllers
