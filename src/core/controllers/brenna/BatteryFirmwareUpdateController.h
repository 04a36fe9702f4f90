#pragma once
// The battery firmware update window: the face of the process-wide battery updater for a
// battery in a Torvel unit on the bench. It starts a run on a chosen archive, relays the
// technician's confirmations and cancellations, and shows one of eight stacked panes per
// updater state. While a run goes on the window's close request asks first, and during the
// battery's own flashing it is refused outright.
//
// Threads: handlers run on the UI thread. The updater's "changed" and the unit's status changes
// arrive on their own threads; the state is read there and the display posted to the UI thread.
// The progress listener is called on the transfer thread and posts the bar. START's archive is
// read on the shared pool and its bytes posted back before the run starts. Posts are dropped
// once the window is gone.
#include "core/controllers/BinaryFileChoice.h"
#include "core/controllers/ChosenFileRead.h"
#include "core/ViewLoader.h"
#include "core/controllers/BaseController.h"
#include "core/helpers/Action.h"
#include "core/helpers/CustomFileChooser.h"
#include "core/process/brenna/BatteryFWUpdate/BatteryFWUpdater.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace gantrel::core::controllers {

class ProgressBarListener;
class WindowPoster;

class BatteryFirmwareUpdateController : public BaseController
{
    Q_OBJECT
public:
    using State = process::BatteryFWUpdate::BatteryFWUpdater::State;
    using FileDialog = BinaryFileChoice::FileDialog;
    // Runs a task off the UI thread.
    using RunAsync = std::function<void(std::function<void()>)>;

    static inline const QString VIEW = ViewLoader::VIEW_PREFIX + QStringLiteral("BatteryFirmwareUpdateView");

    // The opener hands no actions; the program's updater unless a test hands in its own.
    explicit BatteryFirmwareUpdateController(QList<std::shared_ptr<helpers::Action>> postUpdateActions = {},
                                             std::shared_ptr<process::BatteryFWUpdate::BatteryFWUpdater> updater = {});
    ~BatteryFirmwareUpdateController() override;

    static QWidget* buildView();
    // The opener's actions (the program hands none; the window runs none).
    const QList<std::shared_ptr<helpers::Action>>& postUpdateActions() const { return m_postUpdateActions; }

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return QString(); }
    QString getViewResourcePath() const override { return VIEW; }
    void onLayOut() override { prepareView(); }
    // Subscribes to the unit's status and the updater (while the view loads).
    void onLoad() override;
    bool onUnLoad() override { return false; }

    // View handlers.
    void start();
    void chooseFile();
    void cancel();
    void userActionConnectContinue();
    void userActionNoDisconnectContinue();
    void close();
    void restart();

    void prepareView();
    void resetView();
    void updateButtons();
    // The state display, UI thread only.
    void handleUpdateState(State state);

    void setChosenFile(std::optional<QString> file);
    const std::optional<QString>& chosenFile() const { return m_fwLocalFile; }
    bool closeRedirected() const { return m_redirectClose; }
    // START's archive is being read (off the UI thread); START is disabled meanwhile.
    bool readingFile() const { return m_readingFile; }
    QWidget* frontPane() const;
    ProgressBarListener& flashListener() const { return *m_flashListener; }
    // The listener as the updater holds it (it may outlive the window).
    std::shared_ptr<ProgressBarListener> flashNotifier() const { return m_flashListener; }

    void setFileDialog(FileDialog dialog) { m_fileDialog = std::move(dialog); }
    // Replaces the off-UI-thread runner of the archive read (tests).
    void setRunAsync(RunAsync run) { m_runAsync = std::move(run); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPane(QWidget* pane);
    // Installs the filter on the window that turns its close request into the question while
    // an update runs and drops the subscriptions once it closes.
    void watchWindowClose();
    void fileRead(ChosenFileRead::Result read);
    void setReadingFile(bool reading);
    void refreshSpinner();
    void setBar(double fraction);
    void askBeforeClosing();
    void closeWindow();
    QWidget* frameOf(QWidget* button) const;
    static QString stateText(State state);

    std::shared_ptr<process::BatteryFWUpdate::BatteryFWUpdater> m_updater;
    std::shared_ptr<WindowPoster> m_poster;
    std::shared_ptr<ProgressBarListener> m_flashListener;
    QList<std::shared_ptr<helpers::Action>> m_postUpdateActions;
    std::optional<QString> m_fwLocalFile;
    FileDialog m_fileDialog;
    RunAsync m_runAsync;
    bool m_prepared = false;
    bool m_redirectClose = false;
    bool m_closeFilterInstalled = false;
    bool m_readingFile = false;

    QPointer<QStackedWidget> m_stack;
    QPointer<QWidget> m_startContainer, m_bootloaderDetectContainer, m_connectContainer, m_noDisconnectContainer,
        m_flashContainer, m_waitContainer, m_failContainer, m_successContainer;
    QPointer<QWidget> m_fileRow, m_battery250XSpecificContainer, m_successButtonsBox;
    QPointer<QLabel> m_filePathLbl, m_waitingLbl, m_errorContents, m_successIcon, m_failIcon, m_chargerPicture;
    QPointer<QPushButton> m_startBtn, m_closeFailBtn, m_restartFailBtn, m_closeSuccessBtn, m_successHintBtn,
        m_connectCancelBtn, m_connectContinueBtn, m_bootloaderDetectCancelBtn, m_noDisconnectCancelBtn,
        m_noDisconnectContinueBtn;
    QPointer<QProgressBar> m_flashing, m_progressIndicator;
};

} // namespace gantrel::core::controllers
