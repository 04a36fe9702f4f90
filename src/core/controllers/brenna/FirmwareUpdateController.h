#pragma once
// The Torvel unit's firmware update window: the face of the process-wide unit updater. It
// starts an online or a manual (file, optionally bootloader-mode) update, shows one of six
// stacked panes by the updater's state, two bars, and on success an optional follow-up button
// given by the opener. While an update runs the window's close request asks first.
//
// Threads: handlers run on the UI thread. The updater's "changed" and the unit's and Quorra
// system's status changes arrive on their own threads; the state is read there and the display
// posted to the UI thread. The two progress listeners are called on the download and transfer
// threads and post their bars. Posts are dropped once the window is gone. The start itself runs
// on the shared pool (the online start waits for the unit's answer), and so does the read of a
// manual update's file, whose bytes come back to the UI thread before anything is sent.
#include "core/controllers/BinaryFileChoice.h"
#include "core/controllers/ChosenFileRead.h"
#include "core/ViewLoader.h"
#include "core/controllers/BaseController.h"
#include "core/helpers/Action.h"
#include "core/helpers/CustomFileChooser.h"
#include "core/process/brenna/FWUpdate/FWUpdater.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace gantrel::core::controllers {

class ProgressBarListener;
class WindowPoster;

class FirmwareUpdateController : public BaseController
{
    Q_OBJECT
public:
    using State = process::FWUpdate::FWUpdater::State;
    using ActionPtr = std::shared_ptr<helpers::Action>;
    // Shows the open dialog; none when the technician cancels. Throws when the dialog fails.
    using FileDialog = BinaryFileChoice::FileDialog;
    // Runs a task off the UI thread.
    using RunAsync = std::function<void(std::function<void()>)>;

    static inline const QString VIEW = ViewLoader::VIEW_PREFIX + QStringLiteral("FirmwareUpdateView");

    // The program's updater unless a test hands in its own.
    explicit FirmwareUpdateController(QList<ActionPtr> postUpdateActions,
                                      std::shared_ptr<process::FWUpdate::FWUpdater> updater = {});
    ~FirmwareUpdateController() override;

    static QWidget* buildView();

    void setPostUpdateActions(QList<ActionPtr> actions) { m_permanentPostActions = std::move(actions); }
    const QList<ActionPtr>& postUpdateActions() const { return m_permanentPostActions; }
    // The follow-up offered on the success pane, or none.
    void setOnSucessAction(ActionPtr action) { m_onSucessAction = std::move(action); }

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return QString(); }
    QString getViewResourcePath() const override { return VIEW; }
    // Prepares the view and subscribes to the updater, the unit and the Quorra system.
    void onLayOut() override;
    void onLoad() override {}
    bool onUnLoad() override { return false; }

    // View handlers.
    void start();
    void stop();
    void restart();
    void close();
    void chooseFile();

    void prepareView();
    void resetView();
    void updateButtons();
    // The state display, UI thread only.
    void handleUpdateState(State state);

    // The chosen firmware file (an absolute path), or none.
    void setChosenFile(std::optional<QString> file);
    const std::optional<QString>& chosenFile() const { return m_fwLocalFile; }
    // A manual START's file is being read (off the UI thread); START is disabled meanwhile.
    bool readingFile() const { return m_readingFile; }
    // Whether a close request of the window is turned into the in-progress question.
    bool closeRedirected() const { return m_redirectClose; }
    QWidget* frontPane() const;
    ProgressBarListener& downloadListener() const { return *m_downloadListener; }
    ProgressBarListener& flashListener() const { return *m_flashListener; }
    // The listener as the updater holds it (it may outlive the window).
    std::shared_ptr<ProgressBarListener> flashNotifier() const { return m_flashListener; }

    // Replace the file dialog and the off-UI-thread runner (tests).
    void setFileDialog(FileDialog dialog) { m_fileDialog = std::move(dialog); }
    void setRunAsync(RunAsync run) { m_runAsync = std::move(run); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPane(QWidget* pane);
    // Installs the filter on the window that turns its close request into the question while
    // an update runs and drops the subscriptions once it closes.
    void watchWindowClose();
    void fileRead(ChosenFileRead::Result read, bool bootloader);
    void setReadingFile(bool reading);
    void refreshSpinners();
    void clickManualBox();
    void clickOnlineBox();
    void setBoxStyle(QWidget* box, const QString& styleClass);
    void setStartEnabled(bool enabled);
    void setBar(QProgressBar* bar, double fraction);
    void askBeforeClosing();
    void closeWindow();
    bool unitConnected() const;
    QWidget* frameOf(QWidget* button) const;

    std::shared_ptr<process::FWUpdate::FWUpdater> m_updater;
    std::shared_ptr<WindowPoster> m_poster;
    std::shared_ptr<ProgressBarListener> m_downloadListener;
    std::shared_ptr<ProgressBarListener> m_flashListener;
    QList<ActionPtr> m_permanentPostActions;
    ActionPtr m_onSucessAction;
    std::optional<QString> m_fwLocalFile;
    FileDialog m_fileDialog;
    RunAsync m_runAsync;
    bool m_prepared = false;
    bool m_redirectClose = false;
    bool m_closeFilterInstalled = false;
    bool m_readingFile = false;

    QPointer<QStackedWidget> m_stack;
    QPointer<QWidget> m_startContainer, m_downloadFlashContainer, m_waitContainer, m_waitBLContainer, m_failContainer,
        m_successContainer;
    QPointer<QWidget> m_onlineBox, m_manualBox, m_downloadBox, m_successButtonsBox;
    QPointer<QRadioButton> m_onlineChbx, m_manualChbx;
    QPointer<QCheckBox> m_bootloaderChBox;
    QPointer<QLabel> m_filePathLbl, m_errorContents, m_successHints, m_successIcon, m_failIcon;
    QPointer<QPushButton> m_startBtn, m_stopBtn, m_closeFailBtn, m_restartFailBtn, m_closeSuccessBtn, m_successHintBtn;
    QPointer<QProgressBar> m_download, m_flashing, m_progressIndicator, m_waitBLprogressIndicator;
    // The follow-up button's frame while it is out of its row.
    QPointer<QWidget> m_successHintFrame;
};

} // namespace gantrel::core::controllers
