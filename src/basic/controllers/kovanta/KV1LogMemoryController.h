#pragma once
// The Kovanta event-log page: reads the event memories of every Kovanta module on a worker of
// its own with a progress bar, lists the records block by block with a detail panel, narrows
// the list with filters (pop-up and chips), counts what is shown and hidden, exports all
// records as CSV and saves and loads filter sets as ".sfilter" files. Laid out once; keeps its
// lists, filters and subscription to the Kovanta system for the life of the process.
//
// Threads: everything but the read runs on the UI thread. The read runs on the page's worker
// and posts its progress, blocks and result to the UI thread in order; destroying the page
// stops that worker and joins it.
#include "basic/controllers/kovanta/KV1LogMemoryFiltering.h"
#include "basic/controllers/LogFilterChip.h"
#include "basic/controllers/LogPageTools.h"
#include "basic/controllers/UiTaskQueue.h"
#include "core/controllers/BaseController.h"
#include "core/controllers/kovanta/KovantaDeviceRefs.h"
#include "utility/WorkerThread.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace gantrel::core { class ViewLoader; }
namespace gantrel::core::helpers::ui { class AutoCompleteComboBoxListener; }
namespace gantrel::core::helpers::validators { class ValidatorBase; }
namespace gantrel::kovanta { class KovantaSystem; }

namespace gantrel::basic::controllers {

class FlowLayout;
class KV1LogMemoryRowModel;

class KV1LogMemoryController : public core::controllers::BaseController, public core::controllers::KovantaDeviceRefs
{
    Q_OBJECT
public:
    using Record = KV1LogMemoryFiltering::Record;
    using Records = KV1LogMemoryFiltering::Records;
    using FilterMap = KV1LogMemoryFiltering::FilterMap;
    using FilterPtr = KV1LogMemoryFiltering::FilterPtr;

    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::KV1LogMemoryController");
    static inline const QString VIEW = QStringLiteral("basic/assets/views/KV1LogMemoryView");
    // The pop-up's place in its stack while no chip shows.
    static constexpr int POP_UP_TOP = 170;
    static constexpr int POP_UP_LEFT = 50;

    // Registers the page's controller class and its view.
    static void registerPage(core::ViewLoader& loader);

    // One filter chip: the filter's description and a close icon that removes the filter.
    class FilterComponentStackPane : public LogFilterChip
    {
    public:
        FilterComponentStackPane(KV1LogMemoryController* page, QString name, FilterPtr filter);
    };

    KV1LogMemoryController();
    ~KV1LogMemoryController() override;

    QString getPageTitle() const override { return QString(); }
    QString getViewResourcePath() const override { return VIEW; }
    void bindView(QWidget* root) override;
    void onLoad() override;
    void onLayOut() override;
    bool onUnLoad() override { return true; }

    // View handlers.
    void btnReadLogsClick();
    void btnSaveLogsClick();
    void btnDeleteLogsClick();
    void btnCloseClick();
    void addFilters();
    void closeFilterPopUp();
    void addFilter();
    void clearFilters();
    void exportFilters();
    void loadFilters();

    // Page operations.
    void layoutFilterStackPane(const std::optional<QString>& name);
    void reDrawFilterPane(const FilterMap& filters);
    void setActiveFilters(std::optional<FilterMap> filters);
    void updateButtons();
    void updateFilteredData();
    void updateCounterLabel();
    void resetView();

    // State, for the page's own views and for tests.
    const Records& fullList() const { return m_fullList; }
    const Records& shownList() const { return m_shownList; }
    const std::optional<FilterMap>& activeFilters() const { return m_activeFilters; }
    const FilterPtr& tempFilter() const { return m_tempFilter; }
    bool isReading() const { return m_isReading.load(); }
    // How many reads this page has started.
    int readsStarted() const { return m_readsStarted; }
    // Waits for the last read's worker to end (tests).
    void waitForRead();

protected:
    // Keeps the filter pop-up just below the chip area whenever that area changes its height.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The file the user chooses in a save or open dialog, or none; tests replace it.
    virtual std::optional<QString> chooseFile(const QString& title, const QString& description,
                                              const QString& pattern, bool save);
    virtual std::shared_ptr<kovanta::KovantaSystem> system() const { return m_kv1System; }
    // Replaces every record of the full list (what a read's end and a connect do).
    void setFullList(Records records);

private:
    void prepareView();
    void onConnectionChanged();
    void appendFullList(const Records& records);
    void setTempFilter(FilterPtr filter);
    void onActiveFiltersChanged();
    void onSelectionChanged();
    void showDetails(const Record& record);
    void updateMultiChoiceFilter();
    void updateDateFilter();
    void updateToggleFilter();
    void removeFilter(const QString& name);
    void placeFilterPopUp();
    void fillRows();
    void print(bool error, const QString& line) const;
    QString text(const char* key, const QString& fallback) const;
    LogPageTools::Text textLookup() const;

    // View fields.
    QPointer<QWidget> m_rootStack, m_mainStack;
    QPointer<QPushButton> m_btnDeleteLogs, m_btnSaveLogs, m_btnReadLogs;
    QPointer<QProgressBar> m_progressBar;
    QPointer<QLabel> m_logCounterLbl;
    QPointer<QWidget> m_logsListParent;
    QPointer<QListView> m_logsListView;
    QPointer<QFrame> m_detailsBox, m_detailsTelemetryBox;
    QPointer<QPushButton> m_btnAddFilters, m_btnClearFilters, m_btnExportFilters, m_btnLoadFilters, m_btnAddFilter;
    QPointer<QFrame> m_floatingSessionBox;
    QPointer<QComboBox> m_signalComboBox;
    QPointer<QStackedWidget> m_filterInputStack;
    QPointer<QWidget> m_blankFilterStack, m_multiChoiceFilterStack, m_booleanFilterStack, m_dateFilterStack,
        m_multiChoicePane, m_filtersPane;
    QPointer<QRadioButton> m_trueCheckBox, m_falseCheckBox;
    QButtonGroup* m_booleanFilterGroup = nullptr;
    QPointer<QLineEdit> m_dateField1, m_dateField2;
    KV1LogMemoryRowModel* m_rowModel = nullptr; // owned by the list view
    FlowLayout* m_filtersLayout = nullptr;
    FlowLayout* m_multiChoiceLayout = nullptr;
    core::helpers::ui::AutoCompleteComboBoxListener* m_autoComplete = nullptr;
    core::helpers::validators::ValidatorBase* m_dateValidator1 = nullptr;
    core::helpers::validators::ValidatorBase* m_dateValidator2 = nullptr;

    // Controller state.
    Records m_fullList;
    Records m_shownList;
    std::optional<FilterMap> m_activeFilters;
    FilterPtr m_tempFilter;
    enum class InputKind { None, Multi, Date, Toggle };
    InputKind m_inputKind = InputKind::None;
    QString m_inputName;
    QList<KV1LogMemoryFiltering::Value> m_choiceValues;
    QStringList m_offeredNames; // what the signal combo box offers
    int m_lastChipsHeight = -1;
    int m_readsStarted = 0;
    std::atomic<bool> m_isReading{false};

    UiTaskQueue m_ui{this};
    utility::WorkerThread m_readTask; // last: stopped and joined before the members above go
};

} // namespace gantrel::basic::controllers
