#pragma once
// The main window's Quorra duties: the Quorra system as device-model root and its connection,
// the online firmware check and its invitation, the motor flash-fix supervision in its dialog,
// the kick-overrun correction, the guess of the installed bundle and the Quorra torque-calibration
// window. The main controller owns one (made by the Quorra family); the workers started here are
// stopped and joined when it goes.

#include "core/auth/AuthRoles.h"
#include "core/controllers/MainDuties.h"
#include "core/controllers/quorra/QorMainWindowDialogs.h"
#include "core/process/quorra/motorflashfix/QorMotorFlashFix.h"
#include "quorra/display/Display.h"
#include "quorra/motor/FlashState.h"
#include "quorra/motor/MotorFlashStatus.h"
#include "utility/ProgressNotifier.h"
#include "utility/WorkerThread.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QWidget;

namespace gantrel::quorra {
class FirmwareBundle;
class QorSystem;
} // namespace gantrel::quorra

namespace gantrel::core::controllers {

class MainController;

class QorMainDuties : public QObject, public MainDuties
{
    Q_OBJECT
public:
    using FlashFix = process::motorflashfix::QorMotorFlashFix;
    using FlashState = quorra::motor::FlashState;

    // What the supervision uses of the rest of the program; tests replace it before the layout.
    struct FlashFixHooks
    {
        std::function<std::shared_ptr<FlashFix>()> flashFix; // FlashFix::getInstance
        std::function<void(bool)> answerConsent;             // FlashFix::answerConsent
        std::function<void()> loadRecords;                   // LocalFlashReport::load
        std::chrono::milliseconds kickOverrunDelay{4000};
    };

    // `main` outlives this object (it owns it) and lives on the same thread.
    explicit QorMainDuties(MainController& main);
    ~QorMainDuties() override;

    helpers::ProductFamily family() const override { return helpers::ProductFamily::QUORRA; }
    // The Quorra share of the main view's layout: for BASIC and DEALER the flash-fix records
    // and subscriptions; for every role the installed-bundle guess, run again whenever the
    // display, the battery, the motor or the torque sensor publishes its connectivity.
    void onLayOut(auth::AuthRoles role) override;
    // The online invitation, its warning and the flash-fix dialog, made afresh over the main
    // window's root stack.
    void connectDialogs(MainWindowDialogs& dialogs) override;
    // The Quorra dialogs of the main window (built after the first layout).
    QorMainWindowDialogs& dialogs() { return m_dialogs; }
    // Follows the Quorra system's connection.
    void watchSystem() override;
    // The family loaded with its system connected: an online check.
    void handleFamilyLoaded() override { onlineUpdateCheck(); }
    // The Quorra firmware updater or the flash fix is running.
    bool blocksGlobalAlert() const override;
    // The Quorra system and its modules for a controller with Quorra device references.
    void fillDeviceRefs(BaseController& controller) override;
    // The Quorra system and the bike report's view of it for processes.
    void installProcessContext() override;
    void removeProcessContext() override;
    // The Quorra system as the system of the CAN set-up dialog's Quorra/Brenna bus row.
    std::optional<CanSetupRow> canSetupRow() override;
    std::optional<remote::RemoteBike> remoteSupportBike() override;
    // At the program's end: ends a run of the flash fix this window started for good, drops
    // the subscriptions on the modules and stops and joins the workers.
    void shutdown() override;

    // Opens the Quorra torque-calibration window over the main window (UI thread): a new
    // controller each time; the window's close request goes to the controller's close().
    void openQorCalibrationProcess();

    // ---- Online firmware check -------------------------------------------------------------
    void onlineUpdateCheck();
    static bool onlineBundleReachable();
    void runOnlineCheck();
    void fwUpdate();
    void skipFwUpdate();
    void skipFwUpdate1();
    void guessInstalledBundle();
    void setOnlineCheckClockForTesting(std::function<qint64()> clock, std::chrono::milliseconds pause);
    bool isFirmwareUpdateNotifiedForSession() const { return m_firmwareUpdateNotifiedForSession.load(); }

    // ---- Motor flash fix -------------------------------------------------------------------
    void handleQorMotorFlashFixState(FlashFix::State state);
    void flashFixConsent() { answerFlashFixConsent(true); }
    void flashFixNoConsent() { answerFlashFixConsent(false); }
    void continueToBundleUpdate();
    void fixDialogClose();
    void openVelkoSupport();
    void handleFlashStatus(const quorra::motor::MotorFlashStatus& status);
    void showFlashFixResult(FlashState flashState, bool updateAttempted, bool furtherUpdate);
    void correctKickOverrun();
    // Kick-overrun corrections started and not yet through their delay and decision (tests).
    int kickOverrunCorrectionsPending() const { return m_kickOverrunPending.load(); }
    // Online checks started and not yet ended (tests).
    int onlineChecksPending() const { return m_onlineChecksPending.load(); }
    static bool kickOverrunToBeDisabled(std::optional<quorra::display::Display::ControlType> type,
                                        std::optional<quorra::display::Display::ControlMapping> mapping);
    std::shared_ptr<utility::ProgressNotifier> flashFixProgressNotifier() const { return m_flashFixProgress; }
    void setFlashFixHooks(FlashFixHooks hooks);
    bool isFlashFixRunning() const;

private:
    class FlashFixProgress;
    // What the progress notifier reaches of this object from update threads, cut off when it goes.
    struct Anchor
    {
        std::mutex mutex;
        QorMainDuties* self = nullptr;
    };

    struct Task
    {
        std::shared_ptr<std::atomic<bool>> done;
        utility::WorkerThread thread;
    };

    void stopOnlineChecks();
    // Drops the subscriptions on the modules and stops and joins the workers (also done when
    // this object goes); a later layout subscribes again.
    void releaseModules();
    void showOnlineInvitation(const quorra::FirmwareBundle& bundle);
    // The invitation's battery line: a Vessa 480 battery with a motor below 2.1 that the bundle
    // updates.
    bool isBatteryCase(const quorra::FirmwareBundle& bundle);
    qint64 onlineCheckNow() const;

    // Hands the technician's consent answer to the fix and shows the panel that follows.
    void answerFlashFixConsent(bool yes);
    void applyFlashFixState(FlashFix::State state);
    void installFlashFixSubscriptions();
    void removeFlashFixSubscriptions();
    void installBundleGuessSubscriptions();
    void removeBundleGuessSubscriptions();
    void runKickOverrunCorrection(std::chrono::milliseconds delay);
    std::shared_ptr<FlashFix> flashFix() const;
    // Shows a panel of the flash-fix dialog unless it is the one in front already.
    void showFlashFixPanel(const QString& name);
    QWidget* flashFixWidget(const QString& name);

    MainController& m_main;
    QorMainWindowDialogs m_dialogs;
    std::shared_ptr<Anchor> m_anchor = std::make_shared<Anchor>();

    std::mutex m_onlineChecksMutex;
    std::vector<Task> m_onlineChecks;
    std::atomic<bool> m_firmwareUpdateNotifiedForSession{false};
    std::atomic<qint64> m_firmwareUpdateLastNotified{0};
    mutable std::mutex m_onlineClockMutex;
    std::function<qint64()> m_onlineClock;
    std::chrono::milliseconds m_onlineCheckPause{2000};

    mutable std::mutex m_flashFixMutex; // m_flashFixHooks, m_startedFlashFix
    FlashFixHooks m_flashFixHooks;
    std::weak_ptr<FlashFix> m_startedFlashFix;
    std::atomic<int> m_flashFixState{-1};                          // the last state handled; -1 none
    std::shared_ptr<utility::ProgressNotifier> m_flashFixProgress; // a FlashFixProgress
    std::shared_ptr<quorra::QorSystem> m_subscribedSystem;         // the system the flash-fix subscriptions are on
    const char m_kickOverrunOwner = 0;
    std::shared_ptr<quorra::QorSystem> m_bundleGuessSystem; // the system the guess subscriptions are on
    const char m_bundleGuessOwner = 0;
    std::mutex m_kickOverrunMutex;
    std::vector<Task> m_kickOverrunTasks;
    std::atomic<int> m_kickOverrunPending{0};
    std::atomic<int> m_onlineChecksPending{0};
};

} // namespace gantrel::core::controllers
