/*
 * Builds a page's menu entry, controller and view when first asked for and decides when they are
 * dropped. load makes the controller, or a blank one in its place, has the view loader build the
 * view and puts an event filter on it. That filter sees the view enter or leave a window: entering
 * queues the controller's layout, leaving may unload the page. The watched pair is kept apart from
 * the current pair, because a view may still be leaving when the current one has been replaced.
 */
#include "core/Page.h"

#include "core/BlankPageController.h"
#include "core/ControllerRegistry.h"
#include "core/ServiceGantrelApp.h"
#include "core/SideMenuHandle.h"
#include "core/ViewLoader.h"
#include "core/helpers/Utilities.h"
#include "utility/OutputConsole.h"

#include <QEvent>
#include <QLabel>
#include <QMetaObject>
#include <QWidget>

namespace gantrel::core {

Page::Page(QString controllerClass, QString title, QString icon, int flags, QList<auth::AuthRoles> roles,
           helpers::BundlePtr bundle)
    : m_controllerClass(std::move(controllerClass))
    , m_title(std::move(title))
    , m_icon(std::move(icon))
    , m_flags(flags)
    , m_roles(std::move(roles))
    , m_bundle(std::move(bundle))
{
}

Page::~Page()
{
    // The view and the handle may already have been deleted by a parent widget; the guarded
    // pointers are then null and the deletes do nothing.
    if (m_watchedView)
        m_watchedView->removeEventFilter(this);
    delete m_view.data();
    delete m_handle.data();
}

SideMenuHandle* Page::getHandle()
{
    if (!m_handle)
        m_handle = new SideMenuHandle(m_icon, helpers::Utilities::getLocalizedString(m_bundle, m_title, m_title));
    return m_handle;
}

QWidget* Page::getView()
{
    if (!m_view)
        load();
    return m_view;
}

std::shared_ptr<controllers::BaseController> Page::constructController() const
{
    try {
        return ControllerRegistry::instance().create(m_controllerClass);
    } catch (const std::exception& e) {
        if (auto console = utility::OutputConsole::instance())
            console->debugError(QStringLiteral("Failed to construct controller for page ") + m_title
                                + QStringLiteral(": ") + QString::fromStdString(e.what()));
    } catch (...) {
        if (auto console = utility::OutputConsole::instance())
            console->debugError(QStringLiteral("Failed to construct controller for page ") + m_title
                                + QStringLiteral(": unknown failure"));
    }
    return nullptr;
}

void Page::load()
{
    std::shared_ptr<controllers::BaseController> controller = constructController();
    if (!controller)
        controller = std::make_shared<BlankPageController>();
    ViewLoader* loader = ServiceGantrelApp::getLoader();
    if (!loader)
        throw ViewLoadError("The view loader is not created yet");
    // Nothing of the page has changed up to here, so an exception from the loader leaves its
    // previous state whole. The old controller is unloaded after the new view stands.
    QWidget* root = loader->load(controller->getViewResourcePath(), controller.get(), m_bundle);
    if (m_watchedView)
        m_watchedView->removeEventFilter(this);
    m_watchedView = root;
    m_watchedController = controller;
    root->installEventFilter(this);
    m_view = root;
    if (m_controller)
        m_controller->unLoad();
    m_controller = controller;
}

void Page::forget()
{
    m_controller.reset();
    if (m_view) {
        QWidget* view = m_view;
        // Cleared before the delayed deletion, so that a getView call in between builds a new view
        // instead of handing out the dying one.
        m_view = nullptr;
        view->deleteLater();
    }
}

bool Page::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_watchedView || event->type() != QEvent::ParentChange)
        return false;
    QWidget* view = m_watchedView;
    auto controller = m_watchedController;
    if (view->parentWidget()) {
        // Entered a window: lay out on the UI thread's next turn.
        std::weak_ptr<controllers::BaseController> weak = controller;
        // The weak pointer lets a page unloaded before that turn skip its layout.
        QMetaObject::invokeMethod(
            this,
            [weak] {
                if (auto c = weak.lock()) {
                    try {
                        c->onLayOut();
                    } catch (const std::exception& e) {
                        ServiceGantrelApp::logException(QStringLiteral("Error laying out page"), &e);
                    }
                }
            },
            Qt::QueuedConnection);
        // With flags 10 (2 + 8) the watch goes on so that leaving is noticed; with 8 it ends after
        // the first entry, so the layout runs once.
        if (!(m_flags & FLAG_UNLOAD_ON_LEAVE)) {
            view->removeEventFilter(this);
            m_watchedView = nullptr;
            m_watchedController.reset();
        }
        return false;
    }
    // Left its window.
    view->removeEventFilter(this);
    m_watchedView = nullptr;
    m_watchedController.reset();
    // unLoad is asked last, and not at all when the view that left belongs to a controller already
    // replaced.
    if ((m_flags & FLAG_UNLOAD_ON_LEAVE) && controller && controller == m_controller && controller->unLoad())
        forget();
    return false;
}

void Page::notify(NotificationType type, bool visible)
{
    Q_UNUSED(type);
    if (m_handle && m_handle->badge())
        m_handle->badge()->setVisible(visible);
}

void Page::relabel(const helpers::BundlePtr& bundle)
{
    m_bundle = bundle;
    if (m_handle && m_handle->textLabel())
        m_handle->textLabel()->setText(helpers::Utilities::getLocalizedString(m_bundle, m_title, m_title));
    if (m_controller && m_view)
        m_controller->relabel(m_bundle);
}

void Page::unLoad()
{
    if (m_controller && m_controller->unLoad())
        forget();
}

} // namespace gantrel::core
