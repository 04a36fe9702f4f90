#include "core/controllers/QorFirmwareUpdateController.h"

#include "core/controllers/QorFirmwareUpdateOptions.h"
#include "core/helpers/IconFont.h"
#include "core/helpers/Utilities.h"
#include "core/process/FWUpdate/QorFirmwareUpdateCaller.h"
#include "utility/OutputConsole.h"

#include "assets/views/ui_QorFirmwareUpdateView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>

namespace gantrel::core::controllers {

using process::FWUpdate::QorFWUpdater;
using quorra::FirmwareType;
using quorra::ModuleType;

namespace {

// Opens a mouse-release on the file row as a file choice.
class ReleaseFilter : public QObject
{
public:
    ReleaseFilter(QObject* parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            m_action();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

} // namespace

// What the updater knows as the window. It outlives the window when the updater still holds it;
// every report is posted to the UI thread while the window exists and dropped afterwards.
class QorFirmwareUpdateController::Caller : public process::FWUpdate::QorFirmwareUpdateCaller
{
public:
    explicit Caller(QorFirmwareUpdateController* window) : m_window(window) {}

    void detach()
    {
        std::lock_guard lock(m_mutex);
        m_window = nullptr;
    }

    void handleDeviceProgress(quorra::DeviceRole, double fraction) override { updateProgress(fraction); }
    void handleDeviceResult(quorra::DeviceRole, bool success) override { updateFinished(success); }
    void handleFirmwareDownloadProgress(double fraction) override { updateProgress(fraction); }
    void handleFirmwareDownloadResult(bool success) override { updateFinished(success); }
    void handleUpdaterState(State state) override
    {
        post([state](QorFirmwareUpdateController& window) { window.handleUpdateState(state); });
    }

    // The progress listener of the bar `flashing`.
    void updateProgress(double fraction)
    {
        std::lock_guard lock(m_throttleMutex);
        if (!m_throttle.pass(fraction))
            return;
        post([fraction](QorFirmwareUpdateController& window) { window.setBar(fraction); });
    }
    void updateFinished(bool success)
    {
        utility::OutputConsole::toStandardOutput(success ? QStringLiteral("true") : QStringLiteral("false"));
    }

private:
    void post(std::function<void(QorFirmwareUpdateController&)> task)
    {
        std::lock_guard lock(m_mutex);
        if (m_window == nullptr)
            return;
        QorFirmwareUpdateController* window = m_window;
        QMetaObject::invokeMethod(
            window, [window, task = std::move(task)] { task(*window); }, Qt::QueuedConnection);
    }

    std::mutex m_mutex;
    QorFirmwareUpdateController* m_window;
    std::mutex m_throttleMutex;
    ProgressThrottle m_throttle;
};

QorFirmwareUpdateController::QorFirmwareUpdateController(std::shared_ptr<QorFWUpdater> updater)
    : m_updater(updater ? std::move(updater) : QorFWUpdater::getInstance()),
      m_caller(std::make_shared<Caller>(this))
{
    m_fileDialog = [](helpers::CustomFileChooser& chooser, QWidget* owner) { return chooser.showOpenDialog(owner); };
}

QorFirmwareUpdateController::~QorFirmwareUpdateController()
{
    m_caller->detach();
}

QWidget* QorFirmwareUpdateController::buildView()
{
    return ViewLoader::formView<Ui::QorFirmwareUpdateView>();
}

void QorFirmwareUpdateController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    const auto bind = [root](auto& pointer, const char* name) {
        using T = std::remove_pointer_t<decltype(pointer.data())>;
        pointer = root->findChild<T*>(QString::fromLatin1(name));
    };
    bind(m_panels, "panels");
    bind(m_startContainer, "startContainer");
    bind(m_waitBLContainer, "waitBLContainer");
    bind(m_flashContainer, "flashContainer");
    bind(m_successContainer, "successContainer");
    bind(m_failContainer, "failContainer");
    bind(m_moduleCombo, "moduleSelectionCombo");
    bind(m_fwTypeCombo, "fwTypeSelectionCombo");
    bind(m_moduleComboStack, "moduleSelectionComboStack");
    bind(m_fwTypeComboStack, "fwTypeSelectionComboStack");
    bind(m_downgradeCheck, "downgradeCheck");
    bind(m_filePathLbl, "filePathLbl");
    bind(m_waitTextLbl, "waitTextLbl");
    bind(m_errorContents, "error_contents");
    bind(m_successIcon, "successIcon");
    bind(m_failIcon, "failIcon");
    bind(m_fileRow, "fileRow");
    bind(m_flashingBox, "flashingBox");
    bind(m_startBtn, "startBtn");
    bind(m_stopBtn, "stopBtn");
    bind(m_backBtn, "backBtn");
    bind(m_closeSuccessBtn, "closeSuccessBtn");
    bind(m_closeFailBtn, "closeFailBtn");
    bind(m_restartFailBtn, "restartFailBtn");
    bind(m_flashing, "flashing");
    if (!m_panels || !m_startBtn || !m_stopBtn || !m_moduleCombo || !m_fwTypeCombo || !m_flashing)
        throw std::runtime_error("QorFirmwareUpdateView lacks its controls");

    connect(m_startBtn, &QPushButton::clicked, this, [this] { start(); });
    connect(m_stopBtn, &QPushButton::clicked, this, [this] { stop(); });
    connect(m_backBtn, &QPushButton::clicked, this, [this] { back(); });
    connect(m_restartFailBtn, &QPushButton::clicked, this, [this] { restart(); });
    connect(m_closeSuccessBtn, &QPushButton::clicked, this, [this] { close(); });
    connect(m_closeFailBtn, &QPushButton::clicked, this, [this] { close(); });
    m_fileRow->installEventFilter(new ReleaseFilter(this, [this] { chooseFile(); }));

    if (helpers::IconFont::isAvailable()) {
        helpers::IconFont::apply(m_successIcon, 80);
        m_successIcon->setText(helpers::IconFont::glyph(QStringLiteral("CHECK_CIRCLE")));
        helpers::IconFont::apply(m_failIcon, 80);
        m_failIcon->setText(helpers::IconFont::glyph(QStringLiteral("CANCEL")));
    }
}

void QorFirmwareUpdateController::prepareView()
{
    if (!m_prepared) {
        m_prepared = true;
        helpers::Utilities::dropShadow({m_stopBtn.data(), m_startBtn.data(), m_closeFailBtn.data(), m_backBtn.data(),
                                        m_restartFailBtn.data(), m_closeSuccessBtn.data(), m_moduleComboStack.data(),
                                        m_fwTypeComboStack.data()});
        if (role() != auth::AuthRoles::VELKO_SUPERUSER && m_fwTypeComboStack->parentWidget() != nullptr
            && m_fwTypeComboStack->parentWidget() != m_startContainer)
            m_fwTypeComboStack->parentWidget()->hide();
        else if (role() != auth::AuthRoles::VELKO_SUPERUSER)
            m_fwTypeComboStack->hide();

        connect(m_moduleCombo, &QComboBox::currentIndexChanged, this, [this] {
            m_fwTypeComboStack->setVisible(!QorFirmwareUpdateOptions::isHub(selectedModule()));
            refreshControls();
        });
        connect(m_fwTypeCombo, &QComboBox::currentIndexChanged, this, [this] { refreshControls(); });
        m_downgradeCheck->setChecked(false);
        m_startBtn->setEnabled(false);
        m_moduleCombo->clear();
        for (ModuleType type : QorFirmwareUpdateOptions::moduleChoices())
            m_moduleCombo->addItem(quorra::toString(type), static_cast<int>(type));
        m_moduleCombo->setCurrentIndex(0);
        m_fwTypeCombo->clear();
        for (FirmwareType type : QorFirmwareUpdateOptions::firmwareTypeChoices())
            m_fwTypeCombo->addItem(quorra::toString(type), static_cast<int>(type));
        m_fwTypeCombo->setCurrentIndex(0);
    }
    refreshControls();
    resetView();
    showPanel(m_startContainer);
}

// The two bindings of the start panel: the downgrade box (unchecked whenever it is disabled) and
// START (enabled while a module and a file are chosen, taking the focus when it turns on).
void QorFirmwareUpdateController::refreshControls()
{
    const bool downgrade = QorFirmwareUpdateOptions::downgradeUsable(selectedModule(), selectedFirmwareType());
    m_downgradeCheck->setEnabled(downgrade);
    if (!downgrade)
        m_downgradeCheck->setChecked(false);
    const bool startable = selectedModule().has_value() && m_chosenFile.has_value();
    m_startBtn->setEnabled(startable);
    if (startable && !m_startWasEnabled)
        m_startBtn->setFocus();
    m_startWasEnabled = startable;
}

std::optional<ModuleType> QorFirmwareUpdateController::selectedModule() const
{
    if (!m_moduleCombo || m_moduleCombo->currentIndex() < 0)
        return std::nullopt;
    return static_cast<ModuleType>(m_moduleCombo->currentData().toInt());
}

FirmwareType QorFirmwareUpdateController::selectedFirmwareType() const
{
    // A hidden chooser keeps the default.
    if (!m_fwTypeCombo || m_fwTypeCombo->currentIndex() < 0 || !m_fwTypeComboStack->isVisibleTo(m_startContainer))
        return FirmwareType::APP;
    return static_cast<FirmwareType>(m_fwTypeCombo->currentData().toInt());
}

void QorFirmwareUpdateController::setChosenFile(std::optional<QString> file)
{
    m_chosenFile = std::move(file);
    if (m_filePathLbl)
        m_filePathLbl->setText(m_chosenFile ? QFileInfo(*m_chosenFile).absoluteFilePath() : QString(""));
    if (m_prepared)
        refreshControls();
}

void QorFirmwareUpdateController::chooseFile()
{
    const QString extension = QorFirmwareUpdateOptions::fileExtension(selectedModule());
    helpers::CustomFileChooser chooser;
    chooser.setTitle(helpers::Utilities::getLocalizedString(
        getBundle(), QStringLiteral("firmware_update.dialog.select_software_binary"), QStringLiteral("Select Software Binary")));
    chooser.getExtensionFilters().append(
        helpers::CustomFileChooser::ExtensionFilter(extension.toUpper(), {QStringLiteral("*.") + extension}));
    QWidget* owner = viewRoot() ? viewRoot()->window() : nullptr;
    std::optional<QString> file;
    try {
        file = m_fileDialog(chooser, owner);
    } catch (const std::exception&) {
        utility::OutputConsole::toStandardOutput(QStringLiteral("There was an exception opening the File Chooser"));
        chooser.setInitialDirectory();
        file = m_fileDialog(chooser, owner);
    }
    if (file)
        setChosenFile(file);
}

void QorFirmwareUpdateController::start()
{
    const auto module = selectedModule();
    if (!m_chosenFile || !module)
        return;
    const QFileInfo info(*m_chosenFile);
    if (!info.exists() || !info.isFile())
        return;
    m_caller->updateProgress(0.0);
    showPanel(m_waitBLContainer);
    m_stopBtn->setFocus();
    m_updater->start(m_caller, std::filesystem::path(info.absoluteFilePath().toStdString()), *module,
                     selectedFirmwareType(), std::numeric_limits<std::int64_t>::max(), m_downgradeCheck->isChecked());
}

bool QorFirmwareUpdateController::ownsRun() const
{
    return m_updater->isBusy() && m_updater->getCaller() == m_caller;
}

void QorFirmwareUpdateController::stop()
{
    // Another caller's run (the bundle window, the motor flash fix) is not ours to stop.
    if (!ownsRun())
        return;
    m_updater->requestStop();
    if (m_updater->isRunning())
        m_updater->stopProcess();
}

void QorFirmwareUpdateController::close()
{
    cancel();
    if (viewRoot() && viewRoot()->window())
        viewRoot()->window()->close();
}

void QorFirmwareUpdateController::resetView()
{
    showPanel(m_startContainer);
    setBar(0.0);
}

void QorFirmwareUpdateController::showPanel(QWidget* panel)
{
    if (m_panels && panel)
        m_panels->setCurrentWidget(panel);
}

QWidget* QorFirmwareUpdateController::frontPanel() const
{
    return m_panels ? m_panels->currentWidget() : nullptr;
}

void QorFirmwareUpdateController::setStopEnabled(bool enabled)
{
    // The shadow frame holds STOP once the view is prepared.
    QWidget* frame = m_stopBtn->parentWidget();
    if (frame != nullptr && frame != m_waitBLContainer)
        frame->setEnabled(enabled);
    else
        m_stopBtn->setEnabled(enabled);
}

void QorFirmwareUpdateController::setBar(double fraction)
{
    if (m_flashing)
        m_flashing->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * m_flashing->maximum()));
}

void QorFirmwareUpdateController::showFailure()
{
    showPanel(m_failContainer);
    m_closeFailBtn->setFocus();
}

void QorFirmwareUpdateController::handleUpdateState(State state)
{
    switch (state) {
    case State::WAITING_DISPLAY_BOOTLOADER:
    case State::WAITING_MOTOR_BOOTLOADER:
    case State::WAITING_TS_BOOTLOADER:
    case State::WAITING_RE_BOOTLOADER:
    case State::WAITING_BATTERY_BOOTLOADER:
        m_waitTextLbl->setText(helpers::Utilities::getLocalizedString(
            getBundle(), QStringLiteral("qor_fw_upd.waitingForBootloader"), QStringLiteral("Waiting for bootloader...")));
        setStopEnabled(true);
        showPanel(m_waitBLContainer);
        m_stopBtn->setFocus();
        break;
    case State::PERFORMING_PRE_DOWNGRADE_ACTIONS:
        m_waitTextLbl->setText(QStringLiteral("Performing pre-downgrade procedure please wait..."));
        setStopEnabled(false);
        showPanel(m_waitBLContainer);
        break;
    case State::PERFORMING_POST_DOWNGRADE_ACTIONS:
        m_waitTextLbl->setText(QStringLiteral("Performing post-downgrade procedure please wait..."));
        setStopEnabled(false);
        showPanel(m_waitBLContainer);
        break;
    case State::FLASHING_DISPLAY_FIRMWARE:
    case State::FLASHING_MOTOR_FIRMWARE:
    case State::FLASHING_TS_FIRMWARE:
    case State::FLASHING_RE_FIRMWARE:
    case State::FLASHING_BATTERY_FIRMWARE:
        setStopEnabled(false);
        showPanel(m_flashContainer);
        m_flashingBox->setFocus();
        break;
    case State::FINISHED_SUCCESSFULLY:
        // A run that stored any error is shown as failed.
        if (m_updater->getAllErrors().empty()) {
            showPanel(m_successContainer);
            m_closeSuccessBtn->setFocus();
        } else {
            showFailure();
        }
        break;
    case State::FINISHED_WITH_ERROR:
        showFailure();
        break;
    case State::EXITED_BY_USER:
        m_errorContents->setText(QStringLiteral("Exited by user"));
        showFailure();
        break;
    default:
        break;
    }
}

std::shared_ptr<process::FWUpdate::QorFirmwareUpdateCaller> QorFirmwareUpdateController::caller() const
{
    return m_caller;
}

} // namespace gantrel::core::controllers
