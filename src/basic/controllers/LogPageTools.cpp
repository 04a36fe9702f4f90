#include "basic/controllers/LogPageTools.h"

#include "basic/controllers/FlowLayout.h"
#include "core/helpers/CustomFileChooser.h"
#include "core/helpers/filter_utility/BooleanSignalFilter.h"
#include "core/helpers/filter_utility/MultiChoiceFilter.h"
#include "core/helpers/popups/Confirmation.h"
#include "core/helpers/ui/AutoCompleteComboBoxListener.h"
#include "utility/CheckedFileWriter.h"
#include "utility/OutputConsole.h"
#include "utility/RegularFile.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include "core/helpers/popups/ErrorPopUp.h"

#include "core/helpers/Utilities.h"

#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace gantrel::basic::controllers {

void LogPageTools::print(bool error, const QString& line)
{
    if (auto console = utility::OutputConsole::instance()) {
        if (error)
            console->printError(line);
        else
            console->printMessage(line);
    } else if (error) {
        utility::OutputConsole::error(line);
    } else {
        utility::OutputConsole::message(line);
    }
}

QFont LogPageTools::rowFont()
{
    QFont font(QStringLiteral("Space Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(11);
    return font;
}

void LogPageTools::setUpFilterWidgets(QWidget* root, QRadioButton* trueBox, QRadioButton* falseBox,
                                      QWidget* filtersPane, QWidget* multiChoicePane, QButtonGroup*& booleanGroup,
                                      FlowLayout*& filtersLayout, FlowLayout*& multiChoiceLayout)
{
    booleanGroup = new QButtonGroup(root);
    booleanGroup->setObjectName(QStringLiteral("booleanFilterGroup"));
    if (trueBox)
        booleanGroup->addButton(trueBox);
    if (falseBox)
        booleanGroup->addButton(falseBox);
    if (filtersPane) {
        filtersLayout = new FlowLayout(filtersPane, 5);
        filtersPane->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }
    if (multiChoicePane)
        multiChoiceLayout = new FlowLayout(multiChoicePane, 2);
}

core::helpers::ui::AutoCompleteComboBoxListener* LogPageTools::setUpChooser(QComboBox& chooser, const QStringList& names)
{
    chooser.setEditable(true);
    chooser.addItems(names);
    chooser.setCurrentIndex(-1);
    return new core::helpers::ui::AutoCompleteComboBoxListener(&chooser);
}

bool LogPageTools::anyFilter(const std::optional<FilterMap>& filters)
{
    return filters && !filters->empty();
}

LogPageTools::FilterMap LogPageTools::withFilter(const std::optional<FilterMap>& filters, const FilterPtr& filter)
{
    FilterMap next = filters.value_or(FilterMap{});
    next.put(filter->getName(), filter);
    return next;
}

LogPageTools::FilterMap LogPageTools::withoutFilter(const FilterMap& filters, const QString& name)
{
    FilterMap next;
    for (const auto& [key, filter] : filters)
        if (key != name)
            next.put(key, filter);
    return next;
}

QStringList LogPageTools::showFilterState(const std::optional<FilterMap>& filters, QStringList names,
                                          QPushButton* clearButton, QPushButton* exportButton)
{
    const bool any = anyFilter(filters);
    if (any)
        names.removeIf([&filters](const QString& n) { return filters->contains(n); });
    if (clearButton)
        clearButton->setEnabled(any);
    if (exportButton)
        exportButton->setEnabled(any);
    return names;
}

void LogPageTools::redrawChips(FlowLayout& layout, QWidget& pane, const FilterMap& filters, bool keepSame,
                               const MakeChip& makeChip)
{
    std::size_t kept = 0;
    while (keepSame && static_cast<std::size_t>(layout.count()) > kept && kept < filters.size()) {
        auto* chip = dynamic_cast<LogFilterChip*>(layout.itemAt(static_cast<int>(kept))->widget());
        const auto& [name, filter] = filters.at(kept);
        if (!chip || chip->name() != name || !filter)
            break;
        chip->setFilter(filter); // a new value of the same filter only changes the chip's text
        ++kept;
    }
    while (QLayoutItem* item = layout.takeAt(static_cast<int>(kept))) {
        if (QWidget* chip = item->widget()) {
            chip->hide();
            chip->setParent(nullptr);
            chip->deleteLater();
        }
        delete item;
    }
    for (std::size_t i = kept; i < filters.size(); ++i) {
        const auto& [name, filter] = filters.at(i);
        LogFilterChip* chip = makeChip(name, filter);
        layout.addWidget(chip);
        chip->show();
    }
    layout.activate();
    pane.setMinimumHeight(layout.heightForWidth(std::max(pane.width(), 200)));
    pane.updateGeometry();
}

int LogPageTools::chipsHeight(const FlowLayout* layout, const QWidget* pane)
{
    return pane && layout && !layout->isEmpty() ? layout->heightForWidth(std::max(pane->width(), 200)) : 0;
}

void LogPageTools::hidePopUp(QFrame* popUp)
{
    if (popUp) {
        popUp->lower();
        popUp->hide();
    }
}

void LogPageTools::clearChoices(FlowLayout* layout)
{
    if (layout)
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
}

void LogPageTools::untick(QButtonGroup* group)
{
    if (!group)
        return;
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(false);
    group->setExclusive(true);
}

LogPageTools::FilterPtr LogPageTools::tickedChoices(const FlowLayout* layout, const QList<Value>& values,
                                                    const QString& name)
{
    QList<Value> ticked;
    for (int i = 0; layout && i < layout->count(); ++i) {
        auto* box = qobject_cast<QCheckBox*>(layout->itemAt(i)->widget());
        if (box && box->isChecked() && i < values.size())
            ticked.append(values[i]);
    }
    if (ticked.isEmpty())
        return nullptr;
    return std::make_shared<core::helpers::filter_utility::MultiChoiceFilter>(name, ticked);
}

LogPageTools::FilterPtr LogPageTools::toggleFilter(const QRadioButton* trueBox, const QRadioButton* falseBox,
                                                   const QString& name)
{
    using core::helpers::filter_utility::BooleanSignalFilter;
    if (trueBox && trueBox->isChecked())
        return std::make_shared<BooleanSignalFilter>(name, true);
    if (falseBox && falseBox->isChecked())
        return std::make_shared<BooleanSignalFilter>(name, false);
    return nullptr;
}

void LogPageTools::showCounter(QLabel* label, qsizetype total, qsizetype shown, const Text& text)
{
    if (!label)
        return;
    if (total == 0)
        label->setText(QString());
    else if (shown == total)
        label->setText(text("qor_event.counter_all", QStringLiteral("Showing: %1 logs")).arg(total));
    else
        label->setText(text("qor_event.counter_filtered",
                            QStringLiteral("Showing filtered in: %1    filtered out: %2    of total: %3 logs"))
                           .arg(shown)
                           .arg(total - shown)
                           .arg(total));
}

void LogPageTools::clearTelemetry(QWidget& details)
{
    for (int i = 1; i <= 6; ++i)
        for (const QString& name : {QStringLiteral("telemetry%1").arg(i), QStringLiteral("telemetry%1Val").arg(i)})
            if (auto* label = details.findChild<QLabel*>(name)) {
                label->setText(QString());
                label->hide();
            }
}

void LogPageTools::confirmErase(QWidget* parent, const Text& text, std::function<void()> onErase)
{
    core::helpers::popups::Confirmation::show(
        parent, text("qor_event.delete_popup.header", QStringLiteral("Erase Even Log Memory")),
        text("qor_event.delete_popup.body",
             QStringLiteral("Are you sure you want to erase the event log memory? This action cannot be undone.")),
        text("qor_event.delete_popup.botton_erase", QStringLiteral("Erase")), std::move(onErase),
        // Cancel (or Escape) only closes the pop-up; without an action its button would not show.
        text("qor_event.delete_popup.botton_cancel", QStringLiteral("Cancel")), [] {});
}

std::optional<QString> LogPageTools::askForFile(QMainWindow* owner, const QString& title, const QString& description,
                                                const QString& pattern, bool save, const QString& defaultName)
{
    core::helpers::CustomFileChooser chooser;
    chooser.setTitle(title);
    chooser.getExtensionFilters().append(core::helpers::CustomFileChooser::ExtensionFilter(description, {pattern}));
    chooser.setInitialDirectory();
    return save ? chooser.showSaveDialog(owner, defaultName) : chooser.showOpenDialog(owner);
}

QString LogPageTools::withExtension(const QString& chosen, const QString& extension)
{
    QString path = QFileInfo(chosen).absoluteFilePath();
    if (!path.endsWith(extension))
        path += extension;
    return path;
}

std::optional<QString> LogPageTools::writeSafely(const QString& path, const QByteArray& bytes)
{
    QString error;
    if (!utility::CheckedFileWriter::write(path, bytes, &error))
        return error;
    return std::nullopt;
}

void LogPageTools::saveLogs(QWidget* popUpParent, const std::optional<QString>& chosen,
                            const std::function<QByteArray()>& csv)
{
    if (!chosen)
        return;
    const QString path = withExtension(*chosen, QStringLiteral(".csv"));
    if (const auto error = writeSafely(path, csv()))
        showFailure(popUpParent,
                    core::helpers::Utilities::getLocalizedString(QStringLiteral("qor_event.save_error_popup.header"),
                                                                 QStringLiteral("LOG MEMORY NOT SAVED")),
                    QStringLiteral("Error writing to file: ") + (error->isEmpty() ? QStringLiteral("null") : *error));
    else
        print(false, QStringLiteral("Log memory saved to ") + path);
}

void LogPageTools::showFailure(QWidget* parent, const QString& heading, const QString& line)
{
    print(true, line);
    if (parent)
        core::helpers::popups::ErrorPopUp::show(
            parent, heading, line,
            core::helpers::Utilities::getLocalizedString(QStringLiteral("button.ok"), QStringLiteral("OK")));
}

std::optional<QString> LogPageTools::saveFilters(const std::optional<QString>& chosen, const QByteArray& json)
{
    if (!chosen)
        return std::nullopt;
    return writeSafely(withExtension(*chosen, QStringLiteral(".sfilter")), json);
}

LogPageTools::FilterMap LogPageTools::loadFilters(const QString& chosen, const ReadFilters& read)
{
    LogFilterFile::LoadResult result;
    try {
        result = read(utility::RegularFile::read(chosen, LogFilterFile::MAX_FILE_SIZE));
    } catch (const utility::RegularFileError& e) {
        result.errors.append(LogFilterFile::failureLine(QString::fromUtf8(e.what())));
    }
    for (const QString& note : result.notes)
        utility::OutputConsole::toStandardOutput(note);
    for (const QString& error : result.errors)
        print(true, error);
    return std::move(result.filters);
}

} // namespace gantrel::basic::controllers
