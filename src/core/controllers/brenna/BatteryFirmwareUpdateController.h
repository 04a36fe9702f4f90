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
#include "core/ViewLoader.h"
#include "core/controllers/brenna/BrennaDeviceRefs.h"
#include "core/controllers/brenna/TorvelUpdateWindow.h"
#include "core/helpers/Action.h"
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

class BatteryFirmwareUpdateController : public TorvelUpdateWindow, public BrennaDeviceRefs
{
    Q_OBJECT
public:
    using State = process::BatteryFWUpdate::BatteryFWUpdater::State;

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
    void cancel();
    void userActionConnectContinue();
    void userActionNoDisconnectContinue();
    void close();
    void restart();

    void prepareView();
    void resetView();
    void updateButtons() override;
    // The state display, UI thread only.
    void handleUpdateState(State state);

    ProgressBarListener& flashListener() const { return *m_flashListener; }
    // The listener as the updater holds it (it may outlive the window).
    std::shared_ptr<ProgressBarListener> flashNotifier() const { return m_flashListener; }

protected:
    // The battery's flashing itself is never interrupted from here.
    bool mayAskBeforeClosing() const override;
    void stopAndClose() override { close(); }

private:
    void fileRead(ChosenFileRead::Result read);
    void refreshSpinner();
    static QString stateText(State state);

    std::shared_ptr<process::BatteryFWUpdate::BatteryFWUpdater> m_updater;
    std::shared_ptr<ProgressBarListener> m_flashListener;
    QList<std::shared_ptr<helpers::Action>> m_postUpdateActions;
    bool m_prepared = false;

    QPointer<QWidget> m_startContainer, m_bootloaderDetectContainer, m_connectContainer, m_noDisconnectContainer,
        m_flashContainer, m_waitContainer, m_failContainer, m_successContainer;
    QPointer<QWidget> m_fileRow, m_battery250XSpecificContainer;
    QPointer<QLabel> m_waitingLbl, m_errorContents, m_successIcon, m_failIcon, m_chargerPicture;
    QPointer<QPushButton> m_startBtn, m_closeFailBtn, m_restartFailBtn, m_closeSuccessBtn, m_connectCancelBtn,
        m_connectContinueBtn, m_bootloaderDetectCancelBtn, m_noDisconnectCancelBtn, m_noDisconnectContinueBtn;
    QPointer<QProgressBar> m_flashing, m_progressIndicator;
};

} // namespace gantrel::core::controllers
