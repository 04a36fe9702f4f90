#pragma once
// The Brenna diagnosis page: reads the Torvel's fault memory into a table with a details drawer
// for the operating values stored with each fault, reads the battery (BMS) error memory, exports
// the fault memory as a text file, runs the unit's diagnosis test while it streams live data,
// and saves a PDF diagnosis report. Nothing is read when the page opens; the technician starts
// every read. Laid out once; keeps its state and subscriptions while other pages are shown.
//
// Threads: handlers and every view change run on the UI thread. The collections, the test and
// the report run as tasks on the shared pool (QThreadPool::globalInstance) behind the wait
// overlay; they hold a DiagnosisTaskContext, never the page, and reach the page only by posting
// to its UI queue. The page stops that context when it goes, which ends every running task's
// waits at once and drops what they still post. Record subscribers only post.
#include "arvion/torvel/properties/BMSError.h"
#include "arvion/torvel/properties/DiagnosisData.h"
#include "arvion/torvel/properties/Fault.h"
#include "arvion/torvel/properties/LiveData.h"
#include "basic/controllers/brenna/TorvelFaultCollection.h"
#include "basic/controllers/UiTaskQueue.h"
#include "core/controllers/BaseController.h"
#include "core/controllers/brenna/BrennaDeviceRefs.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableWidget;

namespace gantrel::core::helpers::popups {
class WaitPopUp;
}
namespace gantrel::core::helpers::ui {
class MaterialDialog;
}

namespace gantrel::basic::controllers {

class DiagnosisTaskContext;

class DiagnosisBasicController : public core::controllers::BaseController, public core::controllers::BrennaDeviceRefs
{
    Q_OBJECT
public:
    using Fault = arvion::torvel::properties::Fault;
    using BatteryRow = arvion::torvel::properties::BMSErrorRowPerFlag;
    using DiagnosisFault = arvion::torvel::properties::DiagnosisData::DiagnosisFault;
    using LiveDataValues = arvion::torvel::properties::LiveDataValues;

    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::DiagnosisBasicController");
    static inline const QString VIEW = QStringLiteral("basic/assets/views/DiagnosisBasicView");

    struct Timings
    {
        TorvelFaultCollection::Timings collection{};
        // How long the test waits for the first live-data frame after starting the stream.
        std::chrono::milliseconds liveDataWait{5000};
        // How long the test waits for the unit's diagnosis answer, and its polling period.
        std::chrono::milliseconds diagnosisWait{30000};
        std::chrono::milliseconds diagnosisPoll{100};
    };

    // Longest issue comment of the report.
    static constexpr int kCommentLimit = 300;
    // Motor speed from which the test refreshes its live-data snapshot.
    static constexpr int kSnapshotRpm = 901;
    // Fault types the table shows only to VELKO_SUPERUSER.
    static constexpr std::array<std::int32_t, 2> kSuperUserFaultTypes{0x20, 0x34};
    // Diagnosis fault type that hides the battery verdict.
    static constexpr std::int32_t kBatteryNotDetected = 0x33;
    static constexpr int kDrawerWidth = 450;

    // Registers the page's controller class (and, once a loader exists, its view).
    static void registerPage();
    static QWidget* buildView();

    DiagnosisBasicController();
    explicit DiagnosisBasicController(Timings timings);
    ~DiagnosisBasicController() override;

    QString getPageTitle() const override { return QString(); }
    QString getViewResourcePath() const override { return VIEW; }
    void bindView(QWidget* root) override;
    void onLoad() override;
    void onLayOut() override;
    bool onUnLoad() override;

    // --- view handlers (UI thread) ------------------------------------------------------------
    void btnReadFaultsClick();
    void btnSaveFaultsViewClick();
    void btnSaveReportClick();
    void ClickOnOk();
    void ClickOnSkip();
    void btnCloseClick();
    void clickRunTest();
    void btnDiagnosisTestDialogAccept();
    void btnDiagnosisTestDialogCancel();

    // --- page operations ----------------------------------------------------------------------
    // UI thread: stores a present list and refills the table with what the role may see.
    void reFillFaults(const std::optional<QList<Fault>>& faults);
    // UI thread: the drawer's 24 values of one fault.
    void setFaultDetail(const Fault& fault);
    // Any thread: posts the reset of the whole page.
    void resetView();
    // UI thread.
    void updateButtons(bool connected);
    void startWaiting(const QString& text);
    void stopWaiting();
    // UI thread: the PDF report flow.
    void saveReport(bool withComment);
    // The defective-battery text when the unit's battery error memory holds one of the six
    // flags that call for an exchange; none otherwise. Any thread (a copy of the record).
    static std::optional<QString> check_bms_warranty(arvion::torvel::Torvel& torvel,
                                                     const core::helpers::BundlePtr& bundle);

    // --- state (UI thread; for the view and tests) --------------------------------------------
    const QList<Fault>& faultMemory() const { return m_faultMemory; }
    const QList<Fault>& shownFaults() const { return m_shownFaults; }
    const QList<BatteryRow>& batteryErrorMemory() const { return m_batteryBSMErrorMemory; }
    bool hasDiagnosisData() const { return m_diagnosisData; }
    const QList<DiagnosisFault>& diagnosisFaults() const { return m_diagnosisFaults; }
    const QString& bmsDiagnosis() const { return m_bmsDiagnosis; }
    const QString& characters() const { return m_characters; }
    std::optional<LiveDataValues> liveDataSnapShot() const;
    bool isWaiting() const { return m_waiting > 0; }
    bool faultDetailsVisible() const { return m_faultDetailsVisible; }
    bool diagnosisResultReceived() const;
    // Tasks of this page still running on the pool.
    int runningTasks() const { return m_running ? m_running->load() : 0; }
    core::helpers::ui::MaterialDialog* testDialog() const { return m_dialogDiagnosisTest; }
    core::helpers::ui::MaterialDialog* saveDialog() const { return m_dialogDiagnosisSave; }
    QWidget* control(const QString& name) const;

protected:
    // The file the user chooses in a save dialog offering `defaultName`, or none; tests replace it.
    virtual std::optional<QString> chooseFile(const QString& title, const QString& description, const QString& pattern,
                                              const QString& defaultName);
    // "Brenna_<unit serial>_<date>[_<content>].<extension>".
    QString defaultFileName(const QString& extension, const QString& content) const;
    // A new language: the table and the test result are written again from what was read.
    void onRelabel() override;

private:
    // The value of `diagnosisData`: whether it holds the unit's record. Listeners run only on
    // a change, so the result shows for the first answer after the property was emptied.
    void setDiagnosisData(bool present);
    void updateDiagnosisData(bool present);
    // The result texts of m_diagnosisFaults.
    void showDiagnosisResult();
    void setTableHeaders();
    void connectionChanged(bool isConnected);
    void prepareView();
    void setLayoutBasedOnRole();
    void resetBody();
    void openDrawer();
    void limitComment();
    void onTableSelection();
    bool connected() const;
    QString text(const char* key, const char* fallback) const;
    // The error pop-up of a diagnosis report that was not written (UI thread).
    void reportSaveFailed(const QString& path, const QString& cause);
    // Runs `task` on the shared pool, counted while it runs.
    void submit(std::function<void()> task);
    // The test's sequence, on a pool task; `page` is used only inside tasks posted back to it.
    static void runDiagnosisTest(DiagnosisBasicController* page, arvion::torvel::Torvel& torvel,
                                 DiagnosisTaskContext& context, const Timings& timings,
                                 const core::helpers::BundlePtr& bundle, const QString& requester);

    const Timings m_timings;
    std::shared_ptr<DiagnosisTaskContext> m_context;
    std::shared_ptr<std::atomic<int>> m_running;

    // View.
    QPointer<QWidget> m_stackPane;
    QPointer<QPushButton> m_btnSaveFaults, m_btnReadFaults, m_btnRunDiagnosisTest, m_btnSaveDiagnosisReport, m_btnClose;
    QPointer<QPushButton> m_btnSkip, m_btnOk, m_testCancel, m_testAccept;
    QPointer<QLabel> m_lblOngoingTest, m_labelErrorCodes, m_lblSource, m_lblDiagnosisTestAdvise, m_lblBmsBody;
    QPointer<QWidget> m_vboxDiagnosisTestAdvise, m_hboxSource, m_vboxDiagnosisBms;
    QPointer<QSplitter> m_splitPaneFault;
    QPointer<QWidget> m_faultDetailsDrawer;
    QPointer<QTableWidget> m_faultTable;
    QPointer<QPlainTextEdit> m_issueFaced;
    QPointer<QWidget> m_testBody, m_saveBody;
    QPointer<core::helpers::ui::MaterialDialog> m_dialogDiagnosisTest, m_dialogDiagnosisSave;
    QList<QPointer<QLabel>> m_diagnosisDataLabelsList;
    QList<QPointer<QLabel>> m_faultDetailsLabelsList;
    std::shared_ptr<core::helpers::popups::WaitPopUp> m_waitPopUp;

    // State.
    QList<Fault> m_faultMemory;
    QList<Fault> m_shownFaults;
    QList<BatteryRow> m_batteryBSMErrorMemory;
    bool m_diagnosisData = false;
    bool m_wasConnected = false; // the unit's connection as the last status change left it
    QList<DiagnosisFault> m_diagnosisFaults;
    QString m_characters;
    QString m_bmsDiagnosis;
    QString m_acceptedComment;
    bool m_faultDetailsVisible = false;
    bool m_prepared = false;
    int m_waiting = 0;

    // Tasks posted from other threads, run in order on the UI thread (last: it goes first).
    UiTaskQueue m_ui{this};
};

} // namespace gantrel::basic::controllers
