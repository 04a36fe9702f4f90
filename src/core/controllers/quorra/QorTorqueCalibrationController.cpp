#include "core/controllers/quorra/QorTorqueCalibrationController.h"

#include "core/helpers/IconFont.h"
#include "core/helpers/Utilities.h"
#include "quorra/motor/Motor.h"
#include "quorra/torquesensor/TSProperty.h"
#include "quorra/torquesensor/TorqueCadence.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "utility/OutputConsole.h"

#include "assets/views/ui_QorTorqueCalibrationView.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>

#include <chrono>
#include <cmath>
#include <vector>

namespace gantrel::core::controllers {

using quorra::torquesensor::TorqueCadence;

namespace {

// A glyph of the icon font by name, or by its code point where the font's name table lacks it.
QString iconGlyph(const QString& name, char16_t codePoint)
{
    const QString glyph = helpers::IconFont::glyph(name);
    return glyph.isEmpty() ? QString(QChar(codePoint)) : glyph;
}

// The result icon's look: the icon font (the window's style sheet would replace a font set on
// the label) at 60 pixels, in the colour.
QString iconStyle(const QString& colour)
{
    if (!helpers::IconFont::isAvailable())
        return QStringLiteral("color: %1; font-size: 48px;").arg(colour);
    return QStringLiteral("color: %1; ").arg(colour) + helpers::IconFont::styleSheet(60);
}

// The result heading in green after a success and in red after a failure, like its icon.
void setResultColour(QLabel* heading, bool failed)
{
    QStringList classes = heading->property("styleClass").toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    classes.removeAll(QStringLiteral("velko-green-text"));
    classes.removeAll(QStringLiteral("red-text"));
    classes.prepend(failed ? QStringLiteral("red-text") : QStringLiteral("velko-green-text"));
    heading->setProperty("styleClass", classes.join(QLatin1Char(' ')));
    heading->style()->unpolish(heading);
    heading->style()->polish(heading);
}

// A labelled placeholder for a picture the program does not carry.
QPixmap placeholderPicture(const QString& caption, QSize size)
{
    QPixmap picture(size);
    picture.fill(QColor(0xF2, 0xF2, 0xF2));
    QPainter painter(&picture);
    painter.setPen(QColor(0x88, 0x88, 0x88));
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    painter.drawText(QRect(QPoint(10, 10), size - QSize(20, 20)), Qt::AlignCenter | Qt::TextWordWrap, caption);
    return picture;
}

QPixmap picture(const QString& name, const QString& caption)
{
    const QString resource = QStringLiteral(":/core/assets/images/") + name + QStringLiteral(".png");
    QPixmap loaded;
    if (loaded.load(resource))
        return loaded.scaled(180, 180, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return placeholderPicture(caption, QSize(180, 180));
}

} // namespace

QorTorqueCalibrationController::QorTorqueCalibrationController()
{
    m_countdown.setSingleShot(true);
    connect(&m_countdown, &QTimer::timeout, this, [this] { showCountdown(); });
}

QorTorqueCalibrationController::~QorTorqueCalibrationController()
{
    if (qApp)
        qApp->removeEventFilter(this);
    endSubscriptions();
    // A window destroyed without close() (the main window goes) still leaves nothing running.
    if (m_process && !m_closed) {
        stopMotorRun();
        m_process->stopProcess();
        m_process->destroy();
    }
    stopFocusTask();
    // From here on the stopped process's reports reach the window no more: it is still held,
    // so its observation can be taken off it.
    stopObserving();
    // The last hold on a stopped process joins its worker: that happens on the shared pool.
    if (m_process)
        QThreadPool::globalInstance()->start([process = std::move(m_process)]() mutable { process.reset(); });
}

void QorTorqueCalibrationController::registerView(ViewLoader& loader)
{
    if (!loader.hasView(VIEW))
        loader.registerView(VIEW, &QorTorqueCalibrationController::buildView);
}

QWidget* QorTorqueCalibrationController::buildView()
{
    return ViewLoader::formView<Ui::QorTorqueCalibrationView>();
}

void QorTorqueCalibrationController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    const auto bind = [root](auto& pointer, const char* name) {
        using T = std::remove_pointer_t<decltype(pointer.data())>;
        pointer = root->findChild<T*>(QString::fromLatin1(name));
    };
    bind(m_parentPane, "parentPane");
    bind(m_startProcessBox, "startProcessBox");
    bind(m_waitOperationalBox, "waitOperationalBox");
    bind(m_handPedalBox, "handPedalBox");
    bind(m_handsOffBox, "handsOffBox");
    bind(m_inProgressBox, "inProgressBox");
    bind(m_reportBox, "reportBox");
    bind(m_errorsBox, "errorsBox");
    bind(m_cadenceLabel, "cadenceLabel");
    bind(m_repeatReasonLabel, "repeatReasonLabel");
    bind(m_handsOffCountdownLbl, "handsOffCountdownLbl");
    bind(m_errorReasonLbl, "errorReasonLbl");
    bind(m_resultTest, "resultTest");
    bind(m_resultIcon, "resultIcon");
    bind(m_errorCodeLbl, "errorCodeLbl");
    bind(m_errorTitleLbl, "errorTitleLbl");
    bind(m_errorBodyLbl, "errorBodyLbl");
    bind(m_waitOperationalProgressIndicator, "waitOperationalProgressIndicator");
    bind(m_progressIndicator, "progressIndicator");
    bind(m_retryBtn, "retryBtn");
    if (!m_parentPane || !m_startProcessBox || !m_waitOperationalBox || !m_handPedalBox || !m_handsOffBox
        || !m_inProgressBox || !m_reportBox || !m_errorsBox || !m_cadenceLabel || !m_repeatReasonLabel
        || !m_handsOffCountdownLbl || !m_errorReasonLbl || !m_resultTest || !m_resultIcon || !m_errorCodeLbl
        || !m_errorTitleLbl || !m_errorBodyLbl || !m_waitOperationalProgressIndicator || !m_progressIndicator
        || !m_retryBtn)
        throw std::runtime_error("QorTorqueCalibrationView lacks its controls");

    const auto onClick = [root, this](const char* name, void (QorTorqueCalibrationController::*handler)()) {
        if (auto* button = root->findChild<QPushButton*>(QString::fromLatin1(name)))
            connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    onClick("startCancelBtn", &QorTorqueCalibrationController::startCancel);
    onClick("startAgreeBtn", &QorTorqueCalibrationController::startAgree);
    onClick("waitOperationalCancelBtn", &QorTorqueCalibrationController::inProgressCancel);
    onClick("manualPedalingCancelBtn", &QorTorqueCalibrationController::manualPedalingCancel);
    onClick("handsOffCancelBtn", &QorTorqueCalibrationController::handsOffCancel);
    onClick("handsOffConfirmBtn", &QorTorqueCalibrationController::handsOffConfirm);
    onClick("inProgressCancelBtn", &QorTorqueCalibrationController::inProgressCancel);
    onClick("retryBtn", &QorTorqueCalibrationController::retry);
    onClick("closeBtn", &QorTorqueCalibrationController::close);

    if (auto* hands = root->findChild<QLabel*>(QStringLiteral("handsOnPicture")))
        hands->setPixmap(picture(QStringLiteral("hands_on"), QStringLiteral("hands on")));
    if (auto* hands = root->findChild<QLabel*>(QStringLiteral("handsOffPicture")))
        hands->setPixmap(picture(QStringLiteral("hands_off"), QStringLiteral("hands off")));
    if (helpers::IconFont::isAvailable())
        m_resultIcon->setFont(helpers::IconFont::font(60));
    m_resultIcon->setFixedSize(66, 66);
    m_repeatReasonLabel->hide();
    m_errorReasonLbl->hide();
    // The step screens, back to front as they were laid down.
    for (QWidget* box : {m_startProcessBox.data(), m_waitOperationalBox.data(), m_handPedalBox.data(),
                         m_handsOffBox.data(), m_inProgressBox.data(), m_reportBox.data()})
        box->raise();
}

void QorTorqueCalibrationController::onLoad()
{
    // The texts with a bold run inside.
    const auto text = [this](const char* key, const char* fallback) {
        return helpers::Utilities::getLocalizedString(getBundle(), QString::fromLatin1(key), QString::fromUtf8(fallback))
            .toHtmlEscaped();
    };
    if (auto* warning = viewRoot()->findChild<QLabel*>(QStringLiteral("warningText")))
        warning->setText(text("qor_calibration.start_process.dialog.warning_body1",
                              "The crank and thus also the rear wheel will be driven by the motor during the "
                              "calibration process and")
                         + QStringLiteral(" <b>")
                         + text("qor_calibration.start_process.dialog.warning_body2", "must be able to move freely.")
                         + QStringLiteral("</b> ")
                         + text("qor_calibration.start_process.dialog.warning_body3",
                                "The motor does not start directly, you initiate the process by manually turning the "
                                "crank. Never reach into the crank driven by the motor or into the spinning rear wheel!"));
    if (auto* company = viewRoot()->findChild<QLabel*>(QStringLiteral("warningCompanyText")))
        company->setText(text("qor_calibration.start_process.dialog.warning_company_name", "Kovanta Mobility GmbH")
                         + QStringLiteral(" ")
                         + text("qor_calibration.start_process.dialog.warning_body4",
                                "is therefore not liable for damages resulting from improper use - especially the "
                                "above instructions. By using the application, I confirm that I have taken note of "
                                "the warning above and that the application requirements will always be observed."));
    if (auto* attention = viewRoot()->findChild<QLabel*>(QStringLiteral("manualPedalingAttention")))
        attention->setText(
            text("qor_calibration.manual_pedaling_attention1", "Caution: ")
            + text("qor_calibration.manual_pedaling_attention2", "While you turn the crank, ") + QStringLiteral("<b>")
            + text("qor_calibration.manual_pedaling_attention3", "the motor starts!") + QStringLiteral("</b>"));

    m_process = m_processFactory ? m_processFactory() : Process::init();
    if (m_process)
        observe(*m_process, [this] { onProcessChanged(); });
}

void QorTorqueCalibrationController::onLayOut()
{
    if (m_laidOut)
        return;
    m_laidOut = true;
    // Key strokes and the window's own close request come through here, before any control.
    qApp->installEventFilter(this);
    selectProminentContainer(m_startProcessBox);
}

bool QorTorqueCalibrationController::onUnLoad()
{
    if (m_process)
        m_process->destroy();
    return true;
}

// ---- handlers -----------------------------------------------------------------------------------

void QorTorqueCalibrationController::startAgree()
{
    if (!m_process || m_process->isRunning() || m_closed)
        return;
    selectProminentContainer(m_waitOperationalBox);
    m_process->start();
}

void QorTorqueCalibrationController::handsOffConfirm()
{
    Process::answerHandsOff(true);
}
void QorTorqueCalibrationController::handsOffCancel()
{
    Process::answerHandsOff(false);
}
void QorTorqueCalibrationController::retry()
{
    selectProminentContainer(m_startProcessBox);
}

void QorTorqueCalibrationController::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (qApp)
        qApp->removeEventFilter(this);
    stopCountdown();
    stopMotorRun();
    if (m_process)
        m_process->stopProcess();
    endSubscriptions();
    unLoad();
    stopFocusTask();
    if (QWidget* window = viewRoot() ? viewRoot()->window() : nullptr) {
        window->hide();
        // The opener's window goes with its controller.
        if (window->testAttribute(Qt::WA_DeleteOnClose))
            window->deleteLater();
    }
}

// The motor's commanded run ends at once: the stop flag only wakes the run's worker, which
// sends the stop frames itself; nothing is written or awaited on the UI thread.
void QorTorqueCalibrationController::stopMotorRun()
{
    if (m_motor)
        m_motor->stopCommand();
}

// ---- screens ------------------------------------------------------------------------------------

void QorTorqueCalibrationController::selectProminentContainer(QWidget* container)
{
    if (!container || !m_parentPane)
        return;
    // Back to front, as the pane stacks them.
    std::vector<QWidget*> order;
    for (QObject* child : m_parentPane->children())
        if (auto* w = qobject_cast<QWidget*>(child);
            w && w->property("styleClass").toString().contains(QLatin1String("step-container")))
            order.push_back(w);
    std::erase(order, container);
    order.insert(order.begin(), container);
    container->lower();
    container->setVisible(true);
    container->setEnabled(false);
    // Everything between the new one and the one in front before goes away.
    for (std::size_t i = 1; i + 1 < order.size(); ++i) {
        order[i]->setEnabled(false);
        order[i]->setVisible(false);
    }
    container->setEnabled(true);
    container->raise();
    // The spinners turn only on an enabled screen.
    for (QProgressBar* indicator : {m_waitOperationalProgressIndicator.data(), m_progressIndicator.data()}) {
        if (!indicator)
            continue;
        if (indicator->isEnabled())
            indicator->setRange(0, 0);
        else {
            indicator->setRange(0, 1);
            indicator->setValue(0);
        }
    }
}

QWidget* QorTorqueCalibrationController::frontContainer() const
{
    if (!m_parentPane)
        return nullptr;
    // children() follows the stacking order: the last step container is in front.
    QWidget* front = nullptr;
    for (QObject* child : m_parentPane->children())
        if (auto* w = qobject_cast<QWidget*>(child);
            w && w->property("styleClass").toString().contains(QLatin1String("step-container")))
            front = w;
    return front;
}

void QorTorqueCalibrationController::onProcessChanged()
{
    const auto process = m_process;
    if (!process)
        return;
    const State state = process->getState();
    if (m_currentState.exchange(state) == state)
        return;
    QMetaObject::invokeMethod(
        this, [this] { applyState(); }, Qt::QueuedConnection);
}

void QorTorqueCalibrationController::applyState()
{
    if (m_closed)
        return;
    const State state = m_currentState.load();
    if (state == State::WAITING_HANDS_OFF)
        showCountdown();
    else
        stopCountdown();
    switch (state) {
    case State::CHECKING_PRE_REQUISITES:
        endSubscriptions();
        selectProminentContainer(m_waitOperationalBox);
        break;
    case State::WAITING_MANUAL_PEDALING:
        subscribeCadence();
        showRepeatReason();
        selectProminentContainer(m_handPedalBox);
        break;
    case State::WAITING_HANDS_OFF:
        endSubscriptions();
        selectProminentContainer(m_handsOffBox);
        break;
    case State::RUNNING:
        endSubscriptions();
        selectProminentContainer(m_inProgressBox);
        break;
    case State::FINISHED:
        endSubscriptions();
        handleReport();
        break;
    case State::IDLE:
        endSubscriptions();
        selectProminentContainer(m_startProcessBox);
        break;
    }
}

void QorTorqueCalibrationController::subscribeCadence()
{
    if (!m_torqueSensor)
        return;
    m_torqueSensor->registerSubscriber<TorqueCadence>(
        this, quorra::torquesensor::TSProperty::TORQUE_CADENCE(),
        [this](const TorqueCadence& record) { showCadence(record.getCadence()); }, this);
}

void QorTorqueCalibrationController::endSubscriptions()
{
    if (m_torqueSensor)
        m_torqueSensor->removeAllSubscribers(this);
}

void QorTorqueCalibrationController::showCadence(double cadence)
{
    if (!m_cadenceLabel)
        return;
    const bool enough = cadence > 20.0;
    addStyleClass(m_cadenceLabel, enough ? QStringLiteral("ok") : QStringLiteral("red-text"));
    removeStyleClass(m_cadenceLabel, enough ? QStringLiteral("red-text") : QStringLiteral("ok"));
    m_cadenceLabel->setText(QString::number(static_cast<long long>(std::trunc(cadence))));
}

void QorTorqueCalibrationController::showRepeatReason()
{
    using Reason = Process::RepeatReason;
    const Reason reason = m_process ? m_process->getRepeatReason() : Reason::NONE;
    const auto text = [this](const char* key, const char* fallback) {
        return helpers::Utilities::getLocalizedString(getBundle(), QString::fromLatin1(key), QString::fromUtf8(fallback));
    };
    QString shown;
    switch (reason) {
    case Reason::NONE:
        break;
    case Reason::CADENCE_NOT_STEADY:
        shown = text("qor_calibration.repeat.cadence_not_steady",
                     "Your cadence was not steady enough. Please turn the crank again, steadily and at 20 revolutions "
                     "per minute or more.");
        break;
    case Reason::MOTOR_NOT_MOVING:
        shown = text("qor_calibration.repeat.motor_not_moving",
                     "The motor did not start. Please turn the crank by hand again.");
        break;
    case Reason::CRANK_NOT_FOLLOWING:
        shown = text("qor_calibration.repeat.crank_not_following",
                     "The crank did not follow the motor as expected. Make sure that the crank and the rear wheel can "
                     "turn freely, then turn the crank by hand again.");
        break;
    }
    m_repeatReasonLabel->setText(shown);
    m_repeatReasonLabel->setVisible(!shown.isEmpty());
}

void QorTorqueCalibrationController::showCountdown()
{
    if (!m_process || !m_handsOffCountdownLbl)
        return;
    using namespace std::chrono;
    const auto left = duration_cast<milliseconds>(m_process->getHandsOffDeadline() - Process::Clock::now());
    // Whole seconds, rounded up: the last second reads 1 until the wait runs out.
    const long long seconds = left.count() > 0 ? (left.count() + 999) / 1000 : 0;
    m_handsOffCountdownLbl->setText(
        helpers::Utilities::getLocalizedString(getBundle(), QStringLiteral("qor_calibration.hands_off.countdown"),
                                               QStringLiteral("Seconds left to press CONTINUE: %1"))
            .arg(seconds));
    // The next change falls when the next whole second is used up.
    if (seconds > 0)
        m_countdown.start(static_cast<int>(left.count() - (seconds - 1) * 1000));
}

void QorTorqueCalibrationController::stopCountdown()
{
    m_countdown.stop();
}

void QorTorqueCalibrationController::handleReport()
{
    m_retryBtn->hide();
    m_errorsBox->hide();
    m_errorReasonLbl->hide();
    m_errorReasonLbl->clear();
    const std::vector<process::ProcessError> errors = m_process ? m_process->getAllErrors()
                                                                : std::vector<process::ProcessError>{};
    const bool iconFont = helpers::IconFont::isAvailable();
    if (errors.empty()) {
        m_resultIcon->setText(iconFont ? iconGlyph(QStringLiteral("CHECK_CIRCLE_OUTLINE"), 0xe92d)
                                       : QStringLiteral("\u2714"));
        m_resultIcon->setStyleSheet(iconStyle(QStringLiteral("#76b72a")));
        setResultColour(m_resultTest, false);
        m_resultTest->setText(helpers::Utilities::getLocalizedString(
            getBundle(), QStringLiteral("qor_adv_diag.test_succeed_msg"), QStringLiteral("Finished successfully")));
        m_errorCodeLbl->clear();
        m_errorTitleLbl->clear();
        m_errorBodyLbl->clear();
    } else {
        const process::ProcessError& error = errors.front();
        m_errorsBox->show();
        m_retryBtn->show();
        m_resultIcon->setText(iconFont ? iconGlyph(QStringLiteral("CANCEL_O"), 0xe5c9) : QStringLiteral("\u2716"));
        m_resultIcon->setStyleSheet(iconStyle(QStringLiteral("#d32f2f")));
        setResultColour(m_resultTest, true);
        m_resultTest->setText(helpers::Utilities::getLocalizedString(
            getBundle(), QStringLiteral("qor_diag.test_errors_msg"), QStringLiteral("Finished with errors")));
        m_errorCodeLbl->setText(QStringLiteral("Code: ") + error.getGlobalCode());
        const QString category = QString::number(error.getCategory());
        m_errorTitleLbl->setText(helpers::Utilities::getLocalizedString(
            getBundle(), QStringLiteral("qor_calibration_err_title_cat_") + category, error.getMessage()));
        m_errorBodyLbl->setText(helpers::Utilities::getLocalizedString(
            getBundle(), QStringLiteral("qor_calibration_err_body_cat_") + category, error.getMessage()));
        // What the error alone does not tell, on a line of its own under its texts.
        if (m_process && m_process->getEndReason() == Process::EndReason::CONTINUE_NOT_PRESSED) {
            m_errorReasonLbl->setText(helpers::Utilities::getLocalizedString(
                getBundle(), QStringLiteral("qor_calibration.result.continue_not_pressed"),
                QStringLiteral("CONTINUE was not pressed in time on the MOTOR ACTIVE screen, so the calibration was "
                               "ended.")));
            m_errorReasonLbl->show();
        }
    }
    selectProminentContainer(m_reportBox);
}

// ---- keys and the close request -----------------------------------------------------------------

bool QorTorqueCalibrationController::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    if (!key && type != QEvent::Close)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* window = m_parentPane ? m_parentPane->window() : nullptr;
    if (!widget || !window || m_closed)
        return false;
    if (type == QEvent::Close) {
        if (widget != window)
            return false;
        // The title bar's close goes through close(): motor and process stop first.
        event->ignore();
        close();
        return true;
    }
    if (widget->window() != window)
        return false;
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
        keyEvent->accept(); // no shortcut of the window acts either
        return true;
    }
    // One action per stroke: on the press, never on an auto-repeat or on the release.
    if (type == QEvent::KeyPress && !keyEvent->isAutoRepeat())
        handleKey(keyEvent->key());
    return true;
}

void QorTorqueCalibrationController::handleKey(int key)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool escape = key == Qt::Key_Escape;
    if (!enter && !escape)
        return;
    QWidget* front = frontContainer();
    if (front == m_startProcessBox) {
        if (enter)
            startAgree();
        else
            close();
    } else if (front == m_reportBox) {
        if (enter)
            close();
        else
            retry();
    } else if (front == m_handsOffBox) {
        if (enter)
            handsOffConfirm();
        else
            handsOffCancel();
    } else if (front == m_waitOperationalBox || front == m_inProgressBox) {
        if (escape)
            close();
    }
}

} // namespace gantrel::core::controllers
