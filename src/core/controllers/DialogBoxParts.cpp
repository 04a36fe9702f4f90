/*
 * Builds the pieces of a dialog's content as Qt widgets owned by their parents. A panel brings a
 * vertical layout, to which lines, headings and button rows append themselves in call order;
 * buttons append to their row in the same way. A parent without a layout can't take these parts.
 * Text comes from the bundle by key, or is the English as given when the key is empty. The object
 * names set here are what find later looks for.
 */
#include "core/controllers/DialogBoxParts.h"

#include "core/helpers/Utilities.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "core/helpers/ui/MaterialIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace gantrel::core::controllers {

using helpers::Utilities;
using helpers::ui::MaterialIcon;

// The panel becomes a child of parent but isn't added to parent's layout, so the caller has to
// place it.
QWidget* DialogBoxParts::panel(QWidget* parent, const QString& name, int padding)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(10);
    return w;
}

QLabel* DialogBoxParts::line(QWidget* parent, const QString& key, const QString& english, const QString& name)
{
    auto* label = new QLabel(key.isEmpty() ? english : Utilities::getLocalizedString(key, english), parent);
    // Without this QLabel guesses the format, and a text holding something like <b> would lose
    // those characters to markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    parent->layout()->addWidget(label);
    return label;
}

QLabel* DialogBoxParts::heading(QWidget* parent, const QString& key, const QString& english, const QString& glyph,
                                const QColor& colour, const QString& name)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(key.isEmpty() ? english : Utilities::getLocalizedString(key, english), row);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    if (!name.isEmpty())
        label->setObjectName(name);
    // The stretch gives the label all spare width, which pushes the icon to the right edge.
    layout->addWidget(label, 1);
    if (!glyph.isEmpty())
        layout->addWidget(new MaterialIcon(glyph, colour, 30, row));
    parent->layout()->addWidget(row);
    // The label is returned, not the row: hiding it leaves the icon and the row in place.
    return label;
}

QWidget* DialogBoxParts::buttonRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 15, 0, 0);
    // Added before any button, the stretch keeps the buttons together at the right.
    layout->addStretch(1);
    parent->layout()->addWidget(row);
    return row;
}

QPushButton* DialogBoxParts::button(QWidget* row, const QString& key, const QString& english, const QString& name)
{
    auto* b = new QPushButton(key.isEmpty() ? english : Utilities::getLocalizedString(key, english), row);
    b->setObjectName(name);
    // In a QDialog, push buttons are auto-default, so Enter could press one by accident.
    b->setAutoDefault(false);
    // The dialog card greys every button; ours keep the window's colours: the answers that
    // decline (SKIP, CANCEL) white with blue text, the others blue.
    const bool declines = english == QLatin1String("SKIP") || english == QLatin1String("CANCEL");
    // The match is on the English text, so a translated CANCEL stays white, while "Cancel" in
    // mixed case would turn blue.
    b->setStyleSheet(
        declines ? QStringLiteral("QPushButton { background: #FFFFFF; color: #007FFF; border: 1px solid #007FFF; }")
                 : QStringLiteral("QPushButton { background: #007FFF; color: #FFFFFF; border: 1px solid #007FFF; }"
                                  "QPushButton:hover { background: #1A8CFF; }"));
    row->layout()->addWidget(b);
    return b;
}

QWidget* DialogBoxParts::find(std::initializer_list<helpers::ui::MaterialDialog*> dialogs, const QString& objectName)
{
    for (auto* dialog : dialogs) {
        if (dialog == nullptr)
            continue;
        // findChild searches descendants only, so the content's own name is compared first. The
        // first dialog with a match wins.
        if (dialog->content() && dialog->content()->objectName() == objectName)
            return dialog->content();
        if (auto* found = dialog->findChild<QWidget*>(objectName))
            return found;
    }
    return nullptr;
}

} // namespace gantrel::core::controllers
