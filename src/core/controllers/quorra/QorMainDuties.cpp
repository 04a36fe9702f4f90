/*
 * Does the Quorra side of the main window: the online firmware check, the motor flash fix with its
 * dialog, the kick overrun correction and the guess of the installed bundle. Module subscriptions
 * start most of this work on publishing threads; slow parts run on worker threads, and changes to
 * the dialogs are queued to the UI thread. Callbacks that may outlive the object reach it through
 * the shared anchor, whose pointer is cleared under a lock. Subscriptions and workers use the
 * object directly, so releaseModules must remove the former and join the latter before the members
 * go.
 */
#include "core/controllers/quorra/QorMainDuties.h"

#include "connectivity/socketcan/NativeCanUtils.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/controllers/MainController.h"
#include "core/controllers/quorra/QorTorqueCalibrationController.h"
#include "core/controllers/quorra/QorWindows.h"
#include "core/controllers/quorra/QuorraDeviceRefs.h"
#include "core/process/quorra/data/QuorraModulesBikeSource.h"
#include "core/remote/quorra/QuorraRemoteBike.h"
#include "core/controllers/MainWindowDialogs.h"
#include "core/controllers/ProgressThrottle.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/http/WebApi.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "core/process/quorra/FWUpdate/QorFWUpdater.h"
#include "core/process/quorra/QuorraProcessContext.h"
#include "core/process/quorra/motorflashfix/LocalFlashReport.h"
#include "quorra/FirmwareBundle.h"
#include "quorra/ModuleType.h"
#include "quorra/QorSystem.h"
#include "quorra/battery/Battery.h"
#include "quorra/battery/BatteryProperty.h"
#include "quorra/display/Display.h"
#include "quorra/display/DisplayProperty.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorProperty.h"
#include "quorra/motor/parameters/MotorParam.h"
#include "quorra/torquesensor/TSProperty.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "utility/InterruptedError.h"
#include "utility/OutputConsole.h"
#include "utility/ThisThread.h"

#include <QDateTime>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStyle>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace gantrel::core::controllers {

QorMainDuties::QorMainDuties(MainController& main) : m_main(main)
{
    // Progress reports and observations find this object through the anchor, so it is set before
    // anything below can lead to a callback.
    m_anchor->self = this;
    connect(&m_dialogs, &QorMainWindowDialogs::fwUpdateClicked, this, &QorMainDuties::fwUpdate);
    connect(&m_dialogs, &QorMainWindowDialogs::skipFwUpdateClicked, this, &QorMainDuties::skipFwUpdate);
    connect(&m_dialogs, &QorMainWindowDialogs::flashFixConsentClicked, this, &QorMainDuties::flashFixConsent);
    connect(&m_dialogs, &QorMainWindowDialogs::flashFixNoConsentClicked, this, &QorMainDuties::flashFixNoConsent);
    connect(&m_dialogs, &QorMainWindowDialogs::continueToBundleUpdateClicked, this,
            &QorMainDuties::continueToBundleUpdate);
    connect(&m_dialogs, &QorMainWindowDialogs::supportLinkClicked, this, &QorMainDuties::openVelkoSupport);
    m_main.provideRoot<quorra::QorSystem>([] {
        // Process singletons keep this system until the program's static objects go; its end
        // calls into the SocketCAN command runner, which must therefore be made before them.
        connectivity::socketcan::NativeCanUtils::commandRunner();
        return std::make_shared<quorra::QorSystem>(false);
    });
    // The Quorra firmware updater starts this window's online check at the end of every run.
    process::FWUpdate::QorFWUpdater::setOnlineCheckStarter([this] { onlineUpdateCheck(); });
}

QorMainDuties::~QorMainDuties()
{
    // Cleared first, so a run of the updater that ends from here on does not start a check on an
    // object being destroyed.
    process::FWUpdate::QorFWUpdater::setOnlineCheckStarter({});
    {
        // A progress report or an observation running now ends before this object goes.
        std::lock_guard lock(m_anchor->mutex);
        m_anchor->self = nullptr;
    }
    releaseModules();
}

void QorMainDuties::shutdown()
{
    // A run of the fix this window started ends with the program, before the objects it uses.
    std::shared_ptr<FlashFix> fix;
    {
        // The lock covers just the lookup. shutDown is called without it, because
        // handleFlashStatus and the readers of the hooks take the same mutex on other threads.
        std::lock_guard lock(m_flashFixMutex);
        fix = m_startedFlashFix.lock();
    }
    if (fix)
        fix->shutDown();
    releaseModules();
}

// Runs from shutdown and again from the destructor; the second pass finds no subscribed system and
// empty task lists. Subscriptions go first, since their callbacks are what adds kick overrun
// tasks.
void QorMainDuties::releaseModules()
{
    removeFlashFixSubscriptions();
    removeBundleGuessSubscriptions();
    {
        std::vector<Task> tasks;
        {
            // The tasks are moved out under the lock and joined after its release, so a callback
            // that is just adding a task is not blocked for the length of a join.
            std::lock_guard lock(m_kickOverrunMutex);
            tasks.swap(m_kickOverrunTasks);
        }
        // All tasks are told to stop before the first is joined, so their waits end together and
        // not one after the other.
        for (auto& task : tasks)
            task.thread.requestStop();
    } // joined here
    stopOnlineChecks();
}

void QorMainDuties::onLayOut(auth::AuthRoles role)
{
    // The flash fix and the kick overrun correction are set up for these two roles; the bundle
    // guess below is set up for every role.
    if (role == auth::AuthRoles::BASIC || role == auth::AuthRoles::DEALER)
        installFlashFixSubscriptions();
    installBundleGuessSubscriptions();
}

void QorMainDuties::connectDialogs(MainWindowDialogs& dialogs)
{
    m_dialogs.createDialoges(dialogs.rootStack());
}

void QorMainDuties::watchSystem()
{
    m_main.watchConnection(m_main.root<quorra::QorSystem>(), helpers::ProductFamily::QUORRA);
}

bool QorMainDuties::blocksGlobalAlert() const
{
    return process::FWUpdate::QorFWUpdater::getInstance()->isRunning() || isFlashFixRunning();
}

void QorMainDuties::fillDeviceRefs(BaseController& controller)
{
    // Controllers that do not derive from QuorraDeviceRefs are left untouched, so the call may be
    // made for any controller.
    auto* refs = dynamic_cast<QuorraDeviceRefs*>(&controller);
    if (!refs)
        return;
    refs->m_qorSystem = m_main.root<quorra::QorSystem>();
    refs->m_motor = refs->m_qorSystem->getMotor();
    refs->m_display = refs->m_qorSystem->getDisplay();
    refs->m_battery = refs->m_qorSystem->getBattery();
    refs->m_torqueSensor = refs->m_qorSystem->getTorqueSensor();
    refs->m_iotDevice = refs->m_qorSystem->getIoTDevice();
    refs->m_gearSensor = refs->m_qorSystem->getGearSensor();
    refs->m_rangeExtender = refs->m_qorSystem->getRangeExtender();
}

void QorMainDuties::installProcessContext()
{
    process::QuorraProcessContext::Providers p;
    p.qorSystem = m_main.whileAlive([](MainController& c) { return c.root<quorra::QorSystem>(); });
    p.qorBikeSource = m_main.whileAlive([](MainController& c) -> std::shared_ptr<data::QorBikeSource> {
        return data::QuorraModulesBikeSource::fromSystem(c.root<quorra::QorSystem>());
    });
    process::QuorraProcessContext::install(std::move(p));
}

void QorMainDuties::removeProcessContext()
{
    // Replaces the providers with empty ones.
    process::QuorraProcessContext::install({});
}

std::optional<CanSetupRow> QorMainDuties::canSetupRow()
{
    CanSetupRow row;
    row.key = QStringLiteral("Quorra");
    row.config = connectivity::CanConfig::CLASSIC;
    row.title = {"quorra_can", "Quorra CAN Interface"};
    row.bus = {"quorra_btn", "Quorra/Brenna"};
    row.bound = {"bound", "The Quorra system is now bound to %1"};
    row.refused = {"not_bound", "%1 could not be set up for the Quorra bus; the Quorra system keeps its interface"};
    // The Quorra system is made on first use either way (on the UI thread, to show the row).
    MainController* main = &m_main;
    // The flag is ignored: both uses of the row get the same system.
    row.system = [main](bool) { return main->root<quorra::QorSystem>(); };
    return row;
}

std::optional<remote::RemoteBike> QorMainDuties::remoteSupportBike()
{
    return remote::QuorraRemoteBike::of(m_main.root<quorra::QorSystem>());
}

void QorMainDuties::openQorCalibrationProcess()
{
    MainController::ProcessWindow window;
    window.make = [] { return std::make_shared<QorTorqueCalibrationController>(); };
    window.registerView = [](ViewLoader& loader) { QorTorqueCalibrationController::registerView(loader); };
    // The cast holds because make above creates exactly this type; the two must be changed
    // together.
    window.close = [](BaseController& c) { static_cast<QorTorqueCalibrationController&>(c).close(); };
    m_main.openProcessWindow(window, QStringLiteral("qor_calibration.dialog.title"),
                             QStringLiteral("Error opening Qor Torque Calibration Process: "));
}

void QorMainDuties::installBundleGuessSubscriptions()
{
    const auto system = m_main.root<quorra::QorSystem>();
    // m_bundleGuessSystem is the one record of where the subscriptions sit. They must be taken off
    // the old system before it is overwritten, or they could no longer be found.
    if (m_bundleGuessSystem && m_bundleGuessSystem != system)
        removeBundleGuessSubscriptions();
    m_bundleGuessSystem = system;
    if (!system)
        return;
    // On the publishing thread; the system is the one these were made for, which lives as long
    // as its modules. A subscription of the same owner and key replaces the one of an earlier
    // layout.
    std::weak_ptr<quorra::QorSystem> weak = system;
    // Holds the system weakly: the modules keep this callback, and a shared pointer in it would
    // let the system keep itself alive through them.
    const auto guess = [weak](const quorra::ModuleState&) {
        if (const auto s = weak.lock())
            s->guessInstalledBundle();
    };
    // The address of a member serves as the key. The motor and the display also carry
    // subscriptions of the flash fix part under other owners, and removing by this key leaves
    // those alone.
    const void* owner = &m_bundleGuessOwner;
    if (const auto& display = system->getDisplay())
        display->registerSubscriber<quorra::ModuleState>(owner, quorra::display::DisplayProperty::CONNECTIVITY(), guess);
    if (const auto& battery = system->getBattery())
        battery->registerSubscriber<quorra::ModuleState>(owner, quorra::battery::BatteryProperty::CONNECTIVITY(), guess);
    if (const auto& motor = system->getMotor())
        motor->registerSubscriber<quorra::ModuleState>(owner, quorra::motor::MotorProperty::CONNECTIVITY(), guess);
    if (const auto& torqueSensor = system->getTorqueSensor())
        torqueSensor->registerSubscriber<quorra::ModuleState>(owner, quorra::torquesensor::TSProperty::CONNECTIVITY(),
                                                              guess);
}

void QorMainDuties::removeBundleGuessSubscriptions()
{
    // The member is emptied before the removal, so a repeated call returns at once.
    const auto system = std::exchange(m_bundleGuessSystem, nullptr);
    if (!system)
        return;
    // Copies of the shared pointers, so each module stays alive while its subscribers are removed.
    const std::shared_ptr<quorra::QuorraModule> modules[] = {system->getDisplay(), system->getBattery(),
                                                             system->getMotor(), system->getTorqueSensor()};
    for (const auto& module : modules)
        if (module)
            module->removeAllSubscribers(&m_bundleGuessOwner);
}

void QorMainDuties::stopOnlineChecks()
{
    // Swapped out under the lock and joined outside it; onlineUpdateCheck takes this mutex and
    // would otherwise wait until the last check had ended.
    std::vector<Task> checks;
    {
        std::lock_guard lock(m_onlineChecksMutex);
        checks.swap(m_onlineChecks);
    }
    // The stop requests all go out before the first join, so checks that are pausing wake up at
    // the same time.
    for (Task& check : checks)
        check.thread.requestStop();
    checks.clear(); // joins them, before the members they use go
}

// True when the settings give an API, the newest bundle has a manifest that can be fetched and its
// firmware address resolves. Every other outcome is false, except a stop request, which is passed
// on as an exception.
bool QorMainDuties::onlineBundleReachable()
{
    try {
        const auto api = helpers::http::WebApi::fromSettings();
        if (!api)
            return false;
        const auto latest = api->latestFirmware(helpers::http::WebApi::FirmwareKind::QUORRA_BUNDLE);
        if (!latest || !latest->manifestUrl)
            return false;
        // The result is not used; the call matters because a failed fetch throws and so ends as
        // false below.
        api->fetchManifest(*latest->manifestUrl, latest->manifestHash, helpers::http::WebApi::LATEST_MANIFEST_TIMEOUT);
        return api->resolve(latest->firmwareUrl).has_value();
    } catch (const utility::InterruptedError&) {
        // Listed before the general handler so that a stop request ends the check and is not
        // reported as an unreachable bundle.
        throw;
    } catch (const std::exception& e) {
        if (auto console = utility::OutputConsole::instance())
            console->debugWarning(QStringLiteral("Online firmware check failed: ") + QString::fromLocal8Bit(e.what()));
        return false;
    }
}

void QorMainDuties::onlineUpdateCheck()
{
    // Shared by the list entry and its thread. The thread sets it at its end, and a later call
    // reads it to see which entries can go.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(m_onlineChecksMutex);
    // Clears out finished checks so the list does not grow with each run of the updater. Their
    // threads have nothing left to do, so dropping them does not wait noticeably.
    std::erase_if(m_onlineChecks, [](const Task& check) { return check.done->load(); });
    // Counted before the thread starts, so the decrement at its end cannot come first.
    ++m_onlineChecksPending;
    // The destructor stops and joins the checks before the members they use go.
    m_onlineChecks.push_back({done, utility::WorkerThread("online-check", [this, done] {
                                  // Exceptions are dealt with inside the thread so that the
                                  // counter and the flag below are still updated. A stop request
                                  // passes without a message; other errors go to the console.
                                  try {
                                      runOnlineCheck();
                                  } catch (const utility::InterruptedError&) {
                                  } catch (const std::exception& e) {
                                      if (auto console = utility::OutputConsole::instance())
                                          console->debugError(QStringLiteral("Online firmware check failed: ")
                                                              + QString::fromLocal8Bit(e.what()));
                                  }
                                  --m_onlineChecksPending;
                                  // Must stay the last step: once the flag is true the entry may
                                  // be erased, so nothing that uses this object may follow it.
                                  done->store(true);
                              })});
}

namespace {

// A module counts as present while it is connected in any mode.
bool present(const quorra::QuorraModule& module)
{
    const quorra::ModuleState state = module.getState();
    return state == quorra::ModuleState::APP_CONNECTED || state == quorra::ModuleState::BL_CONNECTED
           || state == quorra::ModuleState::TEST_CONNECTED;
}

} // namespace

// Runs on the check's own thread, and may pause once before looking at the modules and once more
// for a module that is outside its application. A stop during a pause throws InterruptedError,
// which onlineUpdateCheck swallows.
void QorMainDuties::runOnlineCheck()
{
    const auto updater = process::FWUpdate::QorFWUpdater::getInstance();
    // A bundle the updater already holds is used again; the server is asked just when there is
    // none yet.
    if (!updater->getOnlineBundle())
        updater->checkForFWUpdate();
    const auto bundle = updater->getOnlineBundle();
    if (!bundle || !bundle->isValid()) {
        ServiceGantrelApp::notify(NotificationType::FIRMWARE_UPDATE_NOT_REACHABLE, true);
        return;
    }
    const auto system = m_main.root<quorra::QorSystem>();
    // Without a connected bike there is nothing to compare, and the check ends without sending the
    // notice on available updates.
    if (!system || !system->isConnected())
        return;
    if (!utility::ThisThread::sleepFor(m_onlineCheckPause))
        throw utility::InterruptedError();

    // Display, motor, battery, torque sensor: a newer image in the bundle, or a module that stays
    // outside its application (bootloader or test mode) for another pause while nothing else
    // holds the bike, counts as an update.
    bool update = false;
    const std::shared_ptr<quorra::QuorraModule> motor = system->getMotor();
    // Evaluated anew on each call, since the motor can change its mode during the pauses.
    const auto motorInApp = [&motor] { return motor && motor->isAppConnected(); };
    const std::shared_ptr<quorra::QuorraModule> modules[] = {system->getDisplay(), motor, system->getBattery(),
                                                             system->getTorqueSensor()};
    for (const auto& module : modules) {
        if (!module || !present(*module))
            continue;
        // Skipped once an update has been found, so a later module cannot turn a true result back
        // into false.
        if (!update)
            update = module->canBeUpdatedWith(*bundle);
        // Index 3 is the torque sensor in the array above; reordering the array means changing
        // this line too. It counts as being outside its application just while the motor is in its
        // own.
        const bool torqueSensor = module == modules[3];
        const auto outsideApplication = [&] {
            return !m_main.isPriorityBlocking() && present(*module) && !module->isAppConnected()
                   && (!torqueSensor || motorInApp());
        };
        // From here on update is false and the module is connected in bootloader or test mode.
        if (update || !outsideApplication())
            continue;
        // A battery in BL_CONNECTED without a newer image gets one more pause; if it is still
        // there afterwards and the updater is idle, it counts as an update. While the updater runs
        // the pause is skipped, and the result below stays false as long as that run lasts.
        if (!updater->isRunning() && !utility::ThisThread::sleepFor(m_onlineCheckPause))
            throw utility::InterruptedError();
        update = outsideApplication() && !updater->isRunning();
    }
    // Sent with false as well, so the notice follows the latest result and not just the positive
    // ones.
    ServiceGantrelApp::notify(NotificationType::FIRMWARE_UPDATE_AVAILABLE, update);
    if (!update || !m_main.canShowGlobalAlert())
        return;
    const qint64 now = onlineCheckNow();
    // Times are in milliseconds. If the last invitation was at 1000000, a check at 1300000 gives a
    // difference of 300000 and is held back, while one at 1300001 is let through. The flag lets
    // the first invitation through whatever the clock says.
    if (m_firmwareUpdateNotifiedForSession.load() && now - m_firmwareUpdateLastNotified.load() < 300001)
        return;
    // The time is stored before the flag. Another check reads the flag first, so when it sees true
    // it also sees this time and not an older one.
    m_firmwareUpdateLastNotified.store(now);
    m_firmwareUpdateNotifiedForSession.store(true);
    // The dialog must be built on the UI thread. The pointer turns null if this object is deleted
    // before the task runs, and the captured bundle stays alive until then.
    QPointer<QorMainDuties> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, bundle] {
            if (self)
                self->showOnlineInvitation(*bundle);
        },
        Qt::QueuedConnection);
}

bool QorMainDuties::isBatteryCase(const quorra::FirmwareBundle& bundle)
{
    const auto system = m_main.root<quorra::QorSystem>();
    const auto battery = system ? system->getBattery() : nullptr;
    const auto motor = system ? system->getMotor() : nullptr;
    // The battery may be connected in any mode, but the motor must be in its application, because
    // its firmware version is read below.
    if (!battery || !motor || !present(*battery) || !motor->isAppConnected())
        return false;
    // A battery type above VESSA430_S is a Vessa 480; motors below 2.1 do not support it.
    const auto type = battery->getType();
    if (!type || quorra::ModuleTypes::code(*type) <= quorra::ModuleTypes::code(quorra::ModuleType::VESSA430_S))
        return false;
    // Both must hold: the motor is older than 2.1, and the bundle has a newer image for it. If the
    // bundle cannot help the motor, the ordinary text is shown.
    return static_cast<std::int64_t>(motor->getRawFWVersion()) < quorra::motor::Motor::FW_VERSION_2_1()
           && motor->canBeUpdatedWith(bundle);
}

void QorMainDuties::showOnlineInvitation(const quorra::FirmwareBundle& bundle)
{
    if (!m_dialogs.onlineDialog())
        return;
    // If the label is missing just the text is skipped; the dialog still opens.
    if (auto* line = m_dialogs.onlineDialog()->findChild<QLabel*>(QStringLiteral("updateMsgLbl2"))) {
        const bool batteryCase = isBatteryCase(bundle);
        line->setText(helpers::Utilities::getLocalizedString(m_main.getBundle(),
                                                             batteryCase ? QStringLiteral("main_view.online_dial.msg3")
                                                                         : QStringLiteral("main_view.online_dial.msg2"),
                                                             QString()));
        QStringList classes = line->property("styleClass").toString().split(' ', Qt::SkipEmptyParts);
        // Removed before it may be added again, so showing the dialog repeatedly does not pile up
        // the class, and the ordinary case clears what an earlier battery case left.
        classes.removeAll(QStringLiteral("bold"));
        if (batteryCase)
            classes.append(QStringLiteral("bold"));
        line->setProperty("styleClass", classes.join(' '));
        // The window's style sheet has no rule for the class: the weight is set on the line itself.
        line->setStyleSheet(batteryCase ? QStringLiteral("font-weight: bold;") : QString());
        // Qt does not re-evaluate a style when a dynamic property changes; taking the style off
        // and putting it on again makes it do so.
        line->style()->unpolish(line);
        line->style()->polish(line);
    }
    m_dialogs.onlineDialog()->showDialog();
}

void QorMainDuties::fwUpdate()
{
    // Both dialogs are closed, whichever one the click came from.
    if (m_dialogs.onlineWarningDialog())
        m_dialogs.onlineWarningDialog()->close();
    if (m_dialogs.onlineDialog())
        m_dialogs.onlineDialog()->close();
    const auto bundle = process::FWUpdate::QorFWUpdater::getInstance()->getOnlineBundle();
    // The updater hands out a pointer to a const bundle while the window takes a mutable one,
    // hence the cast.
    QorWindows::qorFWBundleUpdater(std::const_pointer_cast<quorra::FirmwareBundle>(bundle));
}

void QorMainDuties::skipFwUpdate()
{
    // Declining the invitation does not end the matter: the warning dialog follows, and
    // skipFwUpdate1 closes that one.
    if (m_dialogs.onlineDialog())
        m_dialogs.onlineDialog()->close();
    if (m_dialogs.onlineWarningDialog())
        m_dialogs.onlineWarningDialog()->showDialog();
}

void QorMainDuties::skipFwUpdate1()
{
    if (m_dialogs.onlineWarningDialog())
        m_dialogs.onlineWarningDialog()->close();
}

void QorMainDuties::guessInstalledBundle()
{
    if (const auto system = m_main.root<quorra::QorSystem>())
        system->guessInstalledBundle();
}

void QorMainDuties::setOnlineCheckClockForTesting(std::function<qint64()> clock, std::chrono::milliseconds pause)
{
    std::lock_guard lock(m_onlineClockMutex);
    m_onlineClock = std::move(clock);
    m_onlineCheckPause = pause;
}

qint64 QorMainDuties::onlineCheckNow() const
{
    // The clock is called with the mutex held, so a test's clock must not call
    // setOnlineCheckClockForTesting, which would deadlock. The cast is needed because this method
    // is const.
    std::lock_guard lock(const_cast<std::mutex&>(m_onlineClockMutex));
    return m_onlineClock ? m_onlineClock() : QDateTime::currentMSecsSinceEpoch();
}

// ---- Motor flash fix ----------------------------------------------------------------------------

// Passes the motor update's progress on to the bar, about a hundred steps per update.
class QorMainDuties::FlashFixProgress : public utility::ProgressNotifier
{
public:
    // Holds the anchor and not the window, because the fix keeps the notifier and may report after
    // the window has gone.
    explicit FlashFixProgress(std::shared_ptr<Anchor> anchor) : m_anchor(std::move(anchor)) {}

    void updateProgress(double fraction) override
    {
        {
            // The inner block releases this mutex before post takes the anchor's, so the two are
            // never held together.
            std::lock_guard lock(m_mutex);
            if (!m_throttle.pass(fraction))
                return;
        }
        post(fraction);
    }
    // Bypasses the throttle, so the bar reaches its end whatever the last fraction was, and also
    // after a failure.
    void updateFinished(bool) override { post(1.0); }

private:
    void post(double fraction)
    {
        // The destructor clears self under this mutex, so the object stays alive until the task
        // has been queued.
        std::lock_guard lock(m_anchor->mutex);
        if (!m_anchor->self)
            return;
        QPointer<QorMainDuties> duties(m_anchor->self);
        QMetaObject::invokeMethod(
            duties.data(),
            [duties, fraction] {
                // Checked again, since the object may be deleted between queueing and running.
                if (!duties)
                    return;
                // With fraction 0.5 the bar stands at half of kMotorBarRange, and 1.2 is cut to
                // the full range. If the widget is missing or is no progress bar, the cast gives
                // null and nothing happens.
                if (auto* bar = qobject_cast<QProgressBar*>(duties->flashFixWidget(QStringLiteral("motorProgressBar"))))
                    bar->setValue(static_cast<int>(
                        std::lround(std::clamp(fraction, 0.0, 1.0) * QorMainWindowDialogs::kMotorBarRange)));
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<Anchor> m_anchor;
    std::mutex m_mutex;
    ProgressThrottle m_throttle;
};

void QorMainDuties::setFlashFixHooks(FlashFixHooks hooks)
{
    std::lock_guard lock(m_flashFixMutex);
    m_flashFixHooks = std::move(hooks);
}

std::shared_ptr<QorMainDuties::FlashFix> QorMainDuties::flashFix() const
{
    // The hook is copied under the lock and called after its release, so a hook may itself use
    // methods that take the mutex.
    std::function<std::shared_ptr<FlashFix>()> get;
    {
        std::lock_guard lock(m_flashFixMutex);
        get = m_flashFixHooks.flashFix;
    }
    return get ? get() : FlashFix::getInstance();
}

bool QorMainDuties::isFlashFixRunning() const
{
    // Just the flag is read under this lock: flashFix takes the same mutex, which is not
    // recursive, so calling it with the lock held would deadlock.
    bool injected = false;
    {
        std::lock_guard lock(m_flashFixMutex);
        injected = bool(m_flashFixHooks.flashFix);
    }
    // Only this window starts the fix: one it never started is not running (and is not made
    // just to be asked).
    std::shared_ptr<FlashFix> fix;
    if (injected)
        fix = flashFix();
    else {
        std::lock_guard lock(m_flashFixMutex);
        fix = m_startedFlashFix.lock();
    }
    return fix && fix->isRunning();
}

QWidget* QorMainDuties::flashFixWidget(const QString& name)
{
    return m_dialogs.flashFixWidget(name);
}

void QorMainDuties::installFlashFixSubscriptions()
{
    // Made once and kept across layouts, so a fix that is already running goes on reporting to the
    // same notifier.
    if (!m_flashFixProgress)
        m_flashFixProgress = std::make_shared<FlashFixProgress>(m_anchor);
    std::function<void()> loadRecords;
    {
        std::lock_guard lock(m_flashFixMutex);
        loadRecords = m_flashFixHooks.loadRecords;
    }
    if (!loadRecords)
        loadRecords = [] { process::motorflashfix::LocalFlashReport::load(); };
    // Loaded on the pool to keep the layout from waiting. The job captures the function by value
    // and uses nothing of this object, so it may outlast it. A failed load is written to the
    // console and does not stop the subscriptions below.
    QThreadPool::globalInstance()->start([loadRecords] {
        try {
            loadRecords();
        } catch (const std::exception& e) {
            if (auto console = utility::OutputConsole::instance())
                console->debugError(QStringLiteral("Loading the flash-fix records failed: ")
                                    + QString::fromLocal8Bit(e.what()));
        }
    });
    const auto system = m_main.root<quorra::QorSystem>();
    if (!system)
        return;
    if (m_subscribedSystem && m_subscribedSystem != system)
        removeFlashFixSubscriptions();
    m_subscribedSystem = system;
    // A subscription of the same owner and key replaces the one of an earlier layout.
    if (const auto& motor = system->getMotor()) {
        // These callbacks capture the object directly, which is why releaseModules has to remove
        // them before it is destroyed.
        motor->registerSubscriber<quorra::motor::MotorFlashStatus>(
            this, quorra::motor::MotorProperty::FLASH_STATUS(),
            [this](const quorra::motor::MotorFlashStatus& status) { handleFlashStatus(status); });
        // The correction needs the motor, the display and the overrun status, and these can become
        // ready in any order. Each of the three events therefore triggers it, and
        // correctKickOverrun returns while something is still missing.
        motor->registerSubscriber<quorra::ModuleState>(&m_kickOverrunOwner, quorra::motor::MotorProperty::CONNECTIVITY(),
                                                       [this](const quorra::ModuleState&) { correctKickOverrun(); });
        motor->registerSubscriber<quorra::motor::KickOverrunState>(
            &m_kickOverrunOwner, quorra::motor::MotorProperty::KICK_OVERRUN_STATUS(),
            [this](const quorra::motor::KickOverrunState&) { correctKickOverrun(); });
    }
    if (const auto& display = system->getDisplay())
        display->registerSubscriber<quorra::ModuleState>(&m_kickOverrunOwner,
                                                         quorra::display::DisplayProperty::CONNECTIVITY(),
                                                         [this](const quorra::ModuleState&) { correctKickOverrun(); });
}

void QorMainDuties::removeFlashFixSubscriptions()
{
    const auto system = std::exchange(m_subscribedSystem, nullptr);
    if (!system)
        return;
    if (const auto& motor = system->getMotor()) {
        // The motor carries subscriptions under two owners, this object and the kick overrun key,
        // so both must be removed; the display has just the second.
        motor->removeAllSubscribers(this);
        motor->removeAllSubscribers(&m_kickOverrunOwner);
    }
    if (const auto& display = system->getDisplay())
        display->removeAllSubscribers(&m_kickOverrunOwner);
}

void QorMainDuties::handleFlashStatus(const quorra::motor::MotorFlashStatus& status)
{
    const bool needsFixing = status.needsFixing();
    // A status that is already reported and needs no fixing is finished. One that needs no fixing
    // but is not yet reported still goes through the fix, without a priority block being requested
    // here.
    if (status.cloudReported() && !needsFixing)
        return;
    const auto fix = flashFix();
    if (!fix || fix->isRunning())
        return;
    // The block is requested just when something needs fixing. If it is refused, nothing starts
    // and a later status must try again.
    if (needsFixing && !m_main.requestPriorityBlock(fix.get(), true))
        return;
    if (auto console = utility::OutputConsole::instance())
        console->debugMessage(QStringLiteral("We requested a priority block for the flash fix process, ")
                              + status.toString());
    // Stored before the observation is set up, so an early notice that carries the same state is
    // not taken for a change.
    m_flashFixState.store(static_cast<int>(fix->getState()));
    fix->setProgressNotifier(m_flashFixProgress);
    fix->setCurrentSnapshot(status);
    fix->setInitialSnapshot(status);
    {
        std::lock_guard lock(m_flashFixMutex);
        // Must be in place before the start, because shutdown and isFlashFixRunning find the
        // running fix through it.
        m_startedFlashFix = fix;
    }
    // The observation is attached to the fix, so it holds the fix weakly in order not to keep it
    // alive.
    std::weak_ptr<FlashFix> weak = fix;
    // The observation is the main controller's: it reaches this object only while it exists.
    m_main.observe(*fix, [anchor = m_anchor, weak] {
        const auto f = weak.lock();
        if (!f)
            return;
        // Held until the state has been queued. The destructor needs the same mutex to clear self,
        // so the object cannot go while this callback uses it.
        std::lock_guard lock(anchor->mutex);
        QorMainDuties* self = anchor->self;
        if (!self)
            return;
        const auto state = f->getState();
        // One atomic step compares and replaces the state: of several notices with the same state,
        // just the first leads to a panel change.
        if (self->m_flashFixState.exchange(static_cast<int>(state)) != static_cast<int>(state))
            self->handleQorMotorFlashFixState(state);
    });
    // Comes last, since the notifier, the snapshots and the observation must be in place when the
    // first state is reported.
    fix->startProcess(false);
}

void QorMainDuties::handleQorMotorFlashFixState(FlashFix::State state)
{
    // Called with the anchor's mutex held, so it just queues; the widgets are changed later on the
    // UI thread, with the mutex released.
    QPointer<QorMainDuties> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, state] {
            if (self)
                self->applyFlashFixState(state);
        },
        Qt::QueuedConnection);
}

void QorMainDuties::showFlashFixPanel(const QString& name)
{
    QWidget* panel = flashFixWidget(name);
    QStackedWidget* pane = m_dialogs.parentPane();
    // A panel that is already in front is not selected again.
    if (panel && pane && pane->currentWidget() != panel)
        m_dialogs.selectProminentContainer(panel);
}

void QorMainDuties::applyFlashFixState(FlashFix::State state)
{
    helpers::ui::MaterialDialog* dialog = m_dialogs.fwFlashFixDialog();
    if (!dialog)
        return;
    // Read once before anything changes. For several states a closed dialog means that the fix
    // works unseen and no panel is touched.
    const bool open = dialog->isOpen();
    auto* indicator = flashFixWidget(QStringLiteral("waitFixProgressIndicator"));
    const auto front = [this](const char* name) {
        QorMainWindowDialogs::bringToFront(flashFixWidget(QString::fromLatin1(name)));
    };
    const auto fix = flashFix();
    using S = FlashFix::State;
    switch (state) {
    // The fix has ended. If the dialog was never opened, the user has nothing to read and the
    // online check follows at once; otherwise the result is shown.
    case S::IDLE: {
        // Released before the online check starts, because that check asks isPriorityBlocking when
        // it judges modules outside their application.
        m_main.releasePriorityBlock(fix.get());
        if (!open) {
            onlineUpdateCheck();
            return;
        }
        // Without a fix or a snapshot the state becomes NA, for which showFlashFixResult closes
        // the dialog and starts the online check.
        const auto status = fix ? fix->getCurrentSnapshot() : std::nullopt;
        showFlashFixResult(status ? status->flashState() : FlashState::NA, fix && fix->isUpdateAttempted(),
                           fix && fix->getFurtherUpdateBundle() != nullptr);
        return;
    }
    case S::RUNNING:
        if (open) {
            if (indicator)
                indicator->setEnabled(false);
            if (auto* bar = qobject_cast<QProgressBar*>(flashFixWidget(QStringLiteral("motorProgressBar"))))
                bar->setValue(0);
            front("motorProgressBarPane");
        }
        return;
    case S::WAITING_USER_CONSENT:
        // handleFlashStatus requested the block just for a status that needed fixing, so it is
        // requested here for the others, before the question is shown.
        m_main.requestPriorityBlock(fix.get(), true);
        m_dialogs.selectProminentContainer(flashFixWidget(QStringLiteral("securityPatchNeededBox")));
        dialog->showDialog();
        return;
    // The motor update reports fractions, so the bar is shown and the indicator is switched off;
    // APPLYING_FIX below does the reverse.
    case S::FIRMWARE_UPDATE:
        if (open) {
            front("motorProgressBarPane");
            if (indicator)
                indicator->setEnabled(false);
            showFlashFixPanel(QStringLiteral("waitBox"));
        }
        return;
    case S::APPLYING_FIX:
        if (open) {
            if (indicator)
                indicator->setEnabled(true);
            front("waitFixProgressIndicatorPane");
            showFlashFixPanel(QStringLiteral("waitBox"));
        }
        return;
    // The panel is chosen before the dialog opens, so it does not appear with the previous one in
    // front.
    case S::ATTEMPT_AUTOMATIC_RECOVERY:
        showFlashFixPanel(QStringLiteral("waitUpdateSettingsBox"));
        if (!open)
            dialog->showDialog();
        return;
    }
}

void QorMainDuties::showFlashFixResult(FlashState f, bool updateAttempted, bool furtherUpdate)
{
    helpers::ui::MaterialDialog* dialog = m_dialogs.fwFlashFixDialog();
    if (!dialog)
        return;
    const auto front = [this](const QString& name) { QorMainWindowDialogs::bringToFront(flashFixWidget(name)); };
    using F = FlashState;
    switch (f) {
    case F::ERASED_DISABLED:
    case F::INTACT_DISABLED:
        showFlashFixPanel(QStringLiteral("driveSystemDisabledBox"));
        return;
    case F::ERASED:
    case F::ERASED_LEGALIZED:
        // The advice to contact a dealer is shown to the BASIC role and hidden from the others.
        if (QWidget* dealer = flashFixWidget(QStringLiteral("lblInterruptedContactDealer")))
            dealer->setVisible(m_main.role() == auth::AuthRoles::BASIC);
        showFlashFixPanel(QStringLiteral("recoveryInterruptedBox"));
        return;
    case F::INTACT:
    case F::INTACT_CORRECTED_OEM_WRONG_DATA:
    case F::ERASED_FULLY_RECOVERED: {
        // The suffix picks between two sets of equally named panes, one for each container brought
        // to the front below.
        const QString suffix = furtherUpdate ? QString() : QStringLiteral("NoFurtherUpdate");
        front(furtherUpdate ? QStringLiteral("furtherUpdate") : QStringLiteral("noFurtherUpdate"));
        auto* heading =
            qobject_cast<QLabel*>(flashFixWidget(furtherUpdate ? QStringLiteral("lblSuccessFurtherUpdateHeader")
                                                               : QStringLiteral("lblSuccessNoFurtherUpdateHeader")));
        const QString headingKey = updateAttempted ? QStringLiteral("main_view.result_dial.heading")
                                                   : QStringLiteral("main_view.result_dial.heading_restore_only");
        if (heading)
            heading->setText(helpers::Utilities::getLocalizedString(m_main.getBundle(), headingKey, QString()));
        // That no update was attempted takes precedence over the flash state.
        // ERASED_FULLY_RECOVERED with an attempted update and no further bundle gives
        // motorUpdatedRecoveredNoFurtherUpdate; without an attempt it gives
        // onlyRecoveredNoFurtherUpdate.
        const QString pane = !updateAttempted                 ? QStringLiteral("onlyRecovered")
                             : f == F::ERASED_FULLY_RECOVERED ? QStringLiteral("motorUpdatedRecovered")
                                                              : QStringLiteral("motorUpdated");
        front(pane + suffix);
        showFlashFixPanel(QStringLiteral("successBox"));
        return;
    }
    // The motor was treated but its configuration is shown as lost; the pane differs by whether a
    // further bundle is on offer.
    case F::ERASED_LEGALIZED_NOT_RECOVERED:
    case F::ERASED_MES_DATA_RECOVERED:
    case F::ERASED_OEM_DATA_RECOVERED:
        front(furtherUpdate ? QStringLiteral("configurationLostFurtherUpdate")
                            : QStringLiteral("configurationLostNoFurtherUpdate"));
        showFlashFixPanel(QStringLiteral("configurationLostBox"));
        return;
    // There is no result to show, so the flow goes on as if the dialog had never been opened.
    case F::NA:
        dialog->close();
        onlineUpdateCheck();
        return;
    }
}

void QorMainDuties::answerFlashFixConsent(bool yes)
{
    // Copied under the lock and called outside it, because the answer may set the fix going and
    // the fix's callbacks lead back to this mutex.
    std::function<void(bool)> answer;
    {
        std::lock_guard lock(m_flashFixMutex);
        answer = m_flashFixHooks.answerConsent;
    }
    answer ? answer(yes) : FlashFix::answerConsent(yes);
    // Yes brings up the waiting panel until the next state arrives; no goes straight to the panel
    // for the disabled drive system.
    m_dialogs.selectProminentContainer(
        flashFixWidget(yes ? QStringLiteral("waitBox") : QStringLiteral("driveSystemDisabledBox")));
}

void QorMainDuties::continueToBundleUpdate()
{
    // The bundle is fetched before the dialog closes, and the shared pointer keeps it alive until
    // the update window takes it over.
    const auto fix = flashFix();
    const auto bundle = fix ? fix->getFurtherUpdateBundle() : nullptr;
    fixDialogClose();
    QorWindows::qorFWBundleUpdater(std::const_pointer_cast<quorra::FirmwareBundle>(bundle));
}

void QorMainDuties::fixDialogClose()
{
    m_dialogs.fixDialogClose();
}

void QorMainDuties::openVelkoSupport()
{
    if (m_main.dialogs())
        m_main.dialogs()->openVelkoSupport();
}

// The two road types count under any mapping. RING with URBAN gives true; RING with another
// mapping or with none gives false, because an empty optional does not equal URBAN.
bool QorMainDuties::kickOverrunToBeDisabled(std::optional<quorra::display::Display::ControlType> type,
                                            std::optional<quorra::display::Display::ControlMapping> mapping)
{
    using T = quorra::display::Display::ControlType;
    using M = quorra::display::Display::ControlMapping;
    if (!type)
        return false;
    if (*type == T::ROAD || *type == T::ROAD_NEW)
        return true;
    return mapping == M::URBAN && (*type == T::RING || *type == T::RING_DIGITAL || *type == T::MODE);
}

void QorMainDuties::correctKickOverrun()
{
    const auto system = m_main.root<quorra::QorSystem>();
    const auto motor = system ? system->getMotor() : nullptr;
    const auto display = system ? system->getDisplay() : nullptr;
    // A cheap test on the publishing thread that avoids starting a worker for events that cannot
    // lead to a correction. The worker repeats it after its delay.
    if (!motor || !display || !motor->isAppConnected() || !display->isAppConnected()
        || motor->getKickOverrunState() != quorra::motor::KickOverrunState::INTACT)
        return;
    std::chrono::milliseconds delay;
    {
        std::lock_guard lock(m_flashFixMutex);
        delay = m_flashFixHooks.kickOverrunDelay;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(m_kickOverrunMutex);
    // Finished tasks are dropped here, so frequent connectivity events do not make the list grow.
    std::erase_if(m_kickOverrunTasks, [](const Task& task) { return task.done->load(); });
    ++m_kickOverrunPending;
    m_kickOverrunTasks.push_back({done, utility::WorkerThread("kick-overrun", [this, done, delay] {
                                      runKickOverrunCorrection(delay);
                                      --m_kickOverrunPending;
                                      // Set last, after the final use of this object, since the
                                      // entry may be erased once the flag is true.
                                      done->store(true);
                                  })});
}

void QorMainDuties::runKickOverrunCorrection(std::chrono::milliseconds delay)
{
    // A stop request ends the wait early and nothing is written.
    if (!utility::ThisThread::sleepFor(delay))
        return;
    const auto debug = [](const QString& text) {
        if (auto console = utility::OutputConsole::instance())
            console->debugMessage(text);
    };
    try {
        // Everything is fetched and tested again, because the bike may have been disconnected or
        // changed during the delay.
        const auto system = m_main.root<quorra::QorSystem>();
        const auto motor = system ? system->getMotor() : nullptr;
        const auto display = system ? system->getDisplay() : nullptr;
        if (!motor || !display || !motor->isAppConnected() || !display->isAppConnected()
            || motor->getKickOverrunState() != quorra::motor::KickOverrunState::INTACT)
            return;
        // An unknown setting does not equal true, so nothing is written then. An overrun that is
        // already off is not written again, which also ends further tasks started by the same
        // burst of events.
        if (motor->getKickOverrunEnabled() != std::optional<bool>(true))
            return;
        if (!kickOverrunToBeDisabled(display->getControlType(), display->getControlMapping()))
            return;
        // Writes 0 to switch the overrun off. A refused write is turned into an exception so that
        // it ends in the same console message as an error thrown by the modules.
        if (!motor->writeParameter(quorra::motor::parameters::MotorParam::EnableOverrun,
                                   quorra::parameters::PieceValues{0}))
            throw std::runtime_error("the motor did not take the write");
        debug(QStringLiteral("Kick overrun has been disabled by the system based on the control type and mapping"));
    } catch (const std::exception& e) {
        debug(QStringLiteral("Failed to correct kick overrun: ") + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace gantrel::core::controllers
