#include "core/helpers/Utilities.h"

#include <mutex>

namespace gantrel::core::helpers {

namespace {

struct Sources
{
    std::mutex mutex;
    Utilities::BundleSource mainWindow;
    Utilities::BundleSource core;
    Utilities::RoleSource role;
};

Sources& sources()
{
    static Sources s;
    return s;
}

BundlePtr fetch(Utilities::BundleSource Sources::*member)
{
    Utilities::BundleSource fn;
    {
        std::lock_guard lock(sources().mutex);
        fn = sources().*member;
    }
    if (!fn)
        return nullptr;
    try {
        return fn();
    } catch (...) {
        return nullptr;
    }
}

std::optional<QString> lookUp(const BundlePtr& bundle, const QString& key)
{
    if (!bundle)
        return std::nullopt;
    return bundle->get(key);
}

QString fallbackOrKey(const QString& key, const QString& fallback)
{
    return fallback.isNull() ? key : fallback;
}

} // namespace

QString Utilities::getLocalizedString(const QString& key, const QString& fallback)
{
    if (key.isNull())
        return fallback.isNull() ? QStringLiteral("null") : fallback;
    if (auto text = lookUp(fetch(&Sources::mainWindow), key))
        return *text;
    return fallbackOrKey(key, fallback);
}

QString Utilities::getLocalizedString(const BundlePtr& bundle, const QString& key, const QString& fallback)
{
    if (key.isNull())
        return fallback.isNull() ? QStringLiteral("null") : fallback;
    if (auto text = lookUp(bundle, key))
        return *text;
    if (auto text = lookUp(fetch(&Sources::core), key))
        return *text;
    return fallbackOrKey(key, fallback);
}

void Utilities::setBundleSources(BundleSource mainWindowBundle, BundleSource coreBundle)
{
    std::lock_guard lock(sources().mutex);
    sources().mainWindow = std::move(mainWindowBundle);
    sources().core = std::move(coreBundle);
}

std::pair<Utilities::BundleSource, Utilities::BundleSource> Utilities::bundleSources()
{
    std::lock_guard lock(sources().mutex);
    return {sources().mainWindow, sources().core};
}

Utilities::RoleSource Utilities::roleSource()
{
    std::lock_guard lock(sources().mutex);
    return sources().role;
}

void Utilities::setRoleSource(RoleSource source)
{
    std::lock_guard lock(sources().mutex);
    sources().role = std::move(source);
}

auth::AuthRoles Utilities::currentRole()
{
    RoleSource source;
    {
        std::lock_guard lock(sources().mutex);
        source = sources().role;
    }
    if (!source)
        return auth::AuthRoles::BASIC;
    try {
        return source();
    } catch (...) {
        return auth::AuthRoles::BASIC;
    }
}

} // namespace gantrel::core::helpers

// ---- Dialogs, shadows, tooltip, random texts, archive password -------------------------------

#include "core/helpers/ui/BoxShadow.h"
#include "core/helpers/ui/BubbleTooltip.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "core/helpers/ui/MaterialDialogLayout.h"
#include "utility/Secrets.h"
#include "utility/TextForms.h"

#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QRandomGenerator>

namespace gantrel::core::helpers {

namespace {

ui::MaterialDialog* newDialog(bool overlayClose)
{
    auto* dialog = new ui::MaterialDialog(nullptr, nullptr, ui::MaterialDialog::Transition::Center);
    dialog->setOverlayClose(overlayClose);
    QObject::connect(dialog, &ui::MaterialDialog::opened, dialog, [dialog] { dialog->setFocus(Qt::OtherFocusReason); });
    return dialog;
}

void configureDropShadow(ui::BoxShadow* box)
{
    box->setBlur(5.0);
    box->setFill(QColor::fromRgbF(0, 0, 0, 0.47f));
    box->setSpread(0.3);
    box->setAttribute(Qt::WA_StyledBackground, true);
    // The window's style sheet draws the box's hairline edge by this name. A sheet of the box's
    // own would give every box a style of its own, with its own caches (half a megabyte for the
    // product information page).
    box->setObjectName(QStringLiteral("dropShadowBox"));
    box->setOffsetX(3.0);
    box->setOffsetY(3.0);
    box->setShadowVisible(true);
}

} // namespace

ui::MaterialDialog* Utilities::createDialog(QWidget* content, bool overlayClose, double padding)
{
    ui::MaterialDialog* dialog = newDialog(overlayClose);
    auto* layout = new ui::MaterialDialogLayout;
    layout->setPadding(padding);
    if (content != nullptr && content->parentWidget() == nullptr)
        layout->addChild(content);
    dialog->setContent(layout);
    return dialog;
}

ui::MaterialDialog* Utilities::createDialogNoPadding(QWidget* content, bool overlayClose)
{
    ui::MaterialDialog* dialog = newDialog(overlayClose);
    if (content != nullptr && content->parentWidget() == nullptr)
        dialog->setContent(content);
    return dialog;
}

void Utilities::dropShadow(std::initializer_list<QWidget*> nodes)
{
    dropShadow(QList<QWidget*>(nodes));
}

namespace {

// The layout below `layout` (itself included) that holds `node` directly, or null.
QLayout* holderOf(QLayout* layout, QWidget* node)
{
    if (layout == nullptr)
        return nullptr;
    if (layout->indexOf(node) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* found = holderOf(layout->itemAt(i)->layout(), node))
            return found;
    return nullptr;
}

} // namespace

void Utilities::dropShadow(const QList<QWidget*>& nodes)
{
    for (QWidget* node : nodes) {
        QWidget* parent = node != nullptr ? node->parentWidget() : nullptr;
        if (parent == nullptr)
            continue; // no caller passes a widget without a parent
        // The node may sit in a layout nested inside the parent's top layout.
        QLayout* layout = holderOf(parent->layout(), node);
        const int index = layout != nullptr ? layout->indexOf(node) : -1;
        if (auto* grid = qobject_cast<QGridLayout*>(layout); grid != nullptr && index >= 0) {
            int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            const Qt::Alignment alignment = grid->itemAt(index)->alignment();
            grid->removeWidget(node);
            auto* box = new ui::BoxShadow(node, parent);
            configureDropShadow(box);
            grid->addWidget(box, row, column, rowSpan, columnSpan, alignment);
            box->lower(); // to the back of the grid's children
            box->show();
        } else if (auto* row = qobject_cast<QBoxLayout*>(layout); row != nullptr && index >= 0) {
            // The box takes the node's place with its stretch and alignment.
            const int stretch = row->stretch(index);
            const Qt::Alignment alignment = row->itemAt(index)->alignment();
            row->removeWidget(node);
            auto* box = new ui::BoxShadow(node, parent);
            configureDropShadow(box);
            row->insertWidget(index, box, stretch, alignment);
            box->show();
        } else if (layout != nullptr && index >= 0) {
            // Another kind of layout: the box is added where the node was taken out.
            layout->removeWidget(node);
            auto* box = new ui::BoxShadow(node, parent);
            configureDropShadow(box);
            layout->addWidget(box);
            box->show();
        } else {
            // A free-standing child keeps its place and size.
            const QRect place = node->geometry();
            auto* box = new ui::BoxShadow(node, parent);
            configureDropShadow(box);
            box->setGeometry(place);
            box->show();
        }
    }
}

QString Utilities::newShadowStyle(double radius)
{
    const QString r = utility::TextForms::doubleText(radius) + QStringLiteral("px");
    return QStringLiteral("background-color: white;border-top-left-radius: %1;border-top-right-radius: %1;"
                          "border-bottom-right-radius: %1;border-bottom-left-radius: %1;"
                          "border-width: 0.5px;border-style: solid;border-color: rgba(0,0,0,0.30);")
        .arg(r);
}

void Utilities::dropNewShadow(double radius, std::initializer_list<QWidget*> nodes)
{
    for (QWidget* node : nodes) {
        if (node == nullptr)
            continue;
        node->setAttribute(Qt::WA_StyledBackground, true);
        // The card's look belongs to the card alone: a sheet without a selector would also
        // give every label and field inside it the border and the white background.
        if (node->objectName().isEmpty())
            node->setObjectName(QStringLiteral("newShadowCard"));
        node->setStyleSheet(QStringLiteral("#%1 { %2 }").arg(node->objectName(), newShadowStyle(radius)));
        auto* effect = new QGraphicsDropShadowEffect(node);
        effect->setColor(QColor::fromRgbF(0, 0, 0, 0.4f));
        effect->setBlurRadius(radius);
        effect->setOffset(4.0, 4.0);
        node->setGraphicsEffect(effect);
    }
}

ui::BubbleTooltip* Utilities::makeBubble(const QString& text)
{
    return new ui::BubbleTooltip(text);
}

QString Utilities::generateRandomString(std::int32_t length)
{
    if (length < 1)
        return QString(QLatin1String(""));
    // One process-wide generator, seeded once by the system: calls in the same clock tick
    // still give different texts.
    QRandomGenerator* random = QRandomGenerator::global();
    QString out;
    out.reserve(length);
    while (out.size() < length) {
        const int code = static_cast<int>(random->bounded(48, 123)); // '0' .. 'z'
        if ((code >= 58 && code <= 64) || (code >= 91 && code <= 96))
            continue;
        out.append(QChar(code));
    }
    return out;
}

QString Utilities::s()
{
    return utility::Secrets::archivePassword();
}

} // namespace gantrel::core::helpers
