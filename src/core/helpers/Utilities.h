#pragma once
// Static helpers shared by every page and window.

#include "core/auth/AuthRoles.h"
#include "core/helpers/MessageBundle.h"
#include "core/helpers/ui/ConcatListBinding.h"
#include "core/helpers/ui/FixListBinding.h"
#include "core/helpers/ui/PropertyListBinding.h"

#include <QList>

#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace gantrel::core::helpers {

namespace ui {
class BubbleTooltip;
class MaterialDialog;
} // namespace ui

class Utilities
{
public:
    // ---- Text lookup -------------------------------------------------------------------
    // An absent key or fallback is a null QString. Neither form ever throws; both may be
    // called from any thread.

    // The key in the main window's bundle; else the fallback, else the key; "null" when both
    // key and fallback are absent.
    static QString getLocalizedString(const QString& key, const QString& fallback);
    // The key in the given bundle, then in the core bundle; else the fallback, else the key.
    static QString getLocalizedString(const BundlePtr& bundle, const QString& key, const QString& fallback);

    // Where the two lookups find the main window's bundle and the core bundle. The application
    // hub installs these once at start (the helpers library sits below it); a source that
    // returns nullptr or throws counts as "no bundle".
    using BundleSource = std::function<BundlePtr()>;
    static void setBundleSources(BundleSource mainWindowBundle, BundleSource coreBundle);
    // The sources as set now (main window's, core), so that whoever replaces them can put them back.
    static std::pair<BundleSource, BundleSource> bundleSources();
    // Where texts that depend on the user's role read it; installed by the application hub at
    // start like the bundles. Without a source, or when it throws, the role is BASIC.
    using RoleSource = std::function<auth::AuthRoles()>;
    static void setRoleSource(RoleSource source);
    static RoleSource roleSource();
    static auth::AuthRoles currentRole();

    // ---- Dialogs, shadows, tooltip, random texts, archive password ------------------------
    // UI thread only: createDialog*, dropShadow, dropNewShadow, makeBubble.

    // A material dialog (centre transition, no container yet) whose content is a dialog
    // layout padded by padding on all sides holding content; content that already has a
    // parent is left where it is and the layout stays empty.
    static ui::MaterialDialog* createDialog(QWidget* content, bool overlayClose, double padding);
    // The same with content as the dialog's content itself, without layout or padding.
    static ui::MaterialDialog* createDialogNoPadding(QWidget* content, bool overlayClose);
    // Wraps each widget in a BoxShadow that takes its place (grid cell and spans, or its index
    // in a box layout), also when that layout is nested inside the parent's top layout.
    static void dropShadow(std::initializer_list<QWidget*> nodes);
    static void dropShadow(const QList<QWidget*>& nodes);
    // A white card with rounded corners of the radius and a drop shadow of that blur radius.
    // The card's style sheet selects the card by its object name (one is given when it has
    // none), so the controls inside keep their own look.
    static void dropNewShadow(double radius, std::initializer_list<QWidget*> nodes);
    static QString newShadowStyle(double radius);
    // The speech-bubble tooltip; install it on its target.
    static ui::BubbleTooltip* makeBubble(const QString& text);
    // length characters drawn uniformly from 0-9, A-Z, a-z; empty below 1. Any thread.
    static QString generateRandomString(std::int32_t length);
    // The archive password: the installation's stored text (Base64 without its two padding
    // characters, deployment value "archive.password") decoded. Throws utility's
    // MissingSecretError when it is not set up. Any thread; never logged.
    static QString s();

    // ---- List helpers ----------------------------------------------------------------------
    // A property seen as a list of zero or one element.
    template <typename T>
    static std::shared_ptr<ui::PropertyListBinding<T>> propertyAsList(std::optional<T> value = std::nullopt)
    {
        return std::make_shared<ui::PropertyListBinding<T>>(std::move(value));
    }
    // The lists joined into one stable list that follows them by small in-place edits.
    template <typename T>
    static std::unique_ptr<ui::FixListBinding<T>> concat(std::vector<std::shared_ptr<ui::ListBinding<T>>> lists)
    {
        return std::make_unique<ui::FixListBinding<T>>(std::make_shared<ui::ConcatListBinding<T>>(std::move(lists)));
    }
};

} // namespace gantrel::core::helpers
