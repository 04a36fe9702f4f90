/*
 * Drives one flashing run of a Quorra module from the window's choosers. Pressing START yields a
 * run from chosenRun; once the image is read, imageRead asks the updater what the bike reports,
 * writeAfterCheck settles whether to go on, and beginRun hands the bytes to the updater. Reports
 * come back on the updater's threads through the nested Caller, which queues them to the window,
 * where handleUpdateState picks the panel. The window and its Caller each keep the run's file and
 * module type, so the Caller can still print the closing line when the window is gone.
 */
#include "core/controllers/quorra/QorFirmwareUpdateController.h"

#include "core/controllers/quorra/QorFirmwareUpdateOptions.h"
#include "core/helpers/Utilities.h"
#include "core/process/quorra/FWUpdate/QorFWUpdateError.h"
#include "core/process/quorra/FWUpdate/QorFirmwareUpdateCaller.h"
#include "utility/OutputConsole.h"

#include "assets/views/ui_QorFirmwareUpdateView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <cstdint>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace gantrel::core::controllers {

using process::FWUpdate::QorFWUpdater;
using quorra::FirmwareType;
using quorra::ModuleType;

// What the updater knows as the window. It outlives the window when the updater still holds it;
// every report is posted to the UI thread while the window exists and dropped afterwards.
class QorFirmwareUpdateController::Caller : public process::FWUpdate::QorFirmwareUpdateCaller
{
public:
    // The window owns a shared pointer to the updater, and the updater keeps its caller for the
    // run; the weak reference here keeps the two from holding each other alive.
    Caller(QorFirmwareUpdateController* window, std::weak_ptr<QorFWUpdater> updater)
        : m_window(window), m_updater(std::move(updater))
    {
    }

    // What the next run writes, for its closing line; set on the UI thread before the start.
    void setRun(QString what, RunFile run)
    {
        // The updater's thread reads both fields in printClosingLine. Setting them under one lock
        // keeps the text of one run from being printed with the file of another.
        std::lock_guard lock(m_runMutex);
        m_what = std::move(what);
        m_run = std::move(run);
    }

    // Waits for a post that is being queued at this moment. Once it has returned, no further task
    // can be queued with the window's pointer; tasks queued earlier are dropped by Qt when the
    // window, their receiver, is destroyed.
    void detach()
    {
        std::lock_guard lock(m_mutex);
        m_window = nullptr;
    }

    // The role is ignored in both device handlers, because a run writes one module and the window
    // has one bar for it.
    void handleDeviceProgress(quorra::DeviceRole, double fraction) override { updateProgress(fraction); }
    void handleDeviceResult(quorra::DeviceRole, bool success) override { updateFinished(success); }
    void handleFirmwareDownloadProgress(double fraction) override { updateProgress(fraction); }
    void handleFirmwareDownloadResult(bool success) override { updateFinished(success); }
    void handleUpdaterState(State state) override
    {
        // Printed on the reporting thread before the state is posted, so the console gets its line
        // even if the post is dropped for want of a window.
        if (state == State::FINISHED_SUCCESSFULLY || state == State::FINISHED_WITH_ERROR || state == State::EXITED_BY_USER)
            printClosingLine(state);
        post([state](QorFirmwareUpdateController& window) { window.handleUpdateState(state); });
    }

    // The progress listener of the bar `flashing`.
    void updateProgress(double fraction)
    {
        // The throttle keeps state between calls, and reports may come from more than one thread.
        // This lock is held while post takes m_mutex; no code here takes the two in the opposite
        // order, and a change must keep it so.
        std::lock_guard lock(m_throttleMutex);
        if (!m_throttle.pass(fraction))
            return;
        post([fraction](QorFirmwareUpdateController& window) { window.m_view.setBar(fraction); });
    }
    // The result goes to the console alone; the window learns the outcome from the updater's final
    // state, in handleUpdateState.
    void updateFinished(bool success)
    {
        utility::OutputConsole::toStandardOutput(success ? QStringLiteral("true") : QStringLiteral("false"));
    }

private:
    // Here, not in the window: a run goes on to its end after its window has gone.
    void printClosingLine(State state)
    {
        // The shared pointer keeps the updater alive until the line is printed. If the updater is
        // already gone, its errors cannot be read and no line is printed.
        const auto updater = m_updater.lock();
        if (!updater)
            return;
        // Copied out so that the lock is released before the messages are built and setRun is not
        // held up meanwhile.
        QString what;
        RunFile run;
        {
            std::lock_guard lock(m_runMutex);
            what = m_what;
            run = m_run;
        }
        const auto errors = updater->getAllErrors();
        // The final state alone is not enough: a run that ends as FINISHED_SUCCESSFULLY with one
        // stored error gives false here and is printed as failed.
        const bool succeeded = state == State::FINISHED_SUCCESSFULLY && errors.empty();
        // The console's line is in English.
        const auto message = [run, &updater](const process::ProcessError& error) {
            return fileMessage(nullptr, error, run, *updater);
        };
        ModuleUpdateWindow::printClosingLine(
            what, succeeded, errors, updater->getEndingErrorCodes(), message,
            state == State::EXITED_BY_USER ? std::optional(QStringLiteral("Exited by user")) : std::nullopt);
    }

    // The lock is held from the null test until the task is queued. The window's destructor has to
    // pass through detach, so the window cannot vanish between the two steps.
    void post(std::function<void(QorFirmwareUpdateController&)> task)
    {
        std::lock_guard lock(m_mutex);
        if (m_window == nullptr)
            return;
        QorFirmwareUpdateController* window = m_window;
        // Queued even when called on the window's own thread: the task then runs after m_mutex has
        // been released, and a task that leads to another post does not deadlock.
        QMetaObject::invokeMethod(
            window, [window, task = std::move(task)] { task(*window); }, Qt::QueuedConnection);
    }

    std::mutex m_mutex;
    // Null once the window has detached; read and written under m_mutex.
    QorFirmwareUpdateController* m_window;
    const std::weak_ptr<QorFWUpdater> m_updater;
    // Guards m_what and m_run, apart from m_mutex, so that printing needs nothing of the window.
    std::mutex m_runMutex;
    QString m_what;
    RunFile m_run;
    std::mutex m_throttleMutex;
    ProgressThrottle m_throttle;
};

// m_caller is built from m_updater, so the header must go on declaring m_updater first. Caller
// merely stores the this pointer here and calls nothing on the half-built window.
QorFirmwareUpdateController::QorFirmwareUpdateController(std::shared_ptr<QorFWUpdater> updater)
    : ModuleUpdateWindow(QStringLiteral("qor_fw_upd"))
    , m_updater(updater ? std::move(updater) : QorFWUpdater::getInstance())
    , m_caller(std::make_shared<Caller>(this, m_updater))
{
}

QorFirmwareUpdateController::~QorFirmwareUpdateController()
{
    // The updater may hold the caller beyond this point, so the link back must be cut before any
    // member of the window is destroyed.
    m_caller->detach();
}

QWidget* QorFirmwareUpdateController::buildView()
{
    return ViewLoader::formView<Ui::QorFirmwareUpdateView>();
}

void QorFirmwareUpdateController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    // Looks a control up by object name and by the type of the pointer that receives it. A name
    // that is absent, or that belongs to a widget of another class, leaves that pointer null.
    const auto bind = [root](auto& pointer, const char* name) {
        using T = std::remove_pointer_t<decltype(pointer.data())>;
        pointer = root->findChild<T*>(QString::fromLatin1(name));
    };
    m_view.bind(bind);
    bind(m_downgradeCheck, "downgradeCheck");
    bind(m_waitTextLbl, "waitTextLbl");
    // Checked before connectPanels, so a view without these controls fails at once with a clear
    // message and not later at a null pointer.
    if (!m_view.panels || !m_view.startBtn || !m_view.stopBtn || !m_view.moduleCombo || !m_view.fwTypeCombo
        || !m_view.flashing)
        throw std::runtime_error("QorFirmwareUpdateView lacks its controls");
    connectPanels();
}

void QorFirmwareUpdateController::prepareChoices()
{
    // For roles other than the superuser the wrapper around the chooser is hidden, unless that
    // wrapper is the whole start panel, where just the chooser goes. Either way isVisibleTo in
    // selectedFirmwareType turns false and the image type falls back to APP.
    QWidget* const typeStack = m_view.fwTypeComboStack;
    if (role() != auth::AuthRoles::VELKO_SUPERUSER && typeStack->parentWidget() != nullptr
        && typeStack->parentWidget() != m_view.startContainer)
        typeStack->parentWidget()->hide();
    else if (role() != auth::AuthRoles::VELKO_SUPERUSER)
        typeStack->hide();

    // Connected before the choosers are filled, so the index changes caused by filling them
    // already run these slots.
    connect(m_view.moduleCombo, &QComboBox::currentIndexChanged, this, [this] {
        m_view.fwTypeComboStack->setVisible(!QorFirmwareUpdateOptions::isHub(selectedModule()));
        refreshControls();
    });
    connect(m_view.fwTypeCombo, &QComboBox::currentIndexChanged, this, [this] { refreshControls(); });
    m_downgradeCheck->setChecked(false);
    m_view.startBtn->setEnabled(false);
    m_view.moduleCombo->clear();
    // The enum value travels as the item's data and is cast back in selectedModule; the text is
    // for display and may change freely.
    for (ModuleType type : QorFirmwareUpdateOptions::moduleChoices())
        m_view.moduleCombo->addItem(quorra::toString(type), static_cast<int>(type));
    m_view.moduleCombo->setCurrentIndex(0);
    m_view.fwTypeCombo->clear();
    for (FirmwareType type : QorFirmwareUpdateOptions::firmwareTypeChoices())
        m_view.fwTypeCombo->addItem(quorra::toString(type), static_cast<int>(type));
    m_view.fwTypeCombo->setCurrentIndex(0);
}

void QorFirmwareUpdateController::refreshChoices()
{
    // The box must be unchecked as well as disabled, because chosenRun reads isChecked alone. With
    // MOTOR_G4 and APP the tick may stay; switching to GLIMRA_HUB clears it, so the hub's run
    // starts with downgrade false.
    const bool downgrade = QorFirmwareUpdateOptions::downgradeUsable(selectedModule(), selectedFirmwareType());
    m_downgradeCheck->setEnabled(downgrade);
    if (!downgrade)
        m_downgradeCheck->setChecked(false);
}

std::optional<ModuleType> QorFirmwareUpdateController::selectedModule() const
{
    const auto data = ModuleUpdatePanels::chosenData(m_view.moduleCombo);
    return data ? std::optional(static_cast<ModuleType>(*data)) : std::nullopt;
}

FirmwareType QorFirmwareUpdateController::selectedFirmwareType() const
{
    // A hidden chooser keeps the default.
    const auto data = ModuleUpdatePanels::chosenData(m_view.fwTypeCombo);
    // Visibility is asked relative to the start panel, so the answer does not depend on which
    // panel is in front. If the superuser picks BOOTLOADER and then HARTH_HUB, the chooser is
    // hidden and APP is returned although BOOTLOADER is still selected in it.
    if (!data || !m_view.fwTypeComboStack->isVisibleTo(m_view.startContainer))
        return FirmwareType::APP;
    return static_cast<FirmwareType>(*data);
}

void QorFirmwareUpdateController::chooseFile()
{
    // The filter follows the chosen module: a hub gives the name ZIP with the pattern *.zip, any
    // other choice BIN with *.bin.
    const QString extension = QorFirmwareUpdateOptions::fileExtension(selectedModule());
    helpers::CustomFileChooser chooser;
    chooser.setTitle(helpers::Utilities::getLocalizedString(
        getBundle(), QStringLiteral("firmware_update.dialog.select_software_binary"),
        QStringLiteral("Select Software Binary")));
    chooser.getExtensionFilters().append(
        helpers::CustomFileChooser::ExtensionFilter(extension.toUpper(), {QStringLiteral("*.") + extension}));
    QWidget* owner = viewRoot() ? viewRoot()->window() : nullptr;
    std::optional<QString> file;
    try {
        file = m_fileDialog(chooser, owner);
    } catch (const std::exception&) {
        utility::OutputConsole::toStandardOutput(QStringLiteral("There was an exception opening the File Chooser"));
        // After a failed opening the dialog is tried once more, with setInitialDirectory called
        // without an argument in between. An exception from this second attempt is not caught
        // here.
        chooser.setInitialDirectory();
        file = m_fileDialog(chooser, owner);
    }
    // A cancelled dialog returns nothing and leaves the earlier chosen file in place.
    if (file)
        setChosenFile(file);
}

ModuleUpdateWindow::Run QorFirmwareUpdateController::chosenRun()
{
    // Without a module the returned run is empty. Otherwise the choices are copied now, so
    // changing a chooser while the image is being read does not alter what is written.
    const auto module = selectedModule();
    if (!module)
        return {};
    const StartChoice choice{*module, selectedFirmwareType(), m_downgradeCheck->isChecked()};
    return [this, choice](const QByteArray& image) { imageRead(image, choice); };
}

void QorFirmwareUpdateController::imageRead(const QByteArray& image, StartChoice choice)
{
    // A module that is not heard, or that reports another type than the chosen one, is written
    // only on the technician's word; nothing is sent before.
    const QorFWUpdater::ModuleReport module = m_updater->moduleFor(choice.module);
    Target target;
    target.module = quorra::toString(module.role);
    target.chosenType = quorra::toString(choice.module);
    target.present = module.present;
    // A module that is heard but gives no type is named as NA; for one that is not heard the
    // reported type stays unset.
    if (module.present)
        target.reportedType = quorra::toString(module.reportedType.value_or(ModuleType::NA));
    // The action may run after a question has been answered, so it carries its own copy of the
    // bytes and a QPointer that turns null if the window is deleted meanwhile.
    writeAfterCheck(target, [self = QPointer(this), bytes = image, choice] {
        if (self)
            self->beginRun(bytes, choice);
    });
}

void QorFirmwareUpdateController::beginRun(const QByteArray& image, StartChoice choice)
{
    // A window closed while it asked starts nothing.
    if (!windowShown())
        return;
    // Goes through the caller and not straight to the bar, so the throttle also sees that progress
    // starts again from zero.
    m_caller->updateProgress(0.0);
    // Set before the start, because entryMessage and the closing line both need to know the file
    // of this run as soon as an error is reported. The caller receives a copy of its own.
    m_run = RunFile{QFileInfo(chosenFile().value_or(QString())).absoluteFilePath(), choice.module};
    m_caller->setRun(runText(quorra::toString(choice.module), quorra::toString(choice.firmwareType), m_run.file), m_run);
    // Reports of the run are queued to this thread, so even one sent during start is applied after
    // this panel has been shown.
    m_view.showWaiting();
    m_updater->start(m_caller, image, choice.module, choice.firmwareType, std::numeric_limits<std::int64_t>::max(),
                     choice.downgrade);
}

std::optional<QString> QorFirmwareUpdateController::fileMessage(const helpers::BundlePtr& bundle,
                                                                const process::ProcessError& error, const RunFile& run,
                                                                const QorFWUpdater& updater)
{
    using E = process::FWUpdate::QorFWUpdateError::E;
    // Compares global codes with the five "no firmware for this type" errors. One match is enough;
    // for any other error, or a run without a file, the caller gets nothing.
    bool refused = false;
    for (E row : {E::BUNDLE_HAS_NO_FW_FOR_DISPLAY_TYPE, E::BUNDLE_HAS_NO_FW_FOR_MOTOR_TYPE,
                  E::BUNDLE_HAS_NO_FW_FOR_TS_TYPE, E::BUNDLE_HAS_NO_FW_FOR_BATTERY_TYPE, E::BUNDLE_HAS_NO_FW_FOR_RE_TYPE})
        refused = refused || error.getGlobalCode() == process::FWUpdate::QorFWUpdateError(row).getGlobalCode();
    if (!refused || run.file.isEmpty())
        return std::nullopt;
    // The report is fetched when the text is made, so it names what the bike says at that moment,
    // not what it said at START.
    const QorFWUpdater::ModuleReport module = updater.moduleFor(run.chosen);
    // The four values are filled in by one call to arg. Chained calls would also replace a marker
    // such as %2 that happens to stand in the file's name.
    return helpers::Utilities::getLocalizedString(
               bundle, QStringLiteral("qor_fw_upd.file_type_mismatch"),
               QStringLiteral("The file %1 holds firmware for %2, the %3 on the bike reports the type %4: nothing was "
                              "written."))
        .arg(QFileInfo(run.file).fileName(), quorra::toString(run.chosen), quorra::toString(module.role),
             quorra::toString(module.reportedType.value_or(ModuleType::NA)));
}

std::optional<QString> QorFirmwareUpdateController::entryMessage(const process::ProcessError& error) const
{
    return fileMessage(getBundle(), error, m_run, *m_updater);
}

bool QorFirmwareUpdateController::ownsRun() const
{
    // Both tests are needed: the updater is shared by the whole process, so isBusy is also true
    // during a run that another caller started.
    return m_updater->isBusy() && m_updater->getCaller() == m_caller;
}

void QorFirmwareUpdateController::stop()
{
    // Another caller's run (the bundle window, the motor flash fix) is not ours to stop.
    if (!ownsRun())
        return;
    // The request is made first and for every busy run; stopProcess follows just when the updater
    // also reports that it is running.
    m_updater->requestStop();
    if (m_updater->isRunning())
        m_updater->stopProcess();
}

void QorFirmwareUpdateController::setStopEnabled(bool enabled)
{
    // The shadow frame holds STOP once the view is prepared.
    QWidget* frame = m_view.stopBtn->parentWidget();
    // If STOP still sits directly in the waiting panel, its parent is that panel, and disabling it
    // would disable everything on it. The button itself is switched in that case.
    if (frame != nullptr && frame != m_view.waitBLContainer)
        frame->setEnabled(enabled);
    else
        m_view.stopBtn->setEnabled(enabled);
}

void QorFirmwareUpdateController::handleUpdateState(State state)
{
    switch (state) {
    // While the bootloader is awaited the run may still be stopped, so STOP is enabled again here
    // in case an earlier state disabled it.
    case State::WAITING_DISPLAY_BOOTLOADER:
    case State::WAITING_MOTOR_BOOTLOADER:
    case State::WAITING_TS_BOOTLOADER:
    case State::WAITING_RE_BOOTLOADER:
    case State::WAITING_BATTERY_BOOTLOADER:
        m_waitTextLbl->setText(helpers::Utilities::getLocalizedString(
            getBundle(), QStringLiteral("qor_fw_upd.waitingForBootloader"), QStringLiteral("Waiting for bootloader...")));
        setStopEnabled(true);
        m_view.showWaiting();
        break;
    // STOP is disabled during the steps before and after a downgrade and during flashing.
    case State::PERFORMING_PRE_DOWNGRADE_ACTIONS:
        m_waitTextLbl->setText(QStringLiteral("Performing pre-downgrade procedure please wait..."));
        setStopEnabled(false);
        m_view.showPanel(m_view.waitBLContainer);
        break;
    case State::PERFORMING_POST_DOWNGRADE_ACTIONS:
        m_waitTextLbl->setText(QStringLiteral("Performing post-downgrade procedure please wait..."));
        setStopEnabled(false);
        m_view.showPanel(m_view.waitBLContainer);
        break;
    case State::FLASHING_DISPLAY_FIRMWARE:
    case State::FLASHING_MOTOR_FIRMWARE:
    case State::FLASHING_TS_FIRMWARE:
    case State::FLASHING_RE_FIRMWARE:
    case State::FLASHING_BATTERY_FIRMWARE:
        setStopEnabled(false);
        m_view.showFlashing();
        break;
    case State::FINISHED_SUCCESSFULLY:
    case State::FINISHED_WITH_ERROR:
        // A run that stored any error is shown as failed, with its errors.
        showRunEnd(state == State::FINISHED_SUCCESSFULLY, m_updater->getAllErrors(), m_updater->getEndingErrorCodes());
        break;
    case State::EXITED_BY_USER:
        m_view.showExitedByUser();
        break;
    // Other states leave the panel and the STOP button as they are.
    default:
        break;
    }
}

std::shared_ptr<process::FWUpdate::QorFirmwareUpdateCaller> QorFirmwareUpdateController::caller() const
{
    return m_caller;
}

} // namespace gantrel::core::controllers
