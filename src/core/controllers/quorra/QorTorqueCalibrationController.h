#pragma once
// The Quorra torque-sensor calibration window: one step screen at a time (consent with the
// safety warning, waiting, manual pedalling with the live cadence, the hands-off question, the
// calibration in progress, the report), following the state of the calibration process it
// makes when its view loads. Closing (any cancel, ESC, the title bar) stops the motor's
// commanded run and the process at once and hides the window.
//
// Opening: register the view once (registerView on the loader in use), load VIEW with a new
// controller (no-argument constructor) and the core bundle, put the root into a modal window,
// show it and call onLayOut. onLayOut routes the window's own close requests to close(); the
// window is deleted after close() when it has Qt::WA_DeleteOnClose.
//
// Threads: the process's change notices arrive on its worker, where only the state is compared
// and stored before the screen update is posted to the UI thread; cadence records are posted
// from the bus threads. Everything else runs on the UI thread; nothing there waits for the bike.
#include "core/ViewLoader.h"
#include "core/controllers/ProcessBaseController.h"
#include "core/controllers/quorra/QuorraDeviceRefs.h"
#include "core/process/quorra/qorcalibration/QorTSCalibration.h"

#include <QPointer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace gantrel::core::controllers {

class QorTorqueCalibrationController : public ProcessBaseController, public QuorraDeviceRefs
{
    Q_OBJECT
public:
    using Process = process::qorcalibration::QorTSCalibration;
    using State = Process::State;
    // Makes the window's process; Process::init() unless a test hands in its own.
    using ProcessFactory = std::function<std::shared_ptr<Process>()>;

    static inline const QString VIEW = ViewLoader::VIEW_PREFIX + QStringLiteral("QorTorqueCalibrationView");

    QorTorqueCalibrationController();
    ~QorTorqueCalibrationController() override;

    // Registers the view's builder with the loader (once; later calls change nothing).
    static void registerView(ViewLoader& loader);
    static QWidget* buildView();

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return QString(); }
    QString getViewResourcePath() const override { return VIEW; }
    void onLoad() override;
    void onLayOut() override;
    bool onUnLoad() override;

    // Handlers of the view's buttons.
    void startAgree();
    void startCancel() { close(); }
    void inProgressCancel() { close(); }
    void manualPedalingCancel() { close(); }
    void handsOffConfirm();
    void handsOffCancel();
    void retry();
    void close() override;

    // Brings one of the step containers to the front (the one in front before stays behind it).
    void selectProminentContainer(QWidget* container);
    // Fills the report screen from the process's errors and brings it to the front.
    void handleReport();

    QWidget* frontContainer() const;
    std::shared_ptr<Process> process() const { return m_process; }
    bool isClosed() const { return m_closed; }

    // Tests: the process factory (set before the view loads).
    void setProcessFactory(ProcessFactory factory) { m_processFactory = std::move(factory); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // On the notifying thread: takes the process's state over and posts the screen update.
    void onProcessChanged();
    // On the UI thread: the screen of the state last taken over.
    void applyState();
    void showCadence(double cadence);
    // The pedalling screen says why the process repeats the attempt (hidden in a first attempt).
    void showRepeatReason();
    // The hands-off screen counts the seconds left to press CONTINUE down to its wait's end.
    void showCountdown();
    void stopCountdown();
    void subscribeCadence();
    void endSubscriptions();
    void handleKey(int key);
    void stopMotorRun();

    ProcessFactory m_processFactory;
    std::shared_ptr<Process> m_process;
    std::atomic<State> m_currentState{State::IDLE};
    bool m_closed = false;
    bool m_laidOut = false;

    QPointer<QWidget> m_parentPane;
    QPointer<QWidget> m_startProcessBox, m_waitOperationalBox, m_handPedalBox, m_handsOffBox, m_inProgressBox,
        m_reportBox;
    QPointer<QWidget> m_errorsBox;
    QPointer<QLabel> m_handsOffCountdownLbl, m_errorReasonLbl;
    QTimer m_countdown;
    QPointer<QLabel> m_cadenceLabel, m_repeatReasonLabel, m_resultTest, m_resultIcon, m_errorCodeLbl, m_errorTitleLbl,
        m_errorBodyLbl;
    QPointer<QProgressBar> m_waitOperationalProgressIndicator, m_progressIndicator;
    QPointer<QPushButton> m_retryBtn;
};

} // namespace gantrel::core::controllers
