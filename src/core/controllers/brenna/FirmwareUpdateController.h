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
#include "core/ViewLoader.h"
#include "core/controllers/brenna/BrennaDeviceRefs.h"
#include "core/controllers/brenna/TorvelUpdateWindow.h"
#include "core/helpers/Action.h"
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

// Besides the unit, the window counts a connected Quorra bike as a connection (START then
// serves an online update): it asks the main controller which families are connected, so it
// reads no other family's devices.
class FirmwareUpdateController : public TorvelUpdateWindow, public BrennaDeviceRefs
{
    Q_OBJECT
public:
    using State = process::FWUpdate::FWUpdater::State;
    using ActionPtr = std::shared_ptr<helpers::Action>;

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
    // Prepares the view and subscribes to the updater, the unit and the connected families.
    void onLayOut() override;
    void onLoad() override {}
    bool onUnLoad() override { return false; }

    // View handlers.
    void start();
    void stop();
    void restart();
    void close();

    void prepareView();
    void resetView();
    void updateButtons() override;
    // The state display, UI thread only.
    void handleUpdateState(State state);

    ProgressBarListener& downloadListener() const { return *m_downloadListener; }
    ProgressBarListener& flashListener() const { return *m_flashListener; }
    // The listener as the updater holds it (it may outlive the window).
    std::shared_ptr<ProgressBarListener> flashNotifier() const { return m_flashListener; }

protected:
    void stopAndClose() override;

private:
    void fileRead(ChosenFileRead::Result read, bool bootloader);
    void refreshSpinners();
    void clickManualBox();
    void clickOnlineBox();
    void setBoxStyle(QWidget* box, const QString& styleClass);
    void setStartEnabled(bool enabled);
    bool unitConnected() const;

    std::shared_ptr<process::FWUpdate::FWUpdater> m_updater;
    std::shared_ptr<ProgressBarListener> m_downloadListener;
    std::shared_ptr<ProgressBarListener> m_flashListener;
    QList<ActionPtr> m_permanentPostActions;
    ActionPtr m_onSucessAction;
    bool m_prepared = false;

    QPointer<QWidget> m_startContainer, m_downloadFlashContainer, m_waitContainer, m_waitBLContainer, m_failContainer,
        m_successContainer;
    QPointer<QWidget> m_onlineBox, m_manualBox, m_downloadBox;
    QPointer<QRadioButton> m_onlineChbx, m_manualChbx;
    QPointer<QCheckBox> m_bootloaderChBox;
    QPointer<QLabel> m_errorContents, m_successHints, m_successIcon, m_failIcon;
    QPointer<QPushButton> m_startBtn, m_stopBtn, m_closeFailBtn, m_restartFailBtn, m_closeSuccessBtn;
    QPointer<QProgressBar> m_download, m_flashing, m_progressIndicator, m_waitBLprogressIndicator;
};

} // namespace gantrel::core::controllers
