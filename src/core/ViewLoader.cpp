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

QString resolved(const helpers::BundlePtr& bundle, const QString& text)
{
    if (text.size() < 2 || !text.startsWith(QLatin1Char('%')))
        return text;
    const QString key = text.mid(1);
    return helpers::Utilities::getLocalizedString(bundle, key, key);
}

void resolveOne(QWidget* w, const helpers::BundlePtr& bundle)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(resolved(bundle, label->text()));
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(resolved(bundle, button->text()));
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(resolved(bundle, group->title()));
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setPlaceholderText(resolved(bundle, edit->placeholderText()));
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setPlaceholderText(resolved(bundle, plain->placeholderText()));
    else if (auto* rich = qobject_cast<QTextEdit*>(w))
        rich->setPlaceholderText(resolved(bundle, rich->placeholderText()));
    if (!w->toolTip().isEmpty())
        w->setToolTip(resolved(bundle, w->toolTip()));
    if (!w->windowTitle().isEmpty())
        w->setWindowTitle(resolved(bundle, w->windowTitle()));
}

} // namespace

ViewLoader::ViewLoader() { CoreViews::registerAll(*this); }

void ViewLoader::registerView(const QString& location, Builder builder) { m_builders.insert(location, std::move(builder)); }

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

} // namespace gantrel::core
