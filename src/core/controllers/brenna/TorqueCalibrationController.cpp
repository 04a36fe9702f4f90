#include "core/controllers/brenna/TorqueCalibrationController.h"
#include "core/controllers/brenna/BreWindows.h"

#include "arvion/ArvionModule.h"
#include "arvion/torvel/Torvel.h"
#include "core/ServiceGantrelApp.h"
#include "core/helpers/Action.h"
#include "core/helpers/Utilities.h"

#include "assets/views/ui_TorqueCalibrationView.h"

#include <QLabel>
#include <QMetaObject>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace gantrel::core::controllers {

using arvion::ArvionModule;
using CalibrationError = ArvionModule::UserCalibrationError;

namespace {

using Screen = TorqueCalibrationController::Screen;
using State = TorqueCalibrationController::State;

struct ScreenRow
{
    State state;
    Screen screen;
};
constexpr std::array<ScreenRow, 9> kScreens{{
    {State::IDLE, Screen::Unchanged},
    {State::WAITING_SYSTEM_STATE, Screen::WaitOperational},
    {State::WAIT_PRECONDITIONS, Screen::ActionsRequired},
    {State::WAIT_USER_PEDALING, Screen::WaitingPedaling},
    {State::WAIT_CONFIRM_MOTOR_RUN, Screen::ConfirmHandsOff},
    {State::IN_PROGRESS, Screen::InProgress},
    {State::OFFSET_CHECKING, Screen::InProgress},
    {State::CALIBRATION_DONE, Screen::InProgress},
    {State::FINISHED, Screen::Result},
}};

// The conditions ACTION REQUIRED lists, in this order, with the program's own fallback texts.
struct ActionText
{
    CalibrationError error;
    const char* key;
    const char* fallback;
};
constexpr ActionText kNotAttached{CalibrationError::BB_NOT_DETECTED, "user_calibration.BB_NOT_DETECTED",
                                  "Please make sure that the torvel is attached to the bike"};
constexpr std::array<ActionText, 5> kActionTexts{{
    {CalibrationError::REMOTE_IS_OFF, "user_calibration.REMOTE_IS_OFF", "Remote is off. Please switch on the remote"},
    {CalibrationError::BATTERY_SOC_LOW, "user_calibration.BATTERY_SOC_LOW", "Please recharge your battery and try again"},
    {CalibrationError::REMOTE_NOT_IN_GREEN_MODE, "user_calibration.REMOTE_NOT_IN_GREEN_MODE",
     "Please set support to level 1 (green)"},
    {CalibrationError::BATTERY_ERROR_OR_LOW_36V, "user_calibration.BATTERY_ERROR_OR_LOW_36V",
     "The Battery seems to have a problem, unfortunately the process cannot be continued. Please try with another "
     "Battery or cancel the process and run a diagnosis test."},
    {CalibrationError::BIKE_UPSIDE_DOWN, "user_calibration.BIKE_UPSIDE_DOWN", ""},
}};

bool contains(const std::vector<CalibrationError>& errors, CalibrationError error)
{
    return std::find(errors.begin(), errors.end(), error) != errors.end();
}

QPixmap picture(const QString& name)
{
    QPixmap loaded;
    if (loaded.load(QStringLiteral(":/core/assets/images/") + name + QStringLiteral(".png")))
        return loaded.scaled(180, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return {};
}

// After the firmware update: the calibration window comes back to the front.
class ShowWindowAgain : public helpers::Action
{
public:
    explicit ShowWindowAgain(QWidget* window) : m_window(window) {}
    bool shouldRun() const override { return true; }
    void run() override
    {
        QPointer<QWidget> window = m_window;
        if (!window)
            return;
        QMetaObject::invokeMethod(
            window,
            [window] {
                if (!window)
                    return;
                window->show();
                window->raise();
                window->activateWindow();
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

TorqueCalibrationController::Screen TorqueCalibrationController::screenFor(State state)
{
    for (const ScreenRow& row : kScreens)
        if (row.state == state)
            return row.screen;
    return Screen::Unchanged;
}

TorqueCalibrationController::TorqueCalibrationController() = default;

TorqueCalibrationController::~TorqueCalibrationController()
{
    stopObserving(); // no delivery reaches the window once its members start to go
    // A window destroyed without close() (the main window goes) still leaves nothing running.
    if (!m_closed) {
        m_closed = true;
        unLoad();
        releaseProcess();
    }
    stopFocusTask();
}

void TorqueCalibrationController::registerView(ViewLoader& loader)
{
    if (!loader.hasView(VIEW))
        loader.registerView(VIEW, &TorqueCalibrationController::buildView);
}

QWidget* TorqueCalibrationController::buildView()
{
    return ViewLoader::formView<Ui::TorqueCalibrationView>();
}

void TorqueCalibrationController::bindView(QWidget* root)
{
    ProcessBaseController::bindView(root);
    const auto bind = [root](auto& pointer, const char* name) {
        using T = std::remove_pointer_t<decltype(pointer.data())>;
        pointer = root->findChild<T*>(QString::fromLatin1(name));
        if (!pointer)
            throw std::runtime_error(std::string("TorqueCalibrationView lacks ") + name);
    };
    bind(m_stack, "calibrationStack");
    bind(m_startContainer, "startContainer");
    bind(m_inProgressContainer, "inProgressContainer");
    bind(m_finishedSuccessContainer, "finishedSuccessContainer");
    bind(m_finishedFailContainer, "finishedFailContainer");
    bind(m_confirmHandsOffContainer, "confirmHandsOffContainer");
    bind(m_waitOperationalContainer, "waitOperationalContainer");
    bind(m_notConnectedContainer, "notConnectedContainer");
    bind(m_firmwareOldContainer, "firmwareOldContainer");
    bind(m_timeoutFailContainer, "timeoutFailContainer");
    bind(m_actionRequiredContainer, "actionRequiredContainer");
    bind(m_warningContainer, "warningContainer");
    bind(m_speedLabel, "speedLabel");
    bind(m_errorsToCorrect, "errors_to_correct");
    bind(m_errorContents, "error_contents");
    bind(m_progressIndicator, "progressIndicator");
    bind(m_waitOperationalProgressIndicator, "waitOperationalProgressIndicator");

    const auto onClick = [root, this](const char* name, void (TorqueCalibrationController::*handler)()) {
        auto* button = root->findChild<QPushButton*>(QString::fromLatin1(name));
        if (!button)
            throw std::runtime_error(std::string("TorqueCalibrationView lacks ") + name);
        connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    for (const char* name : {"closeBtn", "closeInProgressBtn", "successCloseBtn", "closeFailBtn",
                             "cancelHandsOffConfirmBtn", "closeWaitOperationalBtn", "closeNotConnectedBtn",
                             "closeFirmwareOldBtn", "closeTimeFailBtn", "closeActionRequiredBtn", "dontAgreeBtn"})
        onClick(name, &TorqueCalibrationController::close);
    onClick("restartFailBtn", &TorqueCalibrationController::restart);
    onClick("restartTimeFailBtn", &TorqueCalibrationController::restart);
    onClick("handsOffConfirmBtn", &TorqueCalibrationController::confirmHandsOff);
    onClick("updateNowBtn", &TorqueCalibrationController::updateSoftware);
    onClick("agreeBtn", &TorqueCalibrationController::agree);

    if (auto* hands = root->findChild<QLabel*>(QStringLiteral("handsOnPicture")))
        hands->setPixmap(picture(QStringLiteral("hands_on")));
    if (auto* hands = root->findChild<QLabel*>(QStringLiteral("handsOffPicture")))
        hands->setPixmap(picture(QStringLiteral("hands_off")));
}

QString TorqueCalibrationController::text(const char* key, const char* fallback) const
{
    return helpers::Utilities::getLocalizedString(getBundle(), QString::fromLatin1(key), QString::fromUtf8(fallback));
}

void TorqueCalibrationController::onLoad()
{
    // The texts with a bold run inside.
    const auto html = [this](const char* key) { return text(key, "").toHtmlEscaped(); };
    if (auto* warning = viewRoot()->findChild<QLabel*>(QStringLiteral("warningText")))
        warning->setText(html("user_calibration.start_process.dialog.warning_body1") + QStringLiteral(" <b>")
                         + html("user_calibration.start_process.dialog.warning_body2") + QStringLiteral("</b><br><br>")
                         + html("user_calibration.start_process.dialog.warning_body3"));
    if (auto* company = viewRoot()->findChild<QLabel*>(QStringLiteral("warningCompanyText")))
        company->setText(QStringLiteral("<b>") + html("user_calibration.start_process.dialog.warning_company_name")
                         + QStringLiteral("</b> ") + html("user_calibration.start_process.dialog.warning_body4"));
    if (auto* attention = viewRoot()->findChild<QLabel*>(QStringLiteral("manualPedalingAttention")))
        attention->setText(html("user_calibration.manual_pedaling_attention1")
                           + html("user_calibration.manual_pedaling_attention2") + QStringLiteral("<b>")
                           + html("qor_calibration.manual_pedaling_attention3") + QStringLiteral("</b>"));

    m_process = m_processFactory ? m_processFactory() : Process::init();
    m_observedProcess.store(m_process.get());
    if (m_torvel)
        observe(m_torvel->getStatus(), [this] { onStatusChanged(); });
    if (m_process)
        observe(*m_process, [this] { onProcessChanged(); });
    if (m_torvel)
        observe(m_torvel->getLiveData(), [this] { onLiveDataChanged(); });
}

void TorqueCalibrationController::onLayOut()
{
    if (!m_laidOut) {
        m_laidOut = true;
        QList<QWidget*> buttons;
        for (QPushButton* button : viewRoot()->findChildren<QPushButton*>())
            buttons.append(button);
        helpers::Utilities::dropShadow(buttons);
    }
    if (!isConnected())
        bringToFront(m_notConnectedContainer);
    else if (isRecent())
        bringToFront(m_warningContainer);
    else
        bringToFront(m_firmwareOldContainer);
}

bool TorqueCalibrationController::onUnLoad()
{
    if (m_process)
        m_process->destroy();
    return true;
}

void TorqueCalibrationController::close()
{
    if (m_closed)
        return;
    m_closed = true;
    // Runs onUnLoad (the process stops, cancels the unit's calibration, stops live data), then
    // ends the subscriptions, waiting for a notice being delivered.
    unLoad();
    releaseProcess();
    stopFocusTask();
    if (QWidget* window = viewRoot() ? viewRoot()->window() : nullptr) {
        window->hide();
        // The opener's window goes with its controller.
        if (window->testAttribute(Qt::WA_DeleteOnClose))
            window->deleteLater();
    }
}

void TorqueCalibrationController::releaseProcess()
{
    m_observedProcess.store(nullptr);
    if (!m_process)
        return;
    // The last hold on the process joins its worker: that happens on the shared pool.
    QThreadPool::globalInstance()->start([process = std::move(m_process)]() mutable { process.reset(); });
}

// ---- handlers -----------------------------------------------------------------------------------

void TorqueCalibrationController::agree()
{
    m_userConsent = true;
    startCalibration();
}

void TorqueCalibrationController::restart()
{
    if (m_userConsent)
        startCalibration();
}

void TorqueCalibrationController::confirmHandsOff()
{
    if (!m_torvel)
        return;
    const auto values = m_torvel->getLiveData().snapshot();
    if (values.userCalibrationSubState == ArvionModule::UserCalibrationSubState::WAIT_CONFIRM_MOTOR_RUN)
        m_torvel->sendHandFreeConfirmationUserCalibrationProcess();
}

void TorqueCalibrationController::updateSoftware()
{
    if (m_updaterOpener) {
        m_updaterOpener();
        return;
    }
    QWidget* window = viewRoot() ? viewRoot()->window() : nullptr;
    BreWindows::onlineFWUpdater(nullptr, {std::make_shared<ShowWindowAgain>(window)});
}

// ---- screens ------------------------------------------------------------------------------------

bool TorqueCalibrationController::isConnected() const
{
    return m_torvel && m_torvel->getStatus().isBrainUSBConnected();
}

bool TorqueCalibrationController::isRecent() const
{
    return m_torvel && m_torvel->getStatus().getFirmwareVersion() > kFirstOldFirmware;
}

void TorqueCalibrationController::startCalibration()
{
    if (m_closed || !m_process)
        return;
    const State state = m_process->getCurrentState();
    if (!((m_userConsent && state == State::IDLE) || state == State::FINISHED))
        return;
    if (!isConnected()) {
        bringToFront(m_notConnectedContainer);
    } else if (isRecent()) {
        bringToFront(m_waitOperationalContainer);
        m_process->start();
    } else {
        bringToFront(m_firmwareOldContainer);
    }
}

void TorqueCalibrationController::handleState(State state)
{
    if (m_closed)
        return;
    switch (screenFor(state)) {
    case Screen::Unchanged:
        break;
    case Screen::WaitOperational:
        bringToFront(m_waitOperationalContainer);
        break;
    case Screen::ActionsRequired:
        showActionsRequired();
        break;
    case Screen::WaitingPedaling:
        showWaitingPedaling();
        break;
    case Screen::ConfirmHandsOff:
        bringToFront(m_confirmHandsOffContainer);
        break;
    case Screen::InProgress:
        bringToFront(m_inProgressContainer);
        break;
    case Screen::Result:
        showResult();
        break;
    }
}

void TorqueCalibrationController::showActionsRequired()
{
    if (m_closed)
        return;
    const auto values = m_torvel ? m_torvel->getLiveData().snapshot() : arvion::torvel::properties::LiveDataValues{};
    const auto& errors = values.calibrationErrors;
    const bool attached = values.batteryDetected.value_or(false) && values.remoteDetected.value_or(false)
                          && values.bottomBracketDetected.value_or(false);
    QString list;
    if (!attached || contains(errors, CalibrationError::BB_NOT_DETECTED)) {
        list = QStringLiteral("\n\n") + text(kNotAttached.key, kNotAttached.fallback);
    } else {
        for (const ActionText& action : kActionTexts)
            if (contains(errors, action.error))
                list = list + QStringLiteral("\n") + text(action.key, action.fallback) + QStringLiteral("\n");
    }
    m_errorsToCorrect->setText(list);
    bringToFront(m_actionRequiredContainer);
}

void TorqueCalibrationController::showWaitingPedaling()
{
    if (m_closed)
        return;
    const auto values = m_torvel ? m_torvel->getLiveData().snapshot() : arvion::torvel::properties::LiveDataValues{};
    // Tenths of a revolution per minute, to the nearest whole number (halves up).
    const long long speed = static_cast<long long>(std::floor(values.cadenceUser.value_or(0) / 10.0 + 0.5));
    const bool good = speed >= 50 && speed <= 60
                      && !contains(values.calibrationErrors, CalibrationError::CADENCE_TOO_LOW);
    m_speedLabel->setText(QString::number(speed) + QLatin1Char(' ') + text("user_calibration.cadence_unit", "rpm"));
    addStyleClass(m_speedLabel, good ? QStringLiteral("ok") : QStringLiteral("red-text"));
    removeStyleClass(m_speedLabel, good ? QStringLiteral("red-text") : QStringLiteral("ok"));
    bringToFront(m_startContainer);
}

void TorqueCalibrationController::showResult()
{
    if (m_closed || !m_process)
        return;
    const std::vector<process::ProcessError> errors = m_process->getAllErrors();
    if (errors.empty())
        bringToFront(m_finishedSuccessContainer);
    else
        showFailWithError(errors.front());
    if (m_torvel)
        m_torvel->cancelUserCalibrationProcess();
}

void TorqueCalibrationController::showFailWithError(const process::ProcessError& error)
{
    using E = process::brecalibration::TSCalibrationError::E;
    if (process::brecalibration::TSCalibrationError::getByCode(error.getErrorNumber()) == E::CALIBRATION_FAILED) {
        bringToFront(m_timeoutFailContainer);
        return;
    }
    const auto values = m_torvel ? m_torvel->getLiveData().snapshot() : arvion::torvel::properties::LiveDataValues{};
    m_errorContents->setText(contains(values.calibrationErrors, CalibrationError::BIKE_INCLINATION_TOO_MUCH)
                                 ? text("user_calibration.BIKE_INCLINATION_TOO_MUCH", "")
                                 : text("user_calibration.error_1", ""));
    bringToFront(m_finishedFailContainer);
}

void TorqueCalibrationController::bringToFront(QWidget* container)
{
    if (!container || !m_stack)
        return;
    container->raise();
    const QWidget* front = frontContainer();
    for (QWidget* c : {m_startContainer.data(), m_inProgressContainer.data(), m_finishedSuccessContainer.data(),
                       m_finishedFailContainer.data(), m_confirmHandsOffContainer.data(),
                       m_waitOperationalContainer.data(), m_notConnectedContainer.data(), m_firmwareOldContainer.data(),
                       m_timeoutFailContainer.data(), m_actionRequiredContainer.data(), m_warningContainer.data()})
        if (c)
            c->setEnabled(c == front); // the screens behind take no keys and no clicks
    // The spinners turn only while their screen is in front.
    const auto spin = [front](QProgressBar* indicator, const QWidget* screen) {
        if (!indicator)
            return;
        if (front == screen) {
            indicator->setRange(0, 0);
        } else {
            indicator->setRange(0, 1);
            indicator->setValue(0);
        }
    };
    spin(m_progressIndicator, m_inProgressContainer);
    spin(m_waitOperationalProgressIndicator, m_waitOperationalContainer);
}

QWidget* TorqueCalibrationController::frontContainer() const
{
    if (!m_stack)
        return nullptr;
    // children() follows the stacking order: the last screen is in front.
    QWidget* front = nullptr;
    for (QObject* child : m_stack->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && hasStyleClass(w, QStringLiteral("step-container")))
            front = w;
    return front;
}

// ---- change notices (notifying threads) ---------------------------------------------------------

void TorqueCalibrationController::post(std::function<void()> change)
{
    QMetaObject::invokeMethod(
        this,
        [this, change = std::move(change)] {
            if (!m_closed)
                change();
        },
        Qt::QueuedConnection);
}

void TorqueCalibrationController::onStatusChanged()
{
    const bool connected = isConnected();
    if (connected && isRecent()) {
        post([this] { bringToFront(m_warningContainer); });
    } else if (connected) {
        post([this] { bringToFront(m_firmwareOldContainer); });
    } else {
        // A unit gone stops the run at once, whatever it was doing.
        if (Process* process = m_observedProcess.load())
            process->stopProcess();
        post([this] { bringToFront(m_notConnectedContainer); });
    }
}

void TorqueCalibrationController::onProcessChanged()
{
    Process* process = m_observedProcess.load();
    if (!process)
        return;
    const State state = process->getCurrentState();
    post([this, state] { handleState(state); });
}

void TorqueCalibrationController::onLiveDataChanged()
{
    Process* process = m_observedProcess.load();
    if (!process)
        return;
    const State state = process->getCurrentState();
    if (state == State::WAIT_PRECONDITIONS)
        post([this] { showActionsRequired(); });
    else if (state == State::WAIT_USER_PEDALING)
        post([this] { showWaitingPedaling(); });
}

} // namespace gantrel::core::controllers
