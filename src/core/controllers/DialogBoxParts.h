#pragma once
// The building blocks of the main window's overlay dialogs (those of the window itself and
// those a family adds): a padded panel, a text line, a heading with its glyph, a row of buttons
// and a button in the window's colours. Texts are bundle keys with their English default.
// UI thread.

#include <QColor>
#include <QString>

#include <initializer_list>

class QLabel;
class QPushButton;
class QWidget;

namespace gantrel::core::helpers::ui {
class MaterialDialog;
}

namespace gantrel::core::controllers {

class DialogBoxParts
{
public:
    // The heading glyphs' colours.
    static QColor orange() { return QColor(QStringLiteral("#f39200")); }
    static QColor red() { return QColor(QStringLiteral("#d32f2f")); }
    static QColor green() { return QColor(QStringLiteral("#76B72A")); }

    // A widget with a vertical layout, `padding` on each side.
    static QWidget* panel(QWidget* parent, const QString& name, int padding = 24);
    // A wrapped plain-text line added to `parent`'s layout; an empty key shows `english` as is.
    static QLabel* line(QWidget* parent, const QString& key, const QString& english, const QString& name = QString());
    // A bold 20-pixel heading with its glyph (none for an empty glyph) at the right.
    static QLabel* heading(QWidget* parent, const QString& key, const QString& english, const QString& glyph,
                           const QColor& colour, const QString& name = QString());
    // A right-aligned row for the panel's buttons.
    static QWidget* buttonRow(QWidget* parent);
    // A button of the row: SKIP and CANCEL white with blue text, the others blue.
    static QPushButton* button(QWidget* row, const QString& key, const QString& english, const QString& name);
    // The first of the dialogs' content widgets, or of the widgets inside them, named
    // `objectName`; null ones are skipped, none found gives null.
    static QWidget* find(std::initializer_list<helpers::ui::MaterialDialog*> dialogs, const QString& objectName);
};

} // namespace gantrel::core::controllers
