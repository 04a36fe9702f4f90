#pragma once
// The main window's controller: binds the main view, chooses and remembers the drive-system
// family, follows the connected systems, fills the side menu and switches pages with a slide,
// and hands out the device-model roots (also to processes, through the process context). Each
// family's duties live in a collaborator of their own that this controller owns and forwards
// to: QorMainDuties (online firmware check, motor flash fix, kick overrun, installed bundle),
// BreMainDuties (Torvel heart-beat, outdated-software notice) and CanSetupController (the CAN
// set-up dialog). It opens the two calibration windows. The edition subclass supplies the page
// table. UI thread, except where noted.

#include "core/auth/User.h"
#include "core/controllers/BaseController.h"
#include "kovanta/KovantaSystem.h"
#include "core/controllers/CanSetupController.h"
#include "core/controllers/brenna/BreMainDuties.h"
#include "core/controllers/MainWindowDialogs.h"
#include "core/controllers/quorra/QorMainDuties.h"
#include "core/controllers/brenna/TorvelUsbCommunicator.h"
#include "core/helpers/ProductFamily.h"
#include "core/process/quorra/motorflashfix/QorMotorFlashFix.h"
#include "quorra/display/Display.h"
#include "quorra/motor/FlashState.h"
#include "quorra/motor/MotorFlashStatus.h"
#include "utility/ProgressNotifier.h"
#include "utility/WorkerThread.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>
#include <QList>
#include <QPointer>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
namespace gantrel::quorra {
class FirmwareBundle;
}

namespace gantrel::core::controllers {

class MainController : public BaseController
{
    Q_OBJECT
public:
    using ProductFamily = helpers::ProductFamily;
    using PageList = QList<std::shared_ptr<Page>>;

    static constexpr double TORVEL_MIN_SOFTWARE_VERSION = 1.09;

    MainController();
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

    // ---- Family ----------------------------------------------------------------------------
    void setCurrentlyLoadedProductFamily(std::optional<ProductFamily> family);
    void setProductFamily(ProductFamily family) { setCurrentlyLoadedProductFamily(family); }
    std::optional<ProductFamily> getLoadedSystem() const;
    void handlePostFamilyLoaded(ProductFamily family);
    // The families whose system is connected now, in the order they connected.
    QList<ProductFamily> connectedSystems() const { return m_connectedSystems; }
    void addConnectedSystem(ProductFamily family);
    void removeConnectedSystem(ProductFamily family);
    // The first number in a software-version text ("V1.08b" -> 1.08), if any.
    static std::optional<double> softwareVersionNumber(const QString& text);

    // ---- Online firmware check -------------------------------------------------------------
    // Starts one check of the maker's newest Quorra bundle on a thread of its own and returns at
    // once; any thread. Without a reachable, matching bundle it sends FIRMWARE_UPDATE_NOT_REACHABLE
    // with true. The checks still running when the controller goes are stopped and joined.
    void onlineUpdateCheck() { m_quorra->onlineUpdateCheck(); }
    // The check's request on the calling thread: whether the service of the deployment settings
    // publishes a Quorra bundle whose manifest matches its digest. Never throws, except
    // utility::InterruptedError on a stop request.
    static bool onlineBundleReachable() { return QorMainDuties::onlineBundleReachable(); }
    // One online check on the calling thread: the Quorra firmware updater's online bundle
    // (checked for when it has none); FIRMWARE_UPDATE_NOT_REACHABLE without a valid one; with a
    // connected Quorra system FIRMWARE_UPDATE_AVAILABLE, and the invitation at most once in five
    // minutes when an alert may show. A stop of the calling worker ends it without a notice.
    void runOnlineCheck() { m_quorra->runOnlineCheck(); }
    // The invitation's buttons: open the bundle update window with the online bundle, or warn.
    void fwUpdate() { m_quorra->fwUpdate(); }
    void skipFwUpdate() { m_quorra->skipFwUpdate(); }
    void skipUpdate() { skipFwUpdate(); }
    void skipFwUpdate1() { m_quorra->skipFwUpdate1(); }
    // Asks the Quorra system to guess its installed bundle again.
    void guessInstalledBundle() { m_quorra->guessInstalledBundle(); }
    // Tests: the clock of the invitation interval (ms since the epoch) and the 2 s pauses.
    void setOnlineCheckClockForTesting(std::function<qint64()> clock, std::chrono::milliseconds pause)
    {
        m_quorra->setOnlineCheckClockForTesting(std::move(clock), pause);
    }
    bool isFirmwareUpdateNotifiedForSession() const { return m_quorra->isFirmwareUpdateNotifiedForSession(); }
    // Tests: kick-overrun corrections started and not yet decided.
    int kickOverrunCorrectionsPendingForTesting() const { return m_quorra->kickOverrunCorrectionsPending(); }
    // Tests: online checks started and not yet ended.
    int onlineChecksPendingForTesting() const { return m_quorra->onlineChecksPending(); }

    // ---- Motor flash fix (roles BASIC and DEALER) ------------------------------------------
    using FlashFix = QorMainDuties::FlashFix;
    using FlashState = QorMainDuties::FlashState;
    // Posts the dialog's reaction to a state of the fix to the UI thread; any thread.
    void handleQorMotorFlashFixState(FlashFix::State state) { m_quorra->handleQorMotorFlashFixState(state); }
    // The consent panel's CONTINUE and CANCEL, a result panel's CONTINUE and every CLOSE.
    void flashFixConsent() { m_quorra->flashFixConsent(); }
    void flashFixNoConsent() { m_quorra->flashFixNoConsent(); }
    void continueToBundleUpdate() { m_quorra->continueToBundleUpdate(); }
    void fixDialogClose() { m_quorra->fixDialogClose(); }
    void openVelkoSupport() { m_quorra->openVelkoSupport(); }
    // The flash-status handler: starts a run of the fix for a status that needs one (or has not
    // been reported yet) unless a run is going on or another holder blocks the window.
    // Publishing thread.
    void handleFlashStatus(const quorra::motor::MotorFlashStatus& status) { m_quorra->handleFlashStatus(status); }
    // The result panel of a run that ended: the panel, its variant and text pane, the heading
    // and the dealer line, as the run's flash state and results decide (UI thread).
    void showFlashFixResult(FlashState flashState, bool updateAttempted, bool furtherUpdate)
    {
        m_quorra->showFlashFixResult(flashState, updateAttempted, furtherUpdate);
    }
    // Kick overrun off, some seconds after motor and display are both in their application,
    // for road-type controls (and ring-type controls in the urban layout) unless the user set
    // kick overrun by hand. Any thread; the check and the write run on a worker of their own.
    void correctKickOverrun() { m_quorra->correctKickOverrun(); }
    static bool kickOverrunToBeDisabled(std::optional<quorra::display::Display::ControlType> type,
                                        std::optional<quorra::display::Display::ControlMapping> mapping)
    {
        return QorMainDuties::kickOverrunToBeDisabled(type, mapping);
    }
    // The notifier each run reports the motor update's progress to (made at the first layout).
    std::shared_ptr<utility::ProgressNotifier> flashFixProgressNotifier() const { return m_quorra->flashFixProgressNotifier(); }
    // What the supervision uses of the rest of the program; tests replace it before the layout.
    using FlashFixHooks = QorMainDuties::FlashFixHooks;
    void setFlashFixHooks(FlashFixHooks hooks) { m_quorra->setFlashFixHooks(std::move(hooks)); }

    // ---- Calibration windows and the Torvel heart-beat ---------------------------------------
    // Open the Brenna and the Quorra torque-calibration windows (UI thread): a new controller
    // and a window-modal window over the main window each time; the window's close request goes
    // to the controller's close(). A view that cannot be loaded writes a debug error and opens
    // no window.
    void openCalibrationProcess();
    void openQorCalibrationProcess();
    // (Re)starts the Torvel heart-beat (one frame every 500 ms on the heart-beat worker) and
    // returns at once; a loop still running ends before its next frame. Any thread.
    void startSendingBreHeartBeat() { m_brenna->startSendingBreHeartBeat(); }
    // Ends the loop of the latest start, also one that has not begun yet. Any thread.
    void stopSendingBreHeartBeat() { m_brenna->stopSendingBreHeartBeat(); }
    bool isSendingBreHeartBeat() const { return m_brenna->isSendingBreHeartBeat(); }
    // Tests: heart-beat loops queued or running.
    std::size_t breHeartBeatLoopsPendingForTesting() const { return m_brenna->heartBeatLoopsPending(); }
    // The heart-beat's version bytes: from the packed version (bits 32-39, 24-31, 16-23) when
    // it is not 0, else from the version text with every "v" removed
    // ("major.minor[.patch][-tag]"), else 0, 0, 0.
    static std::array<std::uint8_t, 3> heartBeatVersion(qint64 rawVersion, const QString& text)
    {
        return BreMainDuties::heartBeatVersion(rawVersion, text);
    }
    // The Torvel's USB link for the heart-beat: by default the unit model's (a loop ends at once
    // while the unit is not connected); tests put their own in place.
    void setTorvelCommunicatorProvider(std::function<std::shared_ptr<TorvelUsbCommunicator>()> provider)
    {
        m_brenna->setTorvelCommunicatorProvider(std::move(provider));
    }
    // Tests: a shorter heart-beat period.
    void setHeartBeatPeriod(std::chrono::milliseconds period) { m_brenna->setHeartBeatPeriod(period); }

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
    std::shared_ptr<arvion::torvel::Torvel> getTorvel();
    std::shared_ptr<quorra::QorSystem> getQorSystem();
    std::shared_ptr<kovanta::KovantaSystem> getKV1System();
    // Tests: the Quorra system that getQorSystem hands out from now on.
    void setQorSystemForTesting(std::shared_ptr<quorra::QorSystem> system);
    // The Kovanta system made so far, or nullptr (never makes one).
    std::shared_ptr<kovanta::KovantaSystem> existingKV1System() const;
    void setKV1SystemForTesting(std::shared_ptr<kovanta::KovantaSystem> system);
    // How getKV1System makes the system of a listed family.
    static kovanta::KovantaSystem::Options kv1SystemOptions();

    // ---- CAN set-up dialog (the maker's own roles) ------------------------------------------
    CanSetupController* canSetup();
    void setupCanConfigurationLogic() { canSetup()->setupCanConfigurationLogic(); }
    void openCANSetup();
    void closeCANSetup() { canSetup()->closeCANSetup(); }
    void reloadCanDevices() { canSetup()->reloadCanDevices(); }
    void setQuorraCan() { canSetup()->setQuorraCan(); }

    // ---- Main view -------------------------------------------------------------------------
    QWidget* getRootStack() const { return m_rootStack; }
    // The layer 100 px below the top of the page area for floating page content; its holder
    // (the parent) is hidden until a page shows it.
    QWidget* getAppWideFloatContainer() const { return m_pageAppWideFloat; }
    QWidget* pageContainer() const { return m_pageContainer; }
    QComboBox* familyCombo() const { return m_systemFamilyCombo; }
    QWidget* sideMenuLabels() const { return m_vboxSideMenuLabelsWidget; }

    // The flash-fix dialog: shows `panel` (a panel of its stack) and disables the others
    // below it; a widget that is not one of its panels changes nothing.
    void selectProminentContainer(QWidget* panel);

    // ---- Dialogs, notices and indicators ---------------------------------------------------
    // The main window's own dialogs, rebuilt at every layout of the main view (null before).
    MainWindowDialogs* dialogs() const { return m_dialogs; }
    // Whether a window-wide alert may be shown now: BASIC or DEALER, no updater or flash fix
    // running, the main window the only one open, and an active page without flag 4. Any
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
    QHash<ProductFamily, PageList> m_pages;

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

    template <class Controller>
    void openProcessWindow(const QString& titleKey, const QString& errorText);

    // What processes reach of this controller (ProcessContext), cut off when it goes.
    struct ContextAnchor
    {
        std::mutex mutex;
        MainController* self = nullptr;
    };
    std::shared_ptr<ContextAnchor> m_contextAnchor;
    void installProcessContext();
    mutable std::mutex m_userMutex; // m_user, read by process threads

    mutable std::mutex m_rootsMutex;
    std::shared_ptr<arvion::torvel::Torvel> m_torvelRoot;
    std::shared_ptr<quorra::QorSystem> m_qorSystemRoot;
    std::shared_ptr<kovanta::KovantaSystem> m_kv1SystemRoot;

    // The families' duties; their workers use the members above and go first.
    std::unique_ptr<BreMainDuties> m_brenna;
    std::unique_ptr<QorMainDuties> m_quorra;
};

} // namespace gantrel::core::controllers
