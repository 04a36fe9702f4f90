#pragma once
// What both event-log pages are, whatever their family: the page's widgets found by object
// name, its buttons, the list and its selection with the details pane, the filter pop-up with
// its inputs and chips, the active-filter set, the counter label, the erase confirmation and
// the CSV and ".sfilter" files. A page adds its record lists, its read, its row model and the
// answers to the hooks below (record type, texts and files of its family). UI thread only.
#include "basic/controllers/LogFilterChip.h"
#include "basic/controllers/LogFilterFile.h"
#include "basic/controllers/LogFilters.h"
#include "basic/controllers/LogPageTools.h"
#include "core/controllers/BaseController.h"

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <optional>
#include <utility>

class QAbstractItemModel;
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

namespace gantrel::core::helpers::ui {
class AutoCompleteComboBoxListener;
}

namespace gantrel::basic::controllers {

class FlowLayout;
class LogMemoryRowDelegate;

class LogMemoryPageBase : public core::controllers::BaseController
{
    Q_OBJECT
public:
    using FilterMap = LogFilters::FilterMap;
    using FilterPtr = LogFilters::FilterPtr;

    // One filter chip: the filter's description and a close icon that removes the filter.
    class FilterComponentStackPane : public LogFilterChip
    {
    public:
        FilterComponentStackPane(LogMemoryPageBase* page, QString name, FilterPtr filter);
    };

    ~LogMemoryPageBase() override;

    QString getPageTitle() const override { return QString(); }
    void bindView(QWidget* root) override;
    // The page's own set-up, then the shared one: the chooser of the names, the date and
    // boolean inputs' reactions, the column headers' font, the list's selection, the filter
    // state, the closed details pane and the buttons.
    void onLayOut() override;
    bool onUnLoad() override { return true; }

    // View handlers.
    virtual void btnReadLogsClick() = 0;
    void btnDeleteLogsClick();
    void btnSaveLogsClick();
    void btnCloseClick();
    void addFilters();
    void closeFilterPopUp();
    void addFilter();
    void clearFilters();
    void exportFilters();
    void loadFilters();
    // The "Erase" choice of the erase confirmation.
    virtual void eraseConfirmed() = 0;

    // Page operations.
    // Shows the filter input of the named filter (the blank pane without a name).
    virtual void layoutFilterStackPane(const std::optional<QString>& name) = 0;
    void reDrawFilterPane(const FilterMap& filters);
    void setActiveFilters(std::optional<FilterMap> filters);
    void updateButtons();
    // Filters the records again and shows what passes.
    virtual void updateFilteredData() = 0;
    void updateCounterLabel();
    void resetView();

    // State, for the page's own views and for tests.
    const std::optional<FilterMap>& activeFilters() const { return m_activeFilters; }
    const FilterPtr& tempFilter() const { return m_tempFilter; }
    bool isReading() const { return m_isReading.load(); }

protected:
    enum class InputKind { None, Multi, Integer, Double, Date, Toggle };

    // The filter pop-up's place while no chip shows.
    explicit LogMemoryPageBase(QPoint popUpOrigin);

    // A new language: the counter and an open record's details are written again.
    void onRelabel() override;
    // Keeps the column heads over their columns as the list resizes.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The file the user chooses in a save or open dialog, or none; tests replace it. A save
    // dialog offers `defaultName`.
    virtual std::optional<QString> chooseFile(const QString& title, const QString& description, const QString& pattern,
                                              bool save, const QString& defaultName);
    // "<family>_<serial>_<date>_<content>.<extension>" from the hooks below.
    QString defaultFileName(const QString& extension, const QString& content) const;
    // The family's name and the serial number of the device whose log the page shows (empty
    // while unknown), for the names the save dialogs offer.
    virtual QString savedFileFamily() const = 0;
    virtual QString savedFileSerial() const = 0;

    // Family hooks.
    // Whether the family's device can be read now.
    virtual bool moduleConnected() const = 0;
    // The records the list shows, and those the counter counts as the whole.
    virtual qsizetype shownCount() const = 0;
    virtual qsizetype countedTotal() const = 0;
    // Fills and shows the details pane from the shown record at row; false where that row
    // holds no record.
    virtual bool showDetails(int row) = 0;
    // Every name a filter can be set for.
    virtual QStringList filterNames() const = 0;
    // Offers the names not filtered yet in the signal chooser.
    virtual void offerFilterNames(const QStringList& names) = 0;
    // Makes the date filter from the date fields' texts.
    virtual void updateDateFilter() = 0;
    // The CSV that "save" writes.
    virtual QByteArray logsCsv() const = 0;
    virtual QByteArray writeFilterFile(const FilterMap& filters) const = 0;
    virtual LogFilterFile::LoadResult readFilterFile(const QByteArray& bytes) const = 0;
    // Says that the filter file could not be written.
    virtual void filtersNotSaved(const QString& error) const;

    // The page's own inputs and the filter pop-up's first place, before the shared set-up.
    virtual void prepareView() = 0;

    // For the pages.
    // Gives the list its model (parented to the list) and the row painter with its widths.
    void setUpList(QAbstractItemModel* model, const std::array<int, 6>& widths);
    // Back to the blank input for the name: no filter made, no choices, no ticks.
    void resetFilterInput(const std::optional<QString>& name);
    // The input pane of a kind.
    void showInput(InputKind kind, QWidget* stack);
    // A check box a choice on the multi-choice pane, their values kept by position.
    void showChoices(const QList<std::pair<QString, LogFilters::Value>>& choices);
    void setTempFilter(FilterPtr filter);
    // Puts the shown records into the row model (one reset) and follows the selection.
    template <typename RowModel, typename Records>
    void fillRows(RowModel* model, const Records& shown)
    {
        if (!model)
            return;
        model->setRecords(shown);
        onSelectionChanged();
    }
    void onSelectionChanged();
    // A value label of the details pane.
    void setDetail(const char* name, const QString& value);
    // Shows the details pane, its telemetry box only with telemetry.
    void showDetailsPane(bool telemetry);
    void placeFilterPopUp();
    // Places the column heads over the cells of the rows, scrolled sideways with them.
    void placeColumnHeads();
    // The notice over the list that a finished read found no records (shown after an erase too).
    void showEmptyNotice(bool shown);
    QString text(const char* key, const QString& fallback) const;
    LogPageTools::Text textLookup() const;

    // View fields.
    QPointer<QWidget> m_rootStack;
    QPointer<QPushButton> m_btnDeleteLogs, m_btnSaveLogs, m_btnReadLogs;
    QPointer<QProgressBar> m_progressBar;
    QPointer<QLabel> m_logCounterLbl;
    QPointer<QWidget> m_logsListParent;
    QPointer<QListView> m_logsListView;
    LogMemoryRowDelegate* m_rowDelegate = nullptr;
    // The heads' row above the list: a clipping strip whose inner row moves with the list's
    // horizontal scroll.
    QPointer<QWidget> m_columnHeadRow, m_columnHeads;
    QPointer<QLabel> m_emptyNotice;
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
    FlowLayout* m_filtersLayout = nullptr;
    FlowLayout* m_multiChoiceLayout = nullptr;
    core::helpers::ui::AutoCompleteComboBoxListener* m_autoComplete = nullptr;

    // Controller state.
    std::optional<FilterMap> m_activeFilters;
    FilterPtr m_tempFilter;
    InputKind m_inputKind = InputKind::None;
    QString m_inputName;
    QList<LogFilters::Value> m_choiceValues;
    QPoint m_popUpOrigin;
    std::atomic<bool> m_isReading{false};

private:
    void prepareCommonView();
    void setUpColumnHeads();
    // Widens the name column to the names shown and lays the rows and heads out again.
    void fitNameColumn();
    void onActiveFiltersChanged();
    void updateMultiChoiceFilter();
    void updateToggleFilter();
    void removeFilter(const QString& name);
};

} // namespace gantrel::basic::controllers
