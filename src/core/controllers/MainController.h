#pragma once
// The main window's controller: binds the main view, chooses and remembers the drive-system
// family, follows the connected systems, fills the side menu and switches pages with a slide,
// and hands out the device-model roots (also to processes, through the process context). Each
// installed family's share of the window is a MainDuties object that this controller makes
// from the family list (core::Families), owns and calls at each point of its life cycle; the
// duties give it the family's device-model roots and process providers. It owns the CAN set-up
// dialog's controller and opens process windows. The edition subclass supplies the page table;
// what the controller needs of the shell around it comes with its construction (ShellServices).
// UI thread, except where noted.

#include "core/auth/User.h"
#include "core/controllers/BaseController.h"
#include "core/controllers/CanSetupController.h"
#include "core/controllers/MainDuties.h"
#include "core/controllers/MainWindowDialogs.h"
#include "core/controllers/ShellServices.h"
#include "core/helpers/ProductFamily.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>
#include <QList>
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

class QComboBox;
class QAbstractAnimation;
class QLabel;
class QSplitter;
class QVBoxLayout;
class QWidget;

namespace gantrel::core {
class Page;
}

namespace gantrel::core::controllers {

class MainController : public BaseController
{
    Q_OBJECT
public:
    using ProductFamily = helpers::ProductFamily;
    using PageList = QList<std::shared_ptr<Page>>;

    explicit MainController(ShellServices shell);
    ~MainController() override;

    // ---- Edition ---------------------------------------------------------------------------
    // The family's pages the role may see, in table order (a new list each call).
    virtual PageList getPages(std::optional<auth::AuthRoles> role, std::optional<ProductFamily> family) const = 0;
    virtual void initLogger() = 0;
    virtual void reload() = 0;
    virtual auth::User getLoggedInUser() const = 0;
    virtual void logout() = 0;
    virtual void updateFirmwareViaCAN() = 0;
    virtual void warnSessionExpired() = 0;

    // ---- Life cycle ------------------------------------------------------------------------
    QString getViewResourcePath() const override;
    void bindView(QWidget* root) override;
    void onLayOut() override;
    void onLoad() override;
    bool onUnLoad() override { return true; }

    // ---- Language --------------------------------------------------------------------------
    // After a change of language: every page of every family (side-menu entry, loaded view and
    // controller) and the main view take `bundle` and are relabelled in place; what the pages
    // have read stays.
    void relabelAll(const helpers::BundlePtr& bundle);

    // ---- Family ----------------------------------------------------------------------------
    void setCurrentlyLoadedProductFamily(std::optional<ProductFamily> family);
    void setProductFamily(ProductFamily family) { setCurrentlyLoadedProductFamily(family); }
    std::optional<ProductFamily> getLoadedSystem() const;
    void handlePostFamilyLoaded(ProductFamily family);
    // The families whose system is connected now, in the order they connected.
    // The families whose bike is connected, in the order they connected; UI thread. A change
    // is announced by connectedSystemsChanged.
    QList<ProductFamily> connectedSystems() const { return m_connectedSystems; }
    void addConnectedSystem(ProductFamily family);
    void removeConnectedSystem(ProductFamily family);
    // The first number in a software-version text ("V1.08b" -> 1.08), if any.
    static std::optional<double> softwareVersionNumber(const QString& text);

    // ---- Families' duties ------------------------------------------------------------------
    // The installed families' duties of type D (the first), or nullptr.
    template <class D>
    D* duty() const
    {
        for (const auto& d : m_duties)
            if (auto* found = dynamic_cast<D*>(d.get()))
                return found;
        return nullptr;
    }
    // Opens a process window (UI thread): the controller `make` gives, in a window-modal window
    // over the main window titled by `titleKey`; the window's close request goes to `close`. A
    // view that cannot be loaded writes `errorText` and the error as a debug error and opens no
    // window.
    struct ProcessWindow
    {
        std::function<std::shared_ptr<BaseController>()> make;
        std::function<void(ViewLoader&)> registerView; // may be empty
        std::function<void(BaseController&)> close;
    };
    void openProcessWindow(const ProcessWindow& window, const QString& titleKey, const QString& errorText);
    // Follows a device system's connection for `family` (from its device threads): the
    // chooser and the indicator change on the UI thread, one hop after the state is read there.
    template <class System>
    void watchConnection(const std::shared_ptr<System>& system, ProductFamily family)
    {
        QPointer<MainController> self(this);
        std::weak_ptr<System> weak = system;
        observe(*system, [self, weak, family] {
            QMetaObject::invokeMethod(
                self.data(),
                [self, weak, family] {
                    if (!self)
                        return;
                    const auto s = weak.lock();
                    const bool connected = s && s->isConnected();
                    QMetaObject::invokeMethod(
                        self.data(),
                        [self, connected, family] {
                            if (self)
                                connected ? self->addConnectedSystem(family) : self->removeConnectedSystem(family);
                        },
                        Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        });
        if (system->isConnected())
            addConnectedSystem(family);
    }
    // A provider for processes that runs `fn` on this controller while it exists and gives
    // nothing ({}) once it is gone; any thread.
    template <class Fn>
    auto whileAlive(Fn fn) const
    {
        using Result = decltype(fn(std::declval<MainController&>()));
        return [anchor = m_contextAnchor, fn]() -> Result {
            std::lock_guard lock(anchor->mutex);
            if constexpr (std::is_void_v<Result>) {
                if (anchor->self)
                    fn(*anchor->self);
            } else {
                if (!anchor->self)
                    return {};
                return fn(*anchor->self);
            }
        };
    }

    // ---- Navigation ------------------------------------------------------------------------
    // Posts one task: refill the side menu and show the page at `index` (first page when out
    // of range).
    void loadPagesAndShow(int index);
    // Makes the page active (ignored while a slide runs, for the active page, or for a page
    // the role and family do not list). A failure while its view loads is logged and leaves
    // the old page in place.
    void loadPage(const std::shared_ptr<Page>& page);
    std::shared_ptr<Page> getActivePage() const { return m_activePage; }
    bool isAnimationRunning() const { return m_animationRunning; }
    // Slide duration (300 ms); tests shorten it.
    void setSlideDuration(int ms) { m_slideDurationMs = ms; }

    // Priority block: callable from any thread; test-and-take is atomic.
    bool requestPriorityBlock(const void* holder, bool blockUI);
    void releasePriorityBlock(const void* holder);
    bool isPriorityBlocking() const;

    // ---- User and role ---------------------------------------------------------------------
    std::optional<auth::User> getUser() const;
    void setUser(const auth::User& user);
    void setRole(auth::AuthRoles role);
    void handleUserChange(const std::optional<auth::User>& user);

    // ---- Device-model roots (thread-safe, created once) ------------------------------------
    // A family's duties give the factory of each root they own; root<T> makes it on first use.
    template <class T>
    void provideRoot(std::function<std::shared_ptr<T>()> make)
    {
        std::lock_guard lock(m_rootsMutex);
        m_roots[rootKey<T>()].make = [make = std::move(make)]() -> std::shared_ptr<void> { return make(); };
    }
    template <class T>
    std::shared_ptr<T> root()
    {
        std::lock_guard lock(m_rootsMutex);
        Root& r = m_roots[rootKey<T>()];
        if (!r.value && r.make)
            r.value = r.make();
        return std::static_pointer_cast<T>(r.value);
    }
    // The root made so far, or nullptr (never makes one).
    template <class T>
    std::shared_ptr<T> existingRoot() const
    {
        std::lock_guard lock(m_rootsMutex);
        const auto it = m_roots.find(rootKey<T>());
        return it == m_roots.end() ? nullptr : std::static_pointer_cast<T>(it->second.value);
    }
    // Tests: the root handed out from now on (nullptr: made again at the next use).
    template <class T>
    void setRoot(std::shared_ptr<T> value)
    {
        std::lock_guard lock(m_rootsMutex);
        m_roots[rootKey<T>()].value = std::move(value);
    }
    // Has each family's duties fill its device references of the controller, where it has them.
    void fillDeviceRefs(BaseController& controller) const
    {
        for (const auto& duties : m_duties)
            duties->fillDeviceRefs(controller);
    }

    // The bike remote support hands to the supporter: the first family's that offers one.
    std::optional<remote::RemoteBike> remoteSupportBike() const
    {
        for (const auto& duties : m_duties)
            if (auto bike = duties->remoteSupportBike())
                return bike;
        return std::nullopt;
    }

    // ---- CAN set-up dialog (the maker's own roles) ------------------------------------------
    CanSetupController* canSetup();
    void setupCanConfigurationLogic() { canSetup()->setupCanConfigurationLogic(); }
    void openCANSetup();
    void closeCANSetup() { canSetup()->closeCANSetup(); }
    void reloadCanDevices() { canSetup()->reloadCanDevices(); }

    // ---- Main view -------------------------------------------------------------------------
    QWidget* getRootStack() const { return m_rootStack; }
    // The layer 100 px below the top of the page area for floating page content; its holder
    // (the parent) is hidden until a page shows it.
    QWidget* getAppWideFloatContainer() const { return m_pageAppWideFloat; }
    QWidget* pageContainer() const { return m_pageContainer; }
    QComboBox* familyCombo() const { return m_systemFamilyCombo; }
    QWidget* sideMenuLabels() const { return m_vboxSideMenuLabelsWidget; }

    // ---- Dialogs, notices and indicators ---------------------------------------------------
    // The main window's own dialogs, rebuilt at every layout of the main view (null before).
    MainWindowDialogs* dialogs() const { return m_dialogs; }
    // Whether a window-wide alert may be shown now: BASIC or DEALER, no family's job (an
    // updater run, a fix) running, the main window the only one open, and an active page without flag 4. Any
    // thread: off the UI thread the answer is taken on the UI thread (the caller waits).
    bool canShowGlobalAlert();
    // The side-menu entries' default actions.
    void confirmLogout();
    void menuItemHelpAboutClick();
    void openContactForm();

    void clickOnSettings();
    // What a mouse release on a side-menu entry does ("btnAbout", "versionLabel",
    // "systemViewLabel", "btnContactPage", "btnCanAdapters"), in place of its default (the
    // About window for the first three, the contact page, nothing for the CAN set-up).
    void setMenuAction(const QString& entryName, std::function<void()> action);
    // Drops the page table and the active page (their widgets go now, while the application
    // still exists); used at shutdown.
    void releasePageTable();
    // Ends the families' duties on the device models (module subscriptions, workers) while the
    // program's objects still exist; used at shutdown, after releasePageTable. The process-wide
    // objects that hold this controller outlive the modules' property keys.
    void shutdown();

protected:
    void onRelabel() override;

    QHash<ProductFamily, PageList> m_pages;

signals:
    // The list of connected families changed (UI thread).
    void connectedSystemsChanged();

private:
    void setActivePage(const std::shared_ptr<Page>& page);
    void immediateSwitch(const std::shared_ptr<Page>& page);
    void animatePage(const std::shared_ptr<Page>& page);
    void animatePageIn(const std::shared_ptr<Page>& page);
    void endRunIfCutShort(QAbstractAnimation* slide);
    void detachPageViews();
    void placeInContainer(QWidget* view, int x);
    void refreshFamilyItems();
    void runMenuEntry(QObject* entry);
    void onConnectedSystemsChanged();
    bool eventFilter(QObject* watched, QEvent* event) override;

    ShellServices m_shell;
    // The version line went to standard output (with the first load of the main view).
    std::atomic<bool> m_versionPrinted{false};

    // View controls (bound by object name at each load of the main view).
    QPointer<QWidget> m_rootStack;
    QPointer<QSplitter> m_splitPane;
    QPointer<QWidget> m_pageContainer;
    QPointer<QWidget> m_pageAppWideFloat;
    QPointer<QWidget> m_consoleContainer;
    QPointer<QWidget> m_systemViewBox;
    QPointer<QWidget> m_systemViewSep;
    QPointer<QComboBox> m_systemFamilyCombo;
    QPointer<QWidget> m_vboxSideMenuLabelsWidget;
    QPointer<QVBoxLayout> m_vboxSideMenuLabels;
    QPointer<QLabel> m_versionLabel;
    QPointer<QWidget> m_loginBox;
    QPointer<QLabel> m_loginID;
    QPointer<QWidget> m_btnContactPage;
    QPointer<QWidget> m_btnCanAdapters;
    QPointer<QWidget> m_btnSettings;
    QPointer<QWidget> m_btnAbout;
    QPointer<QWidget> m_systemViewLabel;
    QPointer<QWidget> m_btnLogout;
    QPointer<MainWindowDialogs> m_dialogs;

    std::shared_ptr<Page> m_activePage;
    QList<ProductFamily> m_connectedSystems;
    std::atomic<int> m_loadedSystem{-1};
    std::optional<auth::User> m_user;
    bool m_animationRunning = false;
    int m_slideDurationMs = 300;
    bool m_updatingCombo = false;
    QHash<QString, std::function<void()>> m_menuActions;

    mutable std::mutex m_blockMutex;
    bool m_priorityBlocking = false;
    const void* m_priorityBlocker = nullptr;
    bool m_priorityUIBlocking = false;

    QPointer<CanSetupController> m_canSetup;

    // What processes reach of this controller (ProcessContext), cut off when it goes.
    struct ContextAnchor
    {
        std::mutex mutex;
        MainController* self = nullptr;
    };
    std::shared_ptr<ContextAnchor> m_contextAnchor;
    void installProcessContext();
    mutable std::mutex m_userMutex; // m_user, read by process threads

    // The device-model roots by type; a key is the address of a per-type tag, so the type
    // need not be complete here.
    template <class T>
    static const void* rootKey()
    {
        static const char tag = 0;
        return &tag;
    }
    struct Root
    {
        std::function<std::shared_ptr<void>()> make;
        std::shared_ptr<void> value;
    };
    mutable std::mutex m_rootsMutex;
    std::unordered_map<const void*, Root> m_roots;

    // The families' duties, in the order of the family list; their workers use the members
    // above and go first (in reverse order).
    std::vector<std::unique_ptr<MainDuties>> m_duties;
};

} // namespace gantrel::core::controllers
