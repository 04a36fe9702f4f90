#pragma once
// The shared view loader: builds a named view (a Qt Designer form compiled into the program),
// resolves its "%key" texts through the given bundle, binds it to its controller and
// initialises the controller. Used on the UI thread only.

#include "core/helpers/MessageBundle.h"

#include <QHash>
#include <QWidget>
#include <QString>

#include <functional>
#include <stdexcept>

class QWidget;

namespace gantrel::core {

namespace controllers {
class BaseController;
}

class ViewLoadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class ViewLoader
{
public:
    using Builder = std::function<QWidget*()>;

    // The builder of a view drawn as a Designer form (a uic class): a root widget with the form
    // set up on it.
    template <class Form>
    static QWidget* formView()
    {
        auto* root = new QWidget;
        Form form;
        form.setupUi(root);
        return root;
    }

    ViewLoader();

    // Registers (or replaces) the builder of a view; `location` is the view's resource name
    // ("core/assets/views/MainView").
    void registerView(const QString& location, Builder builder);
    bool hasView(const QString& location) const { return m_builders.contains(location); }

    // Builds the view, resolves texts with `bundle` (then the core bundle), calls
    // controller->bindView(root) and controller->initialize(location, bundle). The caller owns
    // the returned root. Throws ViewLoadError for an unknown view; whatever the controller's
    // initialisation throws propagates (the root is deleted first).
    QWidget* load(const QString& location, controllers::BaseController* controller, const helpers::BundlePtr& bundle);

    // Replaces every text of the form "%key" (labels, buttons, group titles, tool tips,
    // placeholders, window titles) below and including root.
    // Each resolved key stays on its widget, so the view can be relabelled later.
    static void resolveTexts(QWidget* root, const helpers::BundlePtr& bundle);
    // Gives every text resolved by resolveTexts the text of its key in `bundle` (another
    // language), below and including root. A text changed since it was resolved is left as it is.
    static void relabelTexts(QWidget* root, const helpers::BundlePtr& bundle);
    // The key the widget's main text (label, button, group title, placeholder) was resolved
    // from; empty when it had none.
    static QString textKeyOf(const QWidget* widget);

    static inline const QString VIEW_PREFIX = QStringLiteral("core/assets/views/");

private:
    QHash<QString, Builder> m_builders;
};

} // namespace gantrel::core
