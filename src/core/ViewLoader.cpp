#include "core/ViewLoader.h"

#include "core/CoreViews.h"
#include "core/controllers/BaseController.h"
#include "core/helpers/Utilities.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <memory>

namespace gantrel::core {

namespace {

// Each translatable text of a widget: the property holding its key, the one holding the text the
// key last gave, and how the text is read and written.
struct TextSlot
{
    const char* keyProperty;
    const char* shownProperty;
    QString (*get)(const QWidget*);
    void (*set)(QWidget*, const QString&);
};

QString mainText(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(w))
        return group->title();
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->placeholderText();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return plain->placeholderText();
    if (auto* rich = qobject_cast<const QTextEdit*>(w))
        return rich->placeholderText();
    return {};
}

void setMainText(QWidget* w, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setPlaceholderText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setPlaceholderText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(w))
        rich->setPlaceholderText(text);
}

const TextSlot kSlots[] = {
    {"gantrelTextKey", "gantrelTextShown", &mainText, &setMainText},
    {"gantrelToolTipKey", "gantrelToolTipShown", [](const QWidget* w) { return w->toolTip(); },
     [](QWidget* w, const QString& t) { w->setToolTip(t); }},
    {"gantrelWindowTitleKey", "gantrelWindowTitleShown", [](const QWidget* w) { return w->windowTitle(); },
     [](QWidget* w, const QString& t) { w->setWindowTitle(t); }},
};

QString lookUp(const helpers::BundlePtr& bundle, const QString& key)
{
    return helpers::Utilities::getLocalizedString(bundle, key, key);
}

// A "%key" text is replaced by the key's text; the key stays on the widget for relabelling.
void resolveOne(QWidget* w, const helpers::BundlePtr& bundle)
{
    for (const TextSlot& slot : kSlots) {
        const QString text = slot.get(w);
        if (text.size() < 2 || !text.startsWith(QLatin1Char('%')))
            continue;
        const QString key = text.mid(1);
        const QString shown = lookUp(bundle, key);
        w->setProperty(slot.keyProperty, key);
        w->setProperty(slot.shownProperty, shown);
        slot.set(w, shown);
    }
}

// A text still showing what its key gave is given the key's text in `bundle`; a text the
// controller has set since is the controller's to relabel.
void relabelOne(QWidget* w, const helpers::BundlePtr& bundle)
{
    for (const TextSlot& slot : kSlots) {
        const QVariant key = w->property(slot.keyProperty);
        if (!key.isValid() || slot.get(w) != w->property(slot.shownProperty).toString())
            continue;
        const QString shown = lookUp(bundle, key.toString());
        w->setProperty(slot.shownProperty, shown);
        slot.set(w, shown);
    }
}

} // namespace

ViewLoader::ViewLoader()
{
    CoreViews::registerAll(*this);
}

void ViewLoader::registerView(const QString& location, Builder builder)
{
    m_builders.insert(location, std::move(builder));
}

QWidget* ViewLoader::load(const QString& location, controllers::BaseController* controller,
                          const helpers::BundlePtr& bundle)
{
    const auto it = m_builders.constFind(location);
    if (it == m_builders.constEnd())
        throw ViewLoadError("Location is not set or unknown: " + location.toStdString());
    std::unique_ptr<QWidget> root((*it)());
    if (!root)
        throw ViewLoadError("View could not be built: " + location.toStdString());
    resolveTexts(root.get(), bundle);
    if (controller) {
        controller->bindView(root.get());
        controller->initialize(location, bundle);
    }
    return root.release();
}

void ViewLoader::resolveTexts(QWidget* root, const helpers::BundlePtr& bundle)
{
    if (!root)
        return;
    resolveOne(root, bundle);
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* w : children)
        resolveOne(w, bundle);
}

void ViewLoader::relabelTexts(QWidget* root, const helpers::BundlePtr& bundle)
{
    if (!root)
        return;
    relabelOne(root, bundle);
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* w : children)
        relabelOne(w, bundle);
}

QString ViewLoader::textKeyOf(const QWidget* widget)
{
    return widget ? widget->property(kSlots[0].keyProperty).toString() : QString();
}

} // namespace gantrel::core
