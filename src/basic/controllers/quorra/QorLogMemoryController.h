#pragma once
// The Quorra event-log page: reads the display's event log on a worker with a progress bar,
// keeps what the user's role may see, lists it with a details pane, narrows it with filters
// (editor pop-up and chips), erases the log on request, exports the records as CSV and saves
// and loads filter sets as ".sfilter" files. Laid out once; keeps its lists, filters and
// display subscription for the life of the process.
//
// Threads: everything but the read runs on the UI thread; the read runs on a worker thread and
// posts every list and control change back to the UI thread, in order.
#include "basic/controllers/LogFilterChip.h"
#include "basic/controllers/LogPageTools.h"
#include "basic/controllers/quorra/QorLogFiltering.h"
#include "core/controllers/BaseController.h"
#include "core/controllers/quorra/QuorraDeviceRefs.h"
#include "quorra/ModuleState.h"
#include "quorra/eventlog/Log.h"
#include "utility/WorkerThread.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <future>
#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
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
namespace gantrel::quorra::eventlog { class LogReader; }
namespace gantrel::connectivity { class CANif; }

namespace gantrel::basic::controllers {

class FlowLayout;
class QorLogMemoryRowModel;

class QorLogMemoryController : public core::controllers::BaseController, public core::controllers::QuorraDeviceRefs
{
    Q_OBJECT
public:
    using Log = quorra::eventlog::Log;
    using FilterMap = QorLogFiltering::FilterMap;
    using FilterPtr = QorLogFiltering::FilterPtr;

    static inline const QString CLASS_NAME = QStringLiteral("basic::controllers::QorLogMemoryController");
    static inline const QString VIEW = QStringLiteral("basic/assets/views/QorLogMemoryView");

    // Registers the page's controller class and its view.
    static void registerPage(core::ViewLoader& loader);

    // One filter chip: the filter's description and a close icon that removes the filter.
    class FilterComponentStackPane : public LogFilterChip
    {
    public:
        FilterComponentStackPane(QorLogMemoryController* page, QString name, FilterPtr filter);
    };

    QorLogMemoryController();
    ~QorLogMemoryController() override;

    QString getPageTitle() const override { return QString(); }
    QString getViewResourcePath() const override { return VIEW; }
    void bindView(QWidget* root) override;
    void onLayOut() override;
    void onLoad() override;
    bool onUnLoad() override { return true; }

    // View handlers.
    void btnReadLogsClick();
    void btnDeleteLogsClick();
    void btnSaveLogsClick();
    void btnCloseClick();
    void addFilters();
    void addFilter();
    void clearFilters();
    void closeFilterPopUp();
    void exportFilters();
    void loadFilters();
    // The "Erase" choice of the erase confirmation.
    void eraseConfirmed();

    // Page operations.
    void layoutFilterStackPane(const std::optional<QString>& name);
    void reDrawFilterPane(const FilterMap& filters);
    void setActiveFilters(std::optional<FilterMap> filters);
    void updateButtons();
    void updateRoleFilteredData();
    void updateFilteredData();
    void updateCounterLabel();
    void resetView();

    // State, for the page's own views and for tests.
    const QList<Log>& inData() const { return m_inData; }
    const QList<Log>& roleFilteredData() const { return m_roleFilteredData; }
    const QList<Log>& filteredData() const { return m_filteredData; }
    const std::optional<FilterMap>& activeFilters() const { return m_activeFilters; }
    const FilterPtr& tempFilter() const { return m_tempFilter; }
    bool isReading() const { return m_isReading.load(); }
    // Waits for a running read's task to end (shutdown and tests).
    void waitForRead();

protected:
    // The file the user chooses in a save or open dialog, or none; tests replace it.
    virtual std::optional<QString> chooseFile(const QString& title, const QString& description,
                                              const QString& pattern, bool save);
    // The display module whose log the page reads.
    virtual std::shared_ptr<quorra::display::Display> display() const { return m_display; }
    // A reader for one run on the display's interface.
    virtual std::unique_ptr<quorra::eventlog::LogReader> makeReader(std::shared_ptr<connectivity::CANif> can);
    // Replaces every record of the last read (what the read's end does).
    void setInData(QList<Log> records);

private:
    class ReadNotifier;
    friend class ReadNotifier;
    friend class FilterComponentStackPane;

    void prepareView();
    void appendInData(const QList<Log>& records);
    void setTempFilter(FilterPtr filter);
    void onActiveFiltersChanged();
    void onSelectionChanged();
    void showDetails(const Log& log);
    void updateMultiChoiceFilter();
    void updateNumberFilter(bool integer);
    void updateDateFilter();
    void updateToggleFilter();
    void removeFilter(const QString& name);
    void placeFilterPopUp();
    void fillRows();
    QString chosenName() const;
    QString text(const char* key, const QString& fallback) const;
    LogPageTools::Text textLookup() const;

    // View fields.
    QPointer<QWidget> m_rootStack;
    QPointer<QPushButton> m_btnDeleteLogs, m_btnSaveLogs, m_btnReadLogs;
    QPointer<QProgressBar> m_progressBar;
    QPointer<QLabel> m_logCounterLbl;
    QPointer<QWidget> m_logsListParent;
    QPointer<QListView> m_logsListView;
    QorLogMemoryRowModel* m_rowModel = nullptr;
    QPointer<QFrame> m_detailsBox, m_detailsTelemetryBox;
    QPointer<QPushButton> m_btnAddFilters, m_btnClearFilters, m_btnExportFilters, m_btnLoadFilters, m_btnAddFilter;
    QPointer<QFrame> m_floatingSessionBox;
    QPointer<QComboBox> m_signalComboBox;
    QPointer<QStackedWidget> m_filterInputStack;
    QPointer<QWidget> m_blankFilterStack, m_multiChoiceFilterStack, m_booleanFilterStack, m_numberFilterStack,
        m_dateFilterStack, m_multiChoicePane;
    QPointer<QRadioButton> m_trueCheckBox, m_falseCheckBox;
    QButtonGroup* m_booleanFilterGroup = nullptr;
    QPointer<QLineEdit> m_numberMinField, m_numberMaxField, m_dateField1, m_dateField2;
    QPointer<QWidget> m_filtersPane;
    FlowLayout* m_filtersLayout = nullptr;
    FlowLayout* m_multiChoiceLayout = nullptr;
    core::helpers::ui::AutoCompleteComboBoxListener* m_autoComplete = nullptr;

    // Controller state.
    QList<Log> m_inData;
    QList<Log> m_roleFilteredData;
    QList<Log> m_filteredData;
    std::optional<FilterMap> m_activeFilters;
    std::atomic<bool> m_isReading{false};
    FilterPtr m_tempFilter;
    enum class InputKind { None, Multi, Integer, Double, Date, Toggle };
    InputKind m_inputKind = InputKind::None;
    QString m_inputName;
    QList<core::helpers::filter_utility::SignalValue> m_choiceValues;
    QPoint m_popUpOrigin{50, 170};

    std::shared_ptr<quorra::eventlog::LogReader> m_reader;
    utility::WorkerThread m_readTask;
};

} // namespace gantrel::basic::controllers
