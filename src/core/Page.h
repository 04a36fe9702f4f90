#pragma once
// One entry of the page table: what the table gives it (controller class, title key, icon,
// flags, allowed roles, bundle) and, each made on first demand, its side-menu entry, its
// controller and its loaded view. Used on the UI thread.
//
// Flag bit 2: when the view leaves the window the controller is asked to unload and, if it
// agrees, controller and view are dropped (next showing builds both afresh). Other pages keep
// their first controller and view and lay out only on their first showing.

#include "core/Notifiable.h"
#include "core/auth/AuthRoles.h"
#include "core/SideMenuHandle.h"
#include "core/helpers/MessageBundle.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QWidget;

namespace gantrel::core {

namespace controllers {
class BaseController;
}
class SideMenuHandle;

class Page : public QObject, public Notifiable
{
    Q_OBJECT
public:
    static constexpr int FLAG_UNLOAD_ON_LEAVE = 2;
    static constexpr int FLAG_NO_GLOBAL_ALERT = 4;
    static constexpr int FLAG_QUICK_ACCESS = 8;

    // The controller that stands in when the page's own cannot be made: shows "NA".
    class BlankPageController;

    Page(QString controllerClass, QString title, QString icon, int flags, QList<auth::AuthRoles> roles,
         helpers::BundlePtr bundle);
    ~Page() override;

    const QString& controllerClass() const { return m_controllerClass; }
    const QString& title() const { return m_title; }
    const QString& icon() const { return m_icon; }
    int flags() const { return m_flags; }
    const QList<auth::AuthRoles>& roles() const { return m_roles; }
    const helpers::BundlePtr& bundle() const { return m_bundle; }
    const std::shared_ptr<controllers::BaseController>& controller() const { return m_controller; }
    QWidget* loadedView() const { return m_view; }

    SideMenuHandle* getHandle();
    // Loads on first call (controller made or the blank one, view built and bound). A failure
    // while the view loads propagates; the page then keeps its previous controller and stays
    // without a view, so the next call tries again.
    QWidget* getView();
    // A new controller of the page's class, or nullptr (reported in debug mode).
    std::shared_ptr<controllers::BaseController> constructController() const;
    void notify(NotificationType type, bool visible) override;
    // Releases controller and view when the controller agrees.
    void unLoad();
    // Takes the bundle of a new language: the side-menu entry and a loaded view are relabelled
    // in place, the controller keeps what it has read.
    void relabel(const helpers::BundlePtr& bundle);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void load();
    void forget();

    const QString m_controllerClass;
    const QString m_title;
    const QString m_icon;
    const int m_flags;
    const QList<auth::AuthRoles> m_roles;
    helpers::BundlePtr m_bundle;
    QPointer<SideMenuHandle> m_handle;
    std::shared_ptr<controllers::BaseController> m_controller;
    QPointer<QWidget> m_view;
    // The view the scene listener watches, until it is removed.
    QPointer<QWidget> m_watchedView;
    std::shared_ptr<controllers::BaseController> m_watchedController;
};

} // namespace gantrel::core
