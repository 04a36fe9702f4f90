#include "basic/controllers/QorLogMemoryController.h"

#include "assets/views/ui_QorLogMemoryView.h"
#include "basic/controllers/FlowLayout.h"
#include "basic/controllers/QorLogCsv.h"
#include "basic/controllers/QorLogFilterFile.h"
#include "core/ControllerRegistry.h"
#include "core/ViewLoader.h"
#include "core/helpers/CustomFileChooser.h"
#include "core/helpers/QorLogFilter.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/filter_utility/BooleanSignalFilter.h"
#include "core/helpers/filter_utility/MultiChoiceFilter.h"
#include "core/helpers/popups/Confirmation.h"
#include "core/helpers/popups/ErrorPopUp.h"
#include "core/helpers/ui/AutoCompleteComboBoxListener.h"
#include "core/helpers/ui/MaterialIcon.h"
#include "quorra/display/Display.h"
#include "quorra/display/parameters/DisplayParam.h"
#include "quorra/eventlog/EnumSignal.h"
#include "quorra/eventlog/FlagsSignal.h"
#include "quorra/eventlog/LogReader.h"
#include "utility/CheckedFileWriter.h"
#include "utility/OutputConsole.h"
#include "utility/ProgressNotifier.h"
#include "utility/RegularFile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

namespace gantrel::basic::controllers {

using core::helpers::filter_utility::MultiChoiceFilter;
using core::helpers::filter_utility::SignalValue;
using F = QorLogFiltering;

namespace {

void print(bool error, const QString& line)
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

// The list's face: the bundled monospace stand-in under its family name, 11 px as the column
// widths assume.
QFont rowFont()
{
    QFont font(QStringLiteral("Space Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(11);
    return font;
}

} // namespace

// --- registration -------------------------------------------------------------------------------

void QorLogMemoryController::registerPage(core::ViewLoader& loader)
{
    core::ControllerRegistry::instance().registerFactory(
        CLASS_NAME, [] { return std::make_shared<QorLogMemoryController>(); });
    loader.registerView(VIEW, &core::ViewLoader::formView<Ui::QorLogMemoryView>);
}

// --- the read's progress listener ---------------------------------------------------------------

class QorLogMemoryController::ReadNotifier : public utility::ProgressNotifier
{
public:
    ReadNotifier(QorLogMemoryController* page, quorra::eventlog::LogReader* reader) : m_page(page), m_reader(reader) {}

    void updateProgress(double fraction) override
    {
        QorLogMemoryController* page = m_page;
        QMetaObject::invokeMethod(page, [page, fraction] {
            if (page->m_progressBar)
                page->m_progressBar->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000.0));
        }, Qt::QueuedConnection);
    }

    void updateFinished(bool complete) override
    {
        QorLogMemoryController* page = m_page;
        const QList<Log> all = m_reader->getLogs();
        QMetaObject::invokeMethod(page, [page, all] {
            page->setInData(all);
            page->updateButtons();
        }, Qt::QueuedConnection);
        if (complete) {
            print(false, QStringLiteral("Reading logs finished successfully"));
            return;
        }
        print(true, QStringLiteral("Reading") + (all.isEmpty() ? QString() : QStringLiteral(" some"))
                        + QStringLiteral(" logs failed"));
        // The pop-up is built on the UI thread (ErrorPopUp::show posts it there).
        core::helpers::popups::ErrorPopUp::show(
            page->m_rootStack, page->text("qor_event.read_error_popup.header", QStringLiteral("Error Reading Log Memory")),
            page->text("qor_event.read_error_popup.body",
                       QStringLiteral("An error occurred while reading the log memory. Please try again.")),
            page->text("qor_event.read_error_popup.botton_close", QStringLiteral("CLOSE")), nullptr);
    }

private:
    QorLogMemoryController* m_page;
    quorra::eventlog::LogReader* m_reader;
};

// --- filter chip --------------------------------------------------------------------------------

QorLogMemoryController::FilterComponentStackPane::FilterComponentStackPane(QorLogMemoryController* page, QString name,
                                                                           FilterPtr filter)
    : LogFilterChip(std::move(name), std::move(filter), [page, this](const QString& chipName) {
          if (page->m_activeFilters)
              page->removeFilter(chipName);
          else
              deleteLater();
      })
{
}

// --- life cycle ---------------------------------------------------------------------------------

QorLogMemoryController::QorLogMemoryController() = default;

QorLogMemoryController::~QorLogMemoryController()
{
    if (auto reader = m_reader)
        reader->cancel();
    waitForRead();
    if (m_display)
        m_display->removeAllSubscribers(this);
}

void QorLogMemoryController::waitForRead()
{
    if (m_readTask.joinable())
        m_readTask.join();
}

QString QorLogMemoryController::text(const char* key, const QString& fallback) const
{
    return core::helpers::Utilities::getLocalizedString(m_bundle, QString::fromLatin1(key), fallback);
}

void QorLogMemoryController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    const auto find = [root](auto*& out, const char* name) {
        using T = std::remove_pointer_t<std::remove_reference_t<decltype(out)>>;
        out = root->findChild<T*>(QString::fromLatin1(name));
    };
    QWidget* w = nullptr;
    QPushButton* b = nullptr;
    QFrame* f = nullptr;
    QLineEdit* e = nullptr;
    find(w, "rootStack"); m_rootStack = w;
    find(b, "btnDeleteLogs"); m_btnDeleteLogs = b;
    find(b, "btnSaveLogs"); m_btnSaveLogs = b;
    find(b, "btnReadLogs"); m_btnReadLogs = b;
    QProgressBar* p = nullptr; find(p, "progressBar"); m_progressBar = p;
    QLabel* l = nullptr; find(l, "logCounterLbl"); m_logCounterLbl = l;
    find(w, "logsListParent"); m_logsListParent = w;
    QListWidget* lv = nullptr; find(lv, "logsListView"); m_logsListView = lv;
    find(f, "detailsBox"); m_detailsBox = f;
    find(f, "detailsTelemetryBox"); m_detailsTelemetryBox = f;
    find(b, "btnAddFilters"); m_btnAddFilters = b;
    find(b, "btnClearFilters"); m_btnClearFilters = b;
    find(b, "btnExportFilters"); m_btnExportFilters = b;
    find(b, "btnLoadFilters"); m_btnLoadFilters = b;
    find(b, "btnAddFilter"); m_btnAddFilter = b;
    find(f, "floatingSessionBox"); m_floatingSessionBox = f;
    QComboBox* c = nullptr; find(c, "signalComboBox"); m_signalComboBox = c;
    QStackedWidget* s = nullptr; find(s, "filterInputStack"); m_filterInputStack = s;
    find(w, "blankFilterStack"); m_blankFilterStack = w;
    find(w, "multiChoiceFilterStack"); m_multiChoiceFilterStack = w;
    find(w, "booleanFilterStack"); m_booleanFilterStack = w;
    find(w, "numberFilterStack"); m_numberFilterStack = w;
    find(w, "dateFilterStack"); m_dateFilterStack = w;
    find(w, "multiChoicePane"); m_multiChoicePane = w;
    QRadioButton* r = nullptr;
    find(r, "trueCheckBox"); m_trueCheckBox = r;
    find(r, "falseCheckBox"); m_falseCheckBox = r;
    find(e, "numberMinField"); m_numberMinField = e;
    find(e, "numberMaxField"); m_numberMaxField = e;
    find(e, "dateField1"); m_dateField1 = e;
    find(e, "dateField2"); m_dateField2 = e;
    find(w, "filtersPane"); m_filtersPane = w;

    const auto bind = [this](QAbstractButton* button, void (QorLogMemoryController::*handler)()) {
        if (button)
            connect(button, &QAbstractButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    bind(m_btnReadLogs, &QorLogMemoryController::btnReadLogsClick);
    bind(m_btnDeleteLogs, &QorLogMemoryController::btnDeleteLogsClick);
    bind(m_btnSaveLogs, &QorLogMemoryController::btnSaveLogsClick);
    bind(root->findChild<QPushButton*>(QStringLiteral("btnClose")), &QorLogMemoryController::btnCloseClick);
    bind(m_btnAddFilters, &QorLogMemoryController::addFilters);
    bind(m_btnAddFilter, &QorLogMemoryController::addFilter);
    bind(m_btnClearFilters, &QorLogMemoryController::clearFilters);
    bind(root->findChild<QPushButton*>(QStringLiteral("btnCloseFilterPopUp")), &QorLogMemoryController::closeFilterPopUp);
    bind(m_btnExportFilters, &QorLogMemoryController::exportFilters);
    bind(m_btnLoadFilters, &QorLogMemoryController::loadFilters);

    m_booleanFilterGroup = new QButtonGroup(root);
    m_booleanFilterGroup->setObjectName(QStringLiteral("booleanFilterGroup"));
    if (m_trueCheckBox)
        m_booleanFilterGroup->addButton(m_trueCheckBox);
    if (m_falseCheckBox)
        m_booleanFilterGroup->addButton(m_falseCheckBox);
    if (m_filtersPane) {
        m_filtersLayout = new FlowLayout(m_filtersPane, 5);
        m_filtersPane->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    }
    if (m_multiChoicePane)
        m_multiChoiceLayout = new FlowLayout(m_multiChoicePane, 2);
}

void QorLogMemoryController::onLoad()
{
    const auto module = display();
    if (!module)
        return;
    module->registerSubscriber<quorra::ModuleState>(
        this, module->getConnectivityProperty(),
        [this](const quorra::ModuleState& state) {
            // Delivered on the UI thread (this object is the context).
            updateButtons();
            if (state == quorra::ModuleState::APP_CONNECTED) {
                setInData({});
                if (m_progressBar)
                    m_progressBar->setValue(0);
            }
        },
        this);
}

void QorLogMemoryController::onLayOut()
{
    prepareView();
    updateButtons();
}

void QorLogMemoryController::prepareView()
{
    using core::auth::AuthRoles;
    const AuthRoles r = role();
    if (m_btnSaveLogs)
        m_btnSaveLogs->setVisible(core::auth::isInternal(r));
    if (m_btnDeleteLogs)
        m_btnDeleteLogs->setVisible(static_cast<int>(r) >= static_cast<int>(AuthRoles::OEM));
    if (m_btnReadLogs)
        m_btnReadLogs->setVisible(true);

    if (m_signalComboBox) {
        m_signalComboBox->setEditable(true);
        m_signalComboBox->addItems(F::allFilterNames());
        m_signalComboBox->setCurrentIndex(-1);
        m_autoComplete = new core::helpers::ui::AutoCompleteComboBoxListener(m_signalComboBox);
        connect(m_signalComboBox, &QComboBox::currentTextChanged, this, [this](const QString& value) {
            layoutFilterStackPane(value.isEmpty() ? std::nullopt : std::optional<QString>(value));
        });
    }
    if (m_numberMinField) {
        for (QLineEdit* field : {m_numberMinField.data(), m_numberMaxField.data()})
            connect(field, &QLineEdit::textChanged, this, [this] {
                if (m_inputKind == InputKind::Integer || m_inputKind == InputKind::Double)
                    updateNumberFilter(m_inputKind == InputKind::Integer);
            });
        for (QLineEdit* field : {m_dateField1.data(), m_dateField2.data()})
            connect(field, &QLineEdit::textChanged, this, [this] {
                if (m_inputKind == InputKind::Date)
                    updateDateFilter();
            });
    }
    if (m_booleanFilterGroup)
        connect(m_booleanFilterGroup, &QButtonGroup::buttonToggled, this, [this] {
            if (m_inputKind == InputKind::Toggle)
                updateToggleFilter();
        });
    if (m_floatingSessionBox) {
        m_popUpOrigin = m_floatingSessionBox->pos();
        m_floatingSessionBox->hide();
    }
    if (m_rootStack)
        for (int i = 0; i < 7; ++i)
            if (auto* header = m_rootStack->findChild<QLabel*>(QStringLiteral("columnHeader%1").arg(i)))
                header->setFont(rowFont());
    if (m_logsListView)
        connect(m_logsListView, &QListWidget::currentRowChanged, this, [this] { onSelectionChanged(); });
    if (m_btnAddFilter)
        m_btnAddFilter->setEnabled(false);
    onActiveFiltersChanged();
    resetView();
}

// --- reading and erasing ------------------------------------------------------------------------

std::unique_ptr<quorra::eventlog::LogReader> QorLogMemoryController::makeReader(std::shared_ptr<connectivity::CANif> can)
{
    return std::make_unique<quorra::eventlog::LogReader>(std::move(can));
}

void QorLogMemoryController::btnReadLogsClick()
{
    const auto module = display();
    if (!module || module->getState() != quorra::ModuleState::APP_CONNECTED)
        return;
    if (static_cast<std::int64_t>(module->getRawFWVersion()) < quorra::eventlog::LogReader::FIRST_SUPPORTED_FW_VERSION)
        return;
    if (m_isReading.load())
        return;
    waitForRead(); // the previous task has ended its read; let it finish entirely
    m_isReading.store(true);
    setInData({});
    if (m_progressBar)
        m_progressBar->setValue(0);
    updateButtons();

    std::shared_ptr<quorra::eventlog::LogReader> reader = makeReader(module->getCaNif());
    m_reader = reader;
    m_readTask = utility::WorkerThread("Event Log Reader", [this, reader](std::stop_token) {
        try {
            ReadNotifier notifier(this, reader.get());
            reader->read(&notifier, [this](const QList<Log>& sector) {
                QMetaObject::invokeMethod(this, [this, sector] { appendInData(sector); }, Qt::QueuedConnection);
            });
        } catch (const std::exception& error) {
            print(true, QStringLiteral("Reading logs failed: ") + QString::fromUtf8(error.what()));
        }
        m_isReading.store(false);
        QMetaObject::invokeMethod(this, [this] { updateButtons(); }, Qt::QueuedConnection);
    });
}

void QorLogMemoryController::btnDeleteLogsClick()
{
    QPointer<QorLogMemoryController> self(this);
    core::helpers::popups::Confirmation::show(
        m_rootStack, text("qor_event.delete_popup.header", QStringLiteral("Erase Even Log Memory")),
        text("qor_event.delete_popup.body",
             QStringLiteral("Are you sure you want to erase the event log memory? This action cannot be undone.")),
        text("qor_event.delete_popup.botton_erase", QStringLiteral("Erase")),
        [self] {
            if (self)
                self->eraseConfirmed();
        },
        // Cancel (or Escape) only closes the pop-up; without an action its button would not show.
        text("qor_event.delete_popup.botton_cancel", QStringLiteral("Cancel")), [] {});
}

void QorLogMemoryController::eraseConfirmed()
{
    const auto module = display();
    const bool sent = module && module->executeParameter(quorra::display::parameters::DisplayParam::EventLogErase);
    if (!sent)
        print(true, QStringLiteral("Erasing the event log failed"));
    btnReadLogsClick();
}

// --- lists and buttons --------------------------------------------------------------------------

void QorLogMemoryController::setInData(QList<Log> records)
{
    m_inData = std::move(records);
    updateRoleFilteredData();
}

void QorLogMemoryController::appendInData(const QList<Log>& records)
{
    m_inData.append(records);
    updateRoleFilteredData();
}

void QorLogMemoryController::updateRoleFilteredData()
{
    m_roleFilteredData = core::helpers::QorLogFilter::filterLogsByRole(m_inData, role());
    updateFilteredData();
}

void QorLogMemoryController::updateFilteredData()
{
    m_filteredData = F::apply(m_roleFilteredData, m_activeFilters);
    fillRows();
    updateCounterLabel();
    updateButtons();
}

void QorLogMemoryController::updateButtons()
{
    const auto module = display();
    const bool connected = module && module->getState() == quorra::ModuleState::APP_CONNECTED;
    const bool reading = m_isReading.load();
    if (m_btnReadLogs)
        m_btnReadLogs->setEnabled(!reading && connected);
    if (m_btnDeleteLogs)
        m_btnDeleteLogs->setEnabled(!reading && connected);
    if (m_btnSaveLogs)
        m_btnSaveLogs->setEnabled(!reading && !m_filteredData.isEmpty());
}

void QorLogMemoryController::updateCounterLabel()
{
    if (!m_logCounterLbl)
        return;
    const auto total = m_roleFilteredData.size();
    const auto shown = m_filteredData.size();
    if (total == 0)
        m_logCounterLbl->setText(QString());
    else if (shown == total)
        m_logCounterLbl->setText(text("qor_event.counter_all", QStringLiteral("Showing: %1 logs")).arg(total));
    else
        m_logCounterLbl->setText(
            text("qor_event.counter_filtered",
                 QStringLiteral("Showing filtered in: %1    filtered out: %2    of total: %3 logs"))
                .arg(shown)
                .arg(total - shown)
                .arg(total));
}

void QorLogMemoryController::resetView()
{
    if (m_detailsBox)
        m_detailsBox->hide();
}

// --- list rows and details ----------------------------------------------------------------------

QWidget* QorLogMemoryController::makeRow(int index, const Log& log) const
{
    auto* row = new QWidget;
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(5, 1, 0, 1);
    box->setSpacing(10);
    const quorra::Event& event = log.getEvent();
    const std::pair<QString, int> cells[] = {
        {QString::number(index + 1), 35},
        {event.getCode(), 70},
        {F::formatDate(log.getDate()), 175},
        {quorra::toString(event.getEventSeverity()), 80},
        {quorra::toString(event.getDeviceType()), 120},
        {log.isActive() ? QStringLiteral("ON") : QStringLiteral("OFF"), 80},
        {F::eventName(event), -1},
    };
    const QFont font = rowFont();
    for (const auto& [value, width] : cells) {
        auto* label = new QLabel(value, row);
        label->setFont(font);
        if (width > 0)
            label->setFixedWidth(width);
        else
            label->setMinimumWidth(150);
        box->addWidget(label, width > 0 ? 0 : 1);
    }
    return row;
}

void QorLogMemoryController::fillRows()
{
    if (!m_logsListView)
        return;
    const QSignalBlocker block(m_logsListView);
    m_logsListView->clear();
    for (int i = 0; i < m_filteredData.size(); ++i) {
        auto* item = new QListWidgetItem(m_logsListView);
        QWidget* row = makeRow(i, m_filteredData[i]);
        item->setSizeHint(row->sizeHint());
        m_logsListView->setItemWidget(item, row);
    }
    // The list lost its selection: the details pane goes with it.
    onSelectionChanged();
}

void QorLogMemoryController::btnCloseClick()
{
    if (m_logsListView) {
        m_logsListView->setCurrentRow(-1);
        m_logsListView->clearSelection();
    }
    onSelectionChanged();
}

void QorLogMemoryController::onSelectionChanged()
{
    const int row = m_logsListView ? m_logsListView->currentRow() : -1;
    if (row < 0 || row >= m_filteredData.size()) {
        resetView();
        return;
    }
    showDetails(m_filteredData[row]);
}

void QorLogMemoryController::showDetails(const Log& log)
{
    if (!m_detailsBox)
        return;
    const auto set = [this](const char* name, const QString& value) {
        if (auto* label = m_detailsBox->findChild<QLabel*>(QString::fromLatin1(name)))
            label->setText(value);
    };
    const quorra::Event& event = log.getEvent();
    m_detailsBox->setEnabled(true);
    const QString code = event.getCode();
    set("detailsEventCodeVal", code.isNull() ? QStringLiteral("null") : code);
    set("detailsLoggerFwVersionVal", log.getHmiVersionString());
    set("detailsEventNameVal", F::eventName(event));
    set("detailsEventDateVal", F::formatDate(log.getDate()));
    set("detailsDeviceTypeVal", quorra::toString(event.getDeviceType()));
    set("detailsEventSeverityVal", quorra::toString(event.getEventSeverity()));
    set("detailsFwVersionVal", log.getDeviceFwVersionString());
    set("detailsHwVersionVal", QString::number(log.getDeviceHwVersion()));
    set("detailsDeviceStatusVal", quorra::toString(log.getDeviceStatus()));
    set("detailsInBootloaderModeVal", log.isDeviceInBootloaderMode() ? QStringLiteral("YES") : QStringLiteral("NO"));
    for (int i = 1; i <= 6; ++i)
        for (const QString& name : {QStringLiteral("telemetry%1").arg(i), QStringLiteral("telemetry%1Val").arg(i)})
            if (auto* label = m_detailsBox->findChild<QLabel*>(name)) {
                label->setText(QString());
                label->hide();
            }
    int i = 0;
    for (const auto& [name, value] : log.getTelemetryFormatted()) {
        if (++i > 6)
            break;
        auto* nameLabel = m_detailsBox->findChild<QLabel*>(QStringLiteral("telemetry%1").arg(i));
        auto* valueLabel = m_detailsBox->findChild<QLabel*>(QStringLiteral("telemetry%1Val").arg(i));
        if (nameLabel && valueLabel) {
            nameLabel->setText(name + QLatin1Char(':'));
            valueLabel->setText(value);
            nameLabel->show();
            valueLabel->show();
        }
    }
    if (m_detailsTelemetryBox) {
        m_detailsTelemetryBox->setEnabled(i > 0);
        m_detailsTelemetryBox->setVisible(i > 0);
    }
    m_detailsBox->show();
    m_detailsBox->raise();
}

// --- filter editor ------------------------------------------------------------------------------

void QorLogMemoryController::addFilters()
{
    if (!m_floatingSessionBox)
        return;
    placeFilterPopUp();
    m_floatingSessionBox->show();
    m_floatingSessionBox->raise();
}

void QorLogMemoryController::closeFilterPopUp()
{
    if (m_floatingSessionBox) {
        m_floatingSessionBox->lower();
        m_floatingSessionBox->hide();
    }
}

void QorLogMemoryController::placeFilterPopUp()
{
    if (!m_floatingSessionBox)
        return;
    const int chipsHeight = m_filtersPane && m_filtersLayout && !m_filtersLayout->isEmpty()
                                ? m_filtersLayout->heightForWidth(std::max(m_filtersPane->width(), 200))
                                : 0;
    m_floatingSessionBox->move(m_popUpOrigin + QPoint(0, chipsHeight));
}

QString QorLogMemoryController::chosenName() const
{
    return m_signalComboBox ? m_signalComboBox->currentText() : QString();
}

void QorLogMemoryController::setTempFilter(FilterPtr filter)
{
    m_tempFilter = std::move(filter);
    if (m_btnAddFilter)
        m_btnAddFilter->setEnabled(m_tempFilter != nullptr);
}

void QorLogMemoryController::layoutFilterStackPane(const std::optional<QString>& name)
{
    if (m_filterInputStack && m_blankFilterStack)
        m_filterInputStack->setCurrentWidget(m_blankFilterStack);
    setTempFilter(nullptr);
    m_inputKind = InputKind::None;
    m_inputName = name.value_or(QString());
    if (m_multiChoiceLayout)
        while (QLayoutItem* item = m_multiChoiceLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    if (m_booleanFilterGroup) {
        m_booleanFilterGroup->setExclusive(false);
        for (QAbstractButton* b : m_booleanFilterGroup->buttons())
            b->setChecked(false);
        m_booleanFilterGroup->setExclusive(true);
    }
    for (QLineEdit* field : {m_numberMinField.data(), m_numberMaxField.data(), m_dateField1.data(), m_dateField2.data()})
        if (field) {
            const QSignalBlocker block(field);
            field->clear();
            field->setStyleSheet(QString());
        }
    if (!name)
        return;

    QList<std::pair<QString, SignalValue>> choices;
    const auto showChoices = [&] {
        for (const auto& [label, value] : choices) {
            auto* box = new QCheckBox(label, m_multiChoicePane);
            box->setProperty("choiceIndex", static_cast<int>(m_multiChoiceLayout->count()));
            m_multiChoiceLayout->addWidget(box);
            connect(box, &QCheckBox::toggled, this, [this] { updateMultiChoiceFilter(); });
        }
        m_inputKind = InputKind::Multi;
        if (m_filterInputStack)
            m_filterInputStack->setCurrentWidget(m_multiChoiceFilterStack);
    };
    m_choiceValues.clear();
    if (const auto* const* found = F::signalMap().find(*name)) {
        const quorra::eventlog::Signal& signal = **found;
        switch (signal.kind()) {
        case quorra::eventlog::SignalKind::Enum:
            for (const auto& c : static_cast<const quorra::eventlog::EnumSignal&>(signal).allValues())
                choices.append({c.text(), F::signalConstantValue(c)});
            break;
        case quorra::eventlog::SignalKind::Flags:
            for (const auto& c : static_cast<const quorra::eventlog::FlagsSignal&>(signal).allValues())
                choices.append({c.text(), F::signalConstantValue(c)});
            break;
        case quorra::eventlog::SignalKind::Integer:
        case quorra::eventlog::SignalKind::Double:
            m_inputKind = signal.kind() == quorra::eventlog::SignalKind::Integer ? InputKind::Integer : InputKind::Double;
            if (m_filterInputStack)
                m_filterInputStack->setCurrentWidget(m_numberFilterStack);
            return;
        case quorra::eventlog::SignalKind::Boolean:
            m_inputKind = InputKind::Toggle;
            if (m_filterInputStack)
                m_filterInputStack->setCurrentWidget(m_booleanFilterStack);
            return;
        }
    } else if (*name == F::EVENT_CODE) {
        for (const QString& key : F::allEventCodes())
            choices.append({key, SignalValue(key)});
    } else if (*name == F::SEVERITY) {
        for (int i = 0; i < 5; ++i) {
            const auto v = static_cast<quorra::EventSeverity>(i);
            choices.append({quorra::toString(v), F::severityValue(v)});
        }
    } else if (*name == F::DEVICE_ROLE) {
        using quorra::DeviceRole;
        for (DeviceRole v : {DeviceRole::MOTOR, DeviceRole::BATTERY, DeviceRole::DISPLAY, DeviceRole::TS,
                             DeviceRole::GEAR_SENSOR, DeviceRole::IOT})
            choices.append({quorra::toString(v), F::roleValue(v)});
    } else if (*name == F::DEVICE_TYPE) {
        using quorra::ModuleType;
        for (ModuleType v : {ModuleType::HARTH_HUB, ModuleType::GLIMRA_HUB, ModuleType::MOTOR_F4, ModuleType::MOTOR_G4,
                             ModuleType::VESSA430_S, ModuleType::VESSA480_P, ModuleType::TORQUE_SENSOR, ModuleType::NA})
            choices.append({quorra::toString(v), F::typeValue(v)});
    } else if (*name == F::DEVICE_STATUS) {
        using quorra::DeviceStatus;
        for (DeviceStatus v : {DeviceStatus::ERROR, DeviceStatus::WARNING, DeviceStatus::IN_BOOTLOADER_MODE,
                               DeviceStatus::BL_UPDATER, DeviceStatus::NORMAL, DeviceStatus::SILENT_ERROR,
                               DeviceStatus::FCT_TEST_MODE})
            choices.append({quorra::toString(v), F::statusValue(v)});
    } else if (*name == F::DATE) {
        m_inputKind = InputKind::Date;
        if (m_filterInputStack)
            m_filterInputStack->setCurrentWidget(m_dateFilterStack);
        return;
    } else if (*name == F::STATE || *name == F::BOOTLOADER_MODE) {
        m_inputKind = InputKind::Toggle;
        if (m_filterInputStack)
            m_filterInputStack->setCurrentWidget(m_booleanFilterStack);
        return;
    } else {
        return;
    }
    for (const auto& [label, value] : choices)
        m_choiceValues.append(value);
    if (m_multiChoiceLayout)
        showChoices();
}

void QorLogMemoryController::updateMultiChoiceFilter()
{
    QList<SignalValue> ticked;
    for (int i = 0; m_multiChoiceLayout && i < m_multiChoiceLayout->count(); ++i) {
        auto* box = qobject_cast<QCheckBox*>(m_multiChoiceLayout->itemAt(i)->widget());
        if (box && box->isChecked() && i < m_choiceValues.size())
            ticked.append(m_choiceValues[i]);
    }
    setTempFilter(ticked.isEmpty() ? nullptr : std::make_shared<MultiChoiceFilter>(m_inputName, ticked));
}

void QorLogMemoryController::updateNumberFilter(bool integer)
{
    const QString lo = m_numberMinField->text();
    const QString hi = m_numberMaxField->text();
    FilterPtr filter = integer ? F::integerRange(m_inputName, lo, hi) : F::realRange(m_inputName, lo, hi);
    const QString style = filter ? QString() : QStringLiteral("border-bottom: 2px solid #d32f2f;");
    m_numberMinField->setStyleSheet(style);
    m_numberMaxField->setStyleSheet(style);
    setTempFilter(std::move(filter));
}

void QorLogMemoryController::updateDateFilter()
{
    for (QLineEdit* field : {m_dateField1.data(), m_dateField2.data()})
        field->setStyleSheet(F::parseDate(field->text()) ? QString() : QStringLiteral("border-bottom: 2px solid #d32f2f;"));
    setTempFilter(F::dateRange(m_inputName, m_dateField1->text(), m_dateField2->text()));
}

void QorLogMemoryController::updateToggleFilter()
{
    if (m_trueCheckBox && m_trueCheckBox->isChecked())
        setTempFilter(std::make_shared<core::helpers::filter_utility::BooleanSignalFilter>(m_inputName, true));
    else if (m_falseCheckBox && m_falseCheckBox->isChecked())
        setTempFilter(std::make_shared<core::helpers::filter_utility::BooleanSignalFilter>(m_inputName, false));
    else
        setTempFilter(nullptr);
}

void QorLogMemoryController::addFilter()
{
    if (!m_tempFilter)
        return;
    FilterMap next = m_activeFilters.value_or(FilterMap{});
    next.put(m_tempFilter->getName(), m_tempFilter);
    setTempFilter(nullptr);
    setActiveFilters(std::move(next));
}

void QorLogMemoryController::removeFilter(const QString& name)
{
    if (!m_activeFilters)
        return;
    FilterMap next;
    for (const auto& [key, filter] : *m_activeFilters)
        if (key != name)
            next.put(key, filter);
    setActiveFilters(std::move(next));
}

void QorLogMemoryController::clearFilters() { setActiveFilters(std::nullopt); }

void QorLogMemoryController::setActiveFilters(std::optional<FilterMap> filters)
{
    m_activeFilters = std::move(filters);
    onActiveFiltersChanged();
}

void QorLogMemoryController::onActiveFiltersChanged()
{
    const bool any = m_activeFilters && !m_activeFilters->empty();
    QStringList names = F::allFilterNames();
    if (any)
        names.removeIf([this](const QString& n) { return m_activeFilters->contains(n); });
    if (m_btnClearFilters)
        m_btnClearFilters->setEnabled(any);
    if (m_btnExportFilters)
        m_btnExportFilters->setEnabled(any);
    reDrawFilterPane(any ? *m_activeFilters : FilterMap{});
    if (m_signalComboBox) {
        // The chooser's value stays as it is.
        const QString current = m_signalComboBox->currentText();
        const QSignalBlocker block(m_signalComboBox);
        m_signalComboBox->clear();
        m_signalComboBox->addItems(names);
        m_signalComboBox->setCurrentIndex(-1);
        m_signalComboBox->setEditText(current);
        if (m_autoComplete)
            m_autoComplete->setData(names);
    }
    updateFilteredData();
}

void QorLogMemoryController::reDrawFilterPane(const FilterMap& filters)
{
    if (!m_filtersLayout)
        return;
    // A chip may be the one whose click got here: it goes once its event has returned.
    while (QLayoutItem* item = m_filtersLayout->takeAt(0)) {
        if (QWidget* chip = item->widget()) {
            chip->hide();
            chip->setParent(nullptr);
            chip->deleteLater();
        }
        delete item;
    }
    for (const auto& [name, filter] : filters) {
        auto* chip = new FilterComponentStackPane(this, name, filter);
        m_filtersLayout->addWidget(chip);
        chip->show();
    }
    m_filtersLayout->activate();
    m_filtersPane->setMinimumHeight(m_filtersLayout->heightForWidth(std::max(m_filtersPane->width(), 200)));
    m_filtersPane->updateGeometry();
    placeFilterPopUp();
}

// --- files --------------------------------------------------------------------------------------

std::optional<QString> QorLogMemoryController::chooseFile(const QString& title, const QString& description,
                                                          const QString& pattern, bool save)
{
    core::helpers::CustomFileChooser chooser;
    chooser.setTitle(title);
    chooser.getExtensionFilters().append(core::helpers::CustomFileChooser::ExtensionFilter(description, {pattern}));
    chooser.setInitialDirectory();
    return save ? chooser.showSaveDialog(getPrimaryStage()) : chooser.showOpenDialog(getPrimaryStage());
}

namespace {

// Writes the bytes through a temporary file in the target folder and renames it into place;
// a failure leaves any older file untouched and no partial file behind.
std::optional<QString> writeSafely(const QString& path, const QByteArray& bytes)
{
    QString error;
    if (!utility::CheckedFileWriter::write(path, bytes, &error))
        return error;
    return std::nullopt;
}

} // namespace

void QorLogMemoryController::btnSaveLogsClick()
{
    const auto chosen = chooseFile(QStringLiteral("Save Log Memory"), QStringLiteral("CSV"), QStringLiteral("*.csv"), true);
    if (!chosen)
        return;
    QString path = QFileInfo(*chosen).absoluteFilePath();
    if (!path.endsWith(QStringLiteral(".csv")))
        path += QStringLiteral(".csv");
    if (const auto error = writeSafely(path, QorLogCsv::build(m_roleFilteredData)))
        print(true, QStringLiteral("Error writing to file: ") + (error->isEmpty() ? QStringLiteral("null") : *error));
    else
        print(false, QStringLiteral("Log memory saved to ") + path);
}

void QorLogMemoryController::exportFilters()
{
    if (!m_activeFilters || m_activeFilters->empty())
        return;
    const QByteArray json = QorLogFilterFile::write(*m_activeFilters);
    const auto chosen = chooseFile(QStringLiteral("Save event log filter list to File"), QStringLiteral("SignalFilter"),
                                   QStringLiteral("*.sfilter"), true);
    if (!chosen)
        return;
    QString path = QFileInfo(*chosen).absoluteFilePath();
    if (!path.endsWith(QStringLiteral(".sfilter")))
        path += QStringLiteral(".sfilter");
    if (const auto error = writeSafely(path, json)) {
        utility::OutputConsole::toStandardOutput(QStringLiteral("Failed to save file"));
        print(true, QStringLiteral("Failed to save file: ") + *error);
    }
}

void QorLogMemoryController::loadFilters()
{
    const auto chosen = chooseFile(QStringLiteral("Load event log filter list from File"), QStringLiteral("SignalFilter"),
                                   QStringLiteral("*.sfilter"), false);
    if (!chosen)
        return;
    QorLogFilterFile::LoadResult result;
    try {
        result = QorLogFilterFile::read(utility::RegularFile::read(*chosen, QorLogFilterFile::MAX_FILE_SIZE));
    } catch (const utility::RegularFileError& e) {
        result.errors.append(QStringLiteral("Failed to load filters from file: ") + QString::fromStdString(e.what()));
    }
    for (const QString& note : result.notes)
        utility::OutputConsole::toStandardOutput(note);
    for (const QString& error : result.errors)
        print(true, error);
    if (!result.filters.empty())
        setActiveFilters(std::move(result.filters));
}

} // namespace gantrel::basic::controllers
