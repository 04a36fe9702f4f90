#pragma once
// The Quorra bundle update window: brings several modules of a connected Quorra bike to the
// images of one firmware bundle. The technician takes the latest published bundle (online card)
// or a bundle file (local card), chooses the modules, follows the run of the process-wide Quorra
// updater, whose caller the window becomes, and reads the overview of what was written.
//
// The view is a stack of eight full-size containers of which one is in front; while the updater
// runs for another caller the busy notice covers whatever the window shows.
//
// Threads: handlers run on the UI thread. The updater reports on its worker, transfer and
// download threads to the window's caller object, which only posts to the UI thread and drops
// its posts once the window is gone; module state notices are queued to the window; each online
// check and each read of a chosen bundle file runs on a thread of its own, joined when the
// window goes.
#include "core/ViewLoader.h"
#include "core/controllers/BaseController.h"
#include "core/controllers/quorra/QorBundleRunRules.h"
#include "core/controllers/quorra/QorBundleSelectionRules.h"
#include "core/controllers/quorra/QuorraDeviceRefs.h"
#include "core/helpers/CustomFileChooser.h"
#include "core/process/quorra/FWUpdate/QorFWUpdater.h"
#include "quorra/DeviceRole.h"
#include "utility/WorkerThread.h"

#include <QDateTime>
#include <QPointer>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace gantrel::quorra {
class FirmwareBundle;
class QorSystem;
class QuorraModule;
} // namespace gantrel::quorra
namespace gantrel::core::process::FWUpdate {
class QorFirmwareUpdateCaller;
}

namespace gantrel::core::controllers {

class QorBundleProgressListener;
class QorBundleUpdateCaller;

class QorFirmwareBundleUpdateController : public BaseController, public QuorraDeviceRefs
{
    Q_OBJECT
public:
    using State = process::FWUpdate::QorFWUpdater::State;
    using Bundle = std::shared_ptr<const quorra::FirmwareBundle>;
    using Row = QorBundleSelectionRules::Row;
    // Shows the open dialog; none when the technician cancels. Throws when the dialog fails.
    using FileDialog = std::function<std::optional<QString>(helpers::CustomFileChooser& chooser, QWidget* owner)>;

    static inline const QString VIEW = ViewLoader::VIEW_PREFIX + QStringLiteral("QorFirmwareBundleUpdateView");
    static inline const char* const PASSED_PAINT = QorBundleRunRules::PASSED_PAINT;
    static inline const char* const FAILED_PAINT = QorBundleRunRules::FAILED_PAINT;
    static inline const char* const BLACK_PAINT = QorBundleRunRules::BLACK_PAINT;
    static std::int64_t batterySOCCalibrationVersion();

    // The program's updater and Quorra system unless a test hands in its own.
    explicit QorFirmwareBundleUpdateController(std::shared_ptr<process::FWUpdate::QorFWUpdater> updater = {},
                                               std::shared_ptr<quorra::QorSystem> system = {});
    ~QorFirmwareBundleUpdateController() override;

    // The view's builder, for the view loader.
    static QWidget* buildView();

    void bindView(QWidget* root) override;
    QString getPageTitle() const override { return QString(); }
    QString getViewResourcePath() const override { return VIEW; }
    void onLayOut() override { prepareView(); }
    void onLoad() override;
    bool onUnLoad() override { return false; }

    // ---- set-up and bundle choice ---------------------------------------------------------------
    void prepareView();
    // The shell hands in a bundle to update with: it becomes the selected bundle.
    void setOnlineBundle(Bundle bundle) { setSelectedBundle(std::move(bundle)); }
    void setSelectedBundle(Bundle bundle);
    const Bundle& selectedBundle() const { return m_selectedBundle; }
    const Bundle& onlineBundle() const { return m_onlineBundle; }
    const Bundle& localBundle() const { return m_localBundle; }
    void selectProminentContainer(QWidget* container);
    void resetView();
    void checkOnlineBundle();
    void browseLocalBundle();
    void selectionBack() { setSelectedBundle(nullptr); }
    // Whether the card is offered (clickable); a click on an offered card selects its bundle.
    bool onlineCardOffered() const { return m_onlineOffered; }
    bool localCardOffered() const { return m_localOffered; }
    void clickOnlineCard();
    void clickLocalCard();

    // ---- module selection and start -------------------------------------------------------------
    // Refreshes the rows of the given roles; none means every role.
    void updateSelection(std::initializer_list<quorra::DeviceRole> roles = {});
    void updateSelection(const std::vector<quorra::DeviceRole>& roles);
    void selectionStart();
    bool canCustomize() const { return QorBundleSelectionRules::canCustomize(role()); }
    // The technician's click on a row's check box (selecting roles only).
    void checkClicked(Row row);
    bool isEdited(Row row) const;

    // ---- the run --------------------------------------------------------------------------------
    void handleUpdateState(State state);
    void resetNotifiers();
    void continueBLWrite();
    void cancelBLWrite();
    void batteryNeededCancel();
    void batteryNeedsChargingCancel();
    void stopFlashing();
    void stop();
    void exit();
    void showResult();

    // The object the updater knows as this window.
    std::shared_ptr<process::FWUpdate::QorFirmwareUpdateCaller> caller() const;
    // The updater runs and this window started the run.
    bool ownsRun() const;
    // The container in front, and the one directly below it.
    QWidget* prominentContainer() const;
    QWidget* containerBelow() const;

    // A chosen bundle file is being read and deciphered (off the UI thread).
    bool readingLocalBundle() const { return m_readingLocalBundle; }
    // Replaces the file dialog (tests).
    void setFileDialog(FileDialog dialog) { m_fileDialog = std::move(dialog); }
    // The text of a date on the online card.
    QString formatDate(const QDateTime& time) const;

private:
    friend class QorBundleUpdateCaller;
    friend class QorBundleProgressListener;
    using Caller = QorBundleUpdateCaller;
    using Listener = QorBundleProgressListener;

    struct RowControls
    {
        Row row;
        quorra::DeviceRole role;
        QPointer<QLabel> name, current, arrow, available;
        QPointer<QCheckBox> check;
        bool edited = false;
        // Flashing grid.
        QPointer<QLabel> flashName, status, statusIcon;
        QPointer<QProgressBar> bar;
    };

    quorra::QuorraModule* moduleOf(Row row) const;
    RowControls* rowOf(quorra::DeviceRole role);
    void refreshRow(RowControls& row);
    void setOnlineBundleSlot(Bundle bundle);
    void setLocalBundleSlot(Bundle bundle);
    void readLocalBundle(const QString& path);
    void finishLocalRead(Bundle bundle, const QString& failure);
    void refreshOnlineCard();
    void refreshLocalCard();
    void setCardHighlighted(QFrame* card, bool highlighted);
    void busyNoticeReaction();
    void setStopRowEnabled(bool enabled);
    void setBar(QProgressBar* bar, double fraction);
    void setIcon(QLabel* label, const char* glyph, const char* colour, int size);
    void removeOverviewRows(QGridLayout* grid);
    void finishOnlineCheck(Bundle bundle, std::optional<QString> failure);
    void joinFinishedChecks();
    QString text(const char* key, const QString& fallback) const;

    std::shared_ptr<process::FWUpdate::QorFWUpdater> m_updater;
    std::shared_ptr<quorra::QorSystem> m_injectedSystem;
    std::shared_ptr<Caller> m_caller;
    std::map<quorra::DeviceRole, std::shared_ptr<Listener>> m_notifiers;
    std::shared_ptr<Listener> m_downloadNotifier;
    FileDialog m_fileDialog;
    QLocale m_locale;
    bool m_prepared = false;
    bool m_subscribed = false;

    Bundle m_selectedBundle;
    Bundle m_onlineBundle;
    // Why the last online check could not reach the web service at all (UI thread).
    std::optional<QString> m_onlineUnreachable;
    Bundle m_localBundle;
    bool m_onlineOffered = false;
    bool m_localOffered = false;
    bool m_readingLocalBundle = false;

    // The online checks, each on a thread of its own, with the flag its body sets when it ends.
    std::vector<utility::WorkerThread> m_checks;
    std::vector<std::shared_ptr<std::atomic<bool>>> m_checkDone;

    // The eight containers, bottom first; the last is in front.
    std::vector<QPointer<QWidget>> m_stack;
    QPointer<QStackedWidget> m_parentPane;
    QPointer<QWidget> m_updaterBusyBox, m_blConfirmBox, m_batteryNeededDialogBox, m_batteryNeedsChargeDialogBox,
        m_selectionBox, m_updateLogBox, m_flashingBox, m_startBox;
    QPointer<QFrame> m_onlineBundleBox, m_localBundleBox;
    QPointer<QLabel> m_onlineBundleTimeLbl, m_onlineBundleVersionLbl, m_localBundleFilePathLbl, m_localBundleVersionLbl;
    QPointer<QStackedWidget> m_onlineBundleLineStack;
    QPointer<QWidget> m_onlineBundleLine, m_onlineBundleProgressPane;
    QPointer<QProgressBar> m_onlineBundleProgressBar, m_download;
    QPointer<QPushButton> m_onlineBundleRefreshBtn, m_localBundleBrowseBtn;
    QPointer<QWidget> m_selectionDetailsBox;
    QPointer<QLabel> m_selectionBundleLbl, m_selectComponentLbl, m_flashingBundleLbl, m_batteryNeedsChargingLbl;
    QPointer<QPushButton> m_selectionStartBtn, m_stopFlashingBtn;
    QPointer<QWidget> m_stopFlashingRow;
    QPointer<QStackedWidget> m_flashingDetailsStack;
    QPointer<QWidget> m_downloadingDetails, m_flasingDetails;
    QPointer<QWidget> m_updateLogContainer, m_batteryUpdateWarningContainer, m_errorLogContainer;
    QPointer<QBoxLayout> m_updateLogAndErrorBox;
    QPointer<QGridLayout> m_updateLog, m_errorLog;
    std::vector<RowControls> m_rows;
};

} // namespace gantrel::core::controllers
