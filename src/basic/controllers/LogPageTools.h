#pragma once
// What the event-log pages do alike, whatever their record type: console lines, the list's
// face, the active-filter set's changes, the filter chips and pop-up, the filter inputs' reset
// and the filters they make, the counter label, the erase confirmation, and the CSV and
// ".sfilter" files. A page keeps its own widgets and state and hands them in. UI thread only.
#include "basic/controllers/LogFilterChip.h"
#include "basic/controllers/LogFilterFile.h"
#include "basic/controllers/LogFilters.h"

#include <QAbstractButton>
#include <QFont>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QButtonGroup;
class QComboBox;
class QFrame;
class QLabel;
class QMainWindow;
class QRadioButton;
class QWidget;

namespace gantrel::core::helpers::ui {
class AutoCompleteComboBoxListener;
}

namespace gantrel::basic::controllers {

class FlowLayout;

class LogPageTools
{
public:
    using FilterPtr = LogFilters::FilterPtr;
    using FilterMap = LogFilters::FilterMap;
    using Value = LogFilters::Value;
    // A page's bundle lookup: the text of a key, else the fallback.
    using Text = std::function<QString(const char* key, const QString& fallback)>;
    using MakeChip = std::function<LogFilterChip*(const QString& name, const FilterPtr& filter)>;
    using ReadFilters = std::function<LogFilterFile::LoadResult(const QByteArray& bytes)>;

    LogPageTools() = delete;

    // A line on the application's console, else on the process's output.
    static void print(bool error, const QString& line);
    // The list's face: the bundled monospace stand-in under its family name, 11 px as the
    // column widths assume.
    static QFont rowFont();

    // Connects the page's buttons, found under root by object name, to its handlers.
    template <typename Page>
    static void connectButtons(Page* page, QWidget* root)
    {
        using Handler = void (Page::*)();
        const std::pair<const char*, Handler> buttons[] = {
            {"btnReadLogs", &Page::btnReadLogsClick},   {"btnDeleteLogs", &Page::btnDeleteLogsClick},
            {"btnSaveLogs", &Page::btnSaveLogsClick},   {"btnClose", &Page::btnCloseClick},
            {"btnAddFilters", &Page::addFilters},       {"btnAddFilter", &Page::addFilter},
            {"btnClearFilters", &Page::clearFilters},   {"btnCloseFilterPopUp", &Page::closeFilterPopUp},
            {"btnExportFilters", &Page::exportFilters}, {"btnLoadFilters", &Page::loadFilters},
        };
        for (const auto& [name, handler] : buttons)
            if (auto* button = root->findChild<QPushButton*>(QString::fromLatin1(name)))
                QObject::connect(button, &QAbstractButton::clicked, page, [page, h = handler] { (page->*h)(); });
    }
    // The boolean input's button group and the two flow layouts of chips and choices.
    static void setUpFilterWidgets(QWidget* root, QRadioButton* trueBox, QRadioButton* falseBox, QWidget* filtersPane,
                                   QWidget* multiChoicePane, QButtonGroup*& booleanGroup, FlowLayout*& filtersLayout,
                                   FlowLayout*& multiChoiceLayout);
    // Makes the chooser editable with the names, nothing chosen, and gives it auto-completion.
    static core::helpers::ui::AutoCompleteComboBoxListener* setUpChooser(QComboBox& chooser, const QStringList& names);

    // Whether the set holds a filter.
    static bool anyFilter(const std::optional<FilterMap>& filters);
    // The set with the filter added under its name (replacing one of that name).
    static FilterMap withFilter(const std::optional<FilterMap>& filters, const FilterPtr& filter);
    // The set without the named filter.
    static FilterMap withoutFilter(const FilterMap& filters, const QString& name);
    // Enables clearing and exporting while a filter is set; gives the names not filtered yet.
    static QStringList showFilterState(const std::optional<FilterMap>& filters, QStringList names,
                                       QPushButton* clearButton, QPushButton* exportButton);

    // Shows a chip per filter. With keepSame, the leading chips that already show a filter of
    // the same name at the same place stay (showing the filter's description); the others go
    // once their events have returned (a chip may be the one whose click got here). Sizes the
    // pane to its chips.
    static void redrawChips(FlowLayout& layout, QWidget& pane, const FilterMap& filters, bool keepSame,
                            const MakeChip& makeChip);
    // The height the chips take, 0 without chips.
    static int chipsHeight(const FlowLayout* layout, const QWidget* pane);
    static void hidePopUp(QFrame* popUp);

    // Removes every check box of the choices pane.
    static void clearChoices(FlowLayout* layout);
    // Unticks both buttons of the boolean input.
    static void untick(QButtonGroup* group);
    // The multi-choice filter of the ticked boxes (values by box position), or nothing.
    static FilterPtr tickedChoices(const FlowLayout* layout, const QList<Value>& values, const QString& name);
    // The boolean filter of the ticked button, or nothing.
    static FilterPtr toggleFilter(const QRadioButton* trueBox, const QRadioButton* falseBox, const QString& name);

    // "Showing: N logs", or shown, hidden and total while filters hide some; empty without records.
    static void showCounter(QLabel* label, qsizetype total, qsizetype shown, const Text& text);
    // Hides and empties the six telemetry name and value labels of the details pane.
    static void clearTelemetry(QWidget& details);
    // Asks whether to erase the log memory; onErase runs on "Erase", cancel only closes.
    static void confirmErase(QWidget* parent, const Text& text, std::function<void()> onErase);

    // The file the user picks in a save or open dialog with one extension filter, or none; a
    // save dialog offers `defaultName`.
    static std::optional<QString> askForFile(QMainWindow* owner, const QString& title, const QString& description,
                                             const QString& pattern, bool save, const QString& defaultName = {});
    // The chosen file's absolute path with the extension (".csv") added when missing.
    static QString withExtension(const QString& chosen, const QString& extension);
    // Writes the bytes through a temporary file in the target folder and renames it into place;
    // a failure leaves any older file untouched and no partial file behind. The error, if any.
    static std::optional<QString> writeSafely(const QString& path, const QByteArray& bytes);
    // Saves the CSV (built once a file is chosen) and says so on the console, or why not.
    // A failure also shows an error pop-up over popUpParent (when given).
    static void saveLogs(QWidget* popUpParent, const std::optional<QString>& chosen,
                         const std::function<QByteArray()>& csv);
    // The console's error line and the same text in an error pop-up over parent.
    static void showFailure(QWidget* parent, const QString& heading, const QString& line);

    static inline const QString SAVE_FILTERS_TITLE = QStringLiteral("Save event log filter list to File");
    static inline const QString LOAD_FILTERS_TITLE = QStringLiteral("Load event log filter list from File");
    static inline const QString FILTER_FILE_KIND = QStringLiteral("SignalFilter");
    static inline const QString FILTER_FILE_PATTERN = QStringLiteral("*.sfilter");
    // Writes the filter file to the chosen path (".sfilter" added); the error of a failed write.
    static std::optional<QString> saveFilters(const std::optional<QString>& chosen, const QByteArray& json);
    // Reads the chosen filter file; its notes go to standard output, its errors to the console.
    static FilterMap loadFilters(const QString& chosen, const ReadFilters& read);
};

} // namespace gantrel::basic::controllers
