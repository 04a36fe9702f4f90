#pragma once
// The Brenna torque-sensor calibration window: eleven screens stacked in one pane, the one in
// front showing what the unit's calibration needs from the technician now (the safety warning
// and consent, waiting, the preconditions to fix, the crank to turn with its live cadence, the
// hands-off confirmation, the calibration in progress, the result), following the state of the
// calibration process it makes when its view loads. Which screen a process state brings to the
// front is a table (screenFor).
//
// Opening: BreMainDuties::openCalibrationProcess (register the view, load VIEW with a new
// controller, a modal window, onLayOut); the window's close request goes to close(). Every
// CANCEL and CLOSE and the title bar's close go through close(): the process is destroyed (its
// run stopped, the unit's calibration cancelled, the live data stopped) and released off the UI
// thread, and the window is hidden.
//
// Threads: the process's, the live data's and the status's change notices arrive on the
// process's worker, the USB link's and the device threads; there only values are read (and, for
// a disconnect, the process stopped) before the screen change is posted to the UI thread.
// Everything else runs on the UI thread; nothing there waits for the unit.
#include "core/ViewLoader.h"
#include "core/controllers/ProcessBaseController.h"
#include "core/controllers/brenna/BrennaDeviceRefs.h"
#include "core/process/brenna/brecalibration/TSCalibration.h"

#include <QPointer>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace gantrel::core::controllers {

class TorqueCalibrationController : public ProcessBaseController, public BrennaDeviceRefs
{
    Q_OBJECT
public:
    using Process = process::brecalibration::TSCalibration;
    using State = Process::State;
    // Makes the window's process; Process::init() unless a test hands in its own.
    using ProcessFactory = std::function<std::shared_ptr<Process>()>;

    // What a process state does to the screens.
    enum class Screen {
        Unchanged,
        WaitOperational,
        ActionsRequired,
        WaitingPedaling,
        ConfirmHandsOff,
        InProgress,
        Result
    };
    static Screen screenFor(State state);

    // The firmware from which the unit calibrates itself (strictly newer than this).
    static constexpr double kFirstOldFirmware = 2.22;

    static inline const QString VIEW = ViewLoader::VIEW_PREFIX + QStringLiteral("TorqueCalibrationView");

    TorqueCalibrationController();
    ~TorqueCalibrationController() override;

    // Registers the view's builder with the loader (replacing a placeholder).
    static void registerView(ViewLoader& loader);
    static QWidget* buildView();

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return QString(""); }
    QString getViewResourcePath() const override { return VIEW; }
    void onLoad() override;
    void onLayOut() override;
    bool onUnLoad() override;
    void close() override;

    // Button handlers.
    void agree();
    void restart();
    void confirmHandsOff();
    void updateSoftware();

    // Screen logic (UI thread).
    void startCalibration();
    void handleState(State state);
    void showActionsRequired();
    void showWaitingPedaling();
    void showResult();
    void showFailWithError(const process::ProcessError& error);

    void bringToFront(QWidget* container);
    QWidget* frontContainer() const;
    std::shared_ptr<Process> process() const { return m_process; }
    bool isClosed() const { return m_closed; }
    bool hasUserConsent() const { return m_userConsent; }

    // Tests: the process factory (set before the view loads) and the opener of the firmware
    // updater (BreWindows::onlineFWUpdater by default).
    void setProcessFactory(ProcessFactory factory) { m_processFactory = std::move(factory); }
    void setUpdaterOpener(std::function<void()> opener) { m_updaterOpener = std::move(opener); }

private:
    // On the notifying threads.
    void onStatusChanged();
    void onProcessChanged();
    void onLiveDataChanged();
    void post(std::function<void()> change);
    bool isConnected() const;
    bool isRecent() const;
    QString text(const char* key, const char* fallback) const;
    // The process goes: destroyed now, its last reference dropped on the shared pool.
    void releaseProcess();

    ProcessFactory m_processFactory;
    std::function<void()> m_updaterOpener;
    std::shared_ptr<Process> m_process;
    // The process as the change notices read it: set in onLoad, valid until the subscriptions end.
    std::atomic<Process*> m_observedProcess{nullptr};
    bool m_userConsent = false;
    bool m_closed = false;
    bool m_laidOut = false;

    QPointer<QWidget> m_stack;
    QPointer<QWidget> m_startContainer, m_inProgressContainer, m_finishedSuccessContainer, m_finishedFailContainer,
        m_confirmHandsOffContainer, m_waitOperationalContainer, m_notConnectedContainer, m_firmwareOldContainer,
        m_timeoutFailContainer, m_actionRequiredContainer, m_warningContainer;
    QPointer<QLabel> m_speedLabel, m_errorsToCorrect, m_errorContents;
    QPointer<QProgressBar> m_progressIndicator, m_waitOperationalProgressIndicator;
};

} // namespace gantrel::core::controllers
