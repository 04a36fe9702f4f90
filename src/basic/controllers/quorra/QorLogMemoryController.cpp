#include "basic/controllers/quorra/QorLogMemoryController.h"

#include "assets/views/ui_QorLogMemoryView.h"
#include "basic/controllers/FlowLayout.h"
#include "basic/controllers/KV1LogMemoryRowDelegate.h"
#include "basic/controllers/LogPageTools.h"
#include "basic/controllers/quorra/QorLogCsv.h"
#include "basic/controllers/quorra/QorLogFilterFile.h"
#include "basic/controllers/quorra/QorLogMemoryRowModel.h"
#include "core/ControllerRegistry.h"
#include "core/ViewLoader.h"
#include "core/helpers/quorra/QorLogFilter.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/popups/ErrorPopUp.h"
#include "core/helpers/ui/AutoCompleteComboBoxListener.h"
#include "core/helpers/ui/MaterialIcon.h"
#include "quorra/DeviceRole.h"
#include "quorra/VersionUtil.h"
#include "quorra/display/Display.h"
#include "quorra/display/parameters/DisplayParam.h"
#include "quorra/eventlog/EnumSignal.h"
#include "quorra/eventlog/FlagsSignal.h"
#include "quorra/eventlog/LogReader.h"
#include "utility/OutputConsole.h"
#include "utility/ProgressNotifier.h"
#include "utility/QueuedCall.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

namespace gantrel::basic::controllers {

using core::helpers::filter_utility::SignalValue;
using F = QorLogFiltering;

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
        utility::QueuedCall::post(page, [page, fraction] {
            if (page->m_progressBar)
                page->m_progressBar->setValue(static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 1000.0));
        });
    }

    void updateFinished(bool complete) override
    {
        QorLogMemoryController* page = m_page;
        const QList<Log> all = m_reader->getLogs();
        utility::QueuedCall::post(page, [page, all] {
            page->setInData(all);
            page->updateButtons();
        });
        if (complete) {
            LogPageTools::print(false, QStringLiteral("Reading logs finished successfully"));
            return;
        }
        LogPageTools::print(true, QStringLiteral("Reading") + (all.isEmpty() ? QString() : QStringLiteral(" some"))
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

LogPageTools::Text QorLogMemoryController::textLookup() const
{
    return [this](const char* key, const QString& fallback) { return text(key, fallback); };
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
    QListView* lv = nullptr; find(lv, "logsListView"); m_logsListView = lv;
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

    LogPageTools::connectButtons(this, root);

    LogPageTools::setUpFilterWidgets(root, m_trueCheckBox, m_falseCheckBox, m_filtersPane, m_multiChoicePane,
                                     m_booleanFilterGroup, m_filtersLayout, m_multiChoiceLayout);
    if (m_logsListView) {
        // Rows are painted from the model, only those on screen; a filter change is one reset.
        m_rowModel = new QorLogMemoryRowModel(m_logsListView);
        m_logsListView->setModel(m_rowModel);
        m_logsListView->setItemDelegate(
            new KV1LogMemoryRowDelegate(LogPageTools::rowFont(), m_logsListView, {35, 70, 175, 80, 120, 80}));
        m_logsListView->setUniformItemSizes(true);
        m_logsListView->setSelectionMode(QAbstractItemView::SingleSelection);
        m_logsListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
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
        m_autoComplete = LogPageTools::setUpChooser(*m_signalComboBox, F::allFilterNames());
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
                header->setFont(LogPageTools::rowFont());
    if (m_logsListView)
        connect(m_logsListView->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this] { onSelectionChanged(); });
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
    if (static_cast<std::int64_t>(module->getRawFWVersion()) < quorra::eventlog::LogReader::FIRST_SUPPORTED_FW_VERSION) {
        // Nothing is read; the console says why, so the button is not silently dead.
        const auto minimum = static_cast<std::uint64_t>(quorra::eventlog::LogReader::FIRST_SUPPORTED_FW_VERSION);
        LogPageTools::print(true, QStringLiteral("The display's firmware ")
                                      + quorra::VersionUtil::parseVersion(quorra::DeviceRole::DISPLAY, module->getRawFWVersion())
                                      + QStringLiteral(" keeps no event log this tool can read (")
                                      + quorra::VersionUtil::parseVersion(quorra::DeviceRole::DISPLAY, minimum)
                                      + QStringLiteral(" or later is needed)"));
        return;
    }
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
                utility::QueuedCall::post(this, [this, sector] { appendInData(sector); });
            });
        } catch (const std::exception& error) {
            LogPageTools::print(true, QStringLiteral("Reading logs failed: ") + QString::fromUtf8(error.what()));
        }
        m_isReading.store(false);
        utility::QueuedCall::post(this, [this] { updateButtons(); });
    });
}

void QorLogMemoryController::btnDeleteLogsClick()
{
    QPointer<QorLogMemoryController> self(this);
    LogPageTools::confirmErase(m_rootStack, textLookup(), [self] {
        if (self)
            self->eraseConfirmed();
    });
}

void QorLogMemoryController::eraseConfirmed()
{
    const auto module = display();
    const bool sent = module && module->executeParameter(quorra::display::parameters::DisplayParam::EventLogErase);
    if (sent)
        LogPageTools::print(false, QStringLiteral("Event log erase sent to the display"));
    else
        LogPageTools::showFailure(m_rootStack, text("qor_event.erase_error_popup.header", QStringLiteral("EVENT LOG NOT ERASED")),
                                  QStringLiteral("Erasing the event log failed"));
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
    LogPageTools::showCounter(m_logCounterLbl, m_roleFilteredData.size(), m_filteredData.size(), textLookup());
}

void QorLogMemoryController::resetView()
{
    if (m_detailsBox)
        m_detailsBox->hide();
}

// --- list rows and details ----------------------------------------------------------------------

void QorLogMemoryController::fillRows()
{
    if (!m_rowModel)
        return;
    // One reset, whatever the number of rows; the selection goes with it, and the details too.
    m_rowModel->setRecords(m_filteredData);
    onSelectionChanged();
}

void QorLogMemoryController::btnCloseClick()
{
    if (m_logsListView) {
        m_logsListView->setCurrentIndex(QModelIndex());
        m_logsListView->clearSelection();
    }
    onSelectionChanged();
}

void QorLogMemoryController::onSelectionChanged()
{
    const int row = m_logsListView && m_logsListView->currentIndex().isValid() ? m_logsListView->currentIndex().row() : -1;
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
    LogPageTools::clearTelemetry(*m_detailsBox);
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

void QorLogMemoryController::closeFilterPopUp() { LogPageTools::hidePopUp(m_floatingSessionBox); }

void QorLogMemoryController::placeFilterPopUp()
{
    if (m_floatingSessionBox)
        m_floatingSessionBox->move(m_popUpOrigin + QPoint(0, LogPageTools::chipsHeight(m_filtersLayout, m_filtersPane)));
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
    LogPageTools::clearChoices(m_multiChoiceLayout);
    LogPageTools::untick(m_booleanFilterGroup);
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
    setTempFilter(LogPageTools::tickedChoices(m_multiChoiceLayout, m_choiceValues, m_inputName));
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
    setTempFilter(LogPageTools::toggleFilter(m_trueCheckBox, m_falseCheckBox, m_inputName));
}

void QorLogMemoryController::addFilter()
{
    if (!m_tempFilter)
        return;
    FilterMap next = LogPageTools::withFilter(m_activeFilters, m_tempFilter);
    setTempFilter(nullptr);
    setActiveFilters(std::move(next));
}

void QorLogMemoryController::removeFilter(const QString& name)
{
    if (m_activeFilters)
        setActiveFilters(LogPageTools::withoutFilter(*m_activeFilters, name));
}

void QorLogMemoryController::clearFilters() { setActiveFilters(std::nullopt); }

void QorLogMemoryController::setActiveFilters(std::optional<FilterMap> filters)
{
    m_activeFilters = std::move(filters);
    onActiveFiltersChanged();
}

void QorLogMemoryController::onActiveFiltersChanged()
{
    const bool any = LogPageTools::anyFilter(m_activeFilters);
    const QStringList names =
        LogPageTools::showFilterState(m_activeFilters, F::allFilterNames(), m_btnClearFilters, m_btnExportFilters);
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
    // A chip of the same filter at the same place stays; the others go and new ones come.
    LogPageTools::redrawChips(*m_filtersLayout, *m_filtersPane, filters, true,
                              [this](const QString& name, const FilterPtr& filter) {
                                  return new FilterComponentStackPane(this, name, filter);
                              });
    placeFilterPopUp();
}

// --- files --------------------------------------------------------------------------------------

std::optional<QString> QorLogMemoryController::chooseFile(const QString& title, const QString& description,
                                                          const QString& pattern, bool save)
{
    return LogPageTools::askForFile(getPrimaryStage(), title, description, pattern, save);
}

void QorLogMemoryController::btnSaveLogsClick()
{
    LogPageTools::saveLogs(m_rootStack,
                           chooseFile(QStringLiteral("Save Log Memory"), QStringLiteral("CSV"), QStringLiteral("*.csv"), true),
                           [this] { return QorLogCsv::build(m_roleFilteredData); });
}

void QorLogMemoryController::exportFilters()
{
    if (!LogPageTools::anyFilter(m_activeFilters))
        return;
    const QByteArray json = QorLogFilterFile::write(*m_activeFilters);
    const auto chosen = chooseFile(LogPageTools::SAVE_FILTERS_TITLE, LogPageTools::FILTER_FILE_KIND,
                                   LogPageTools::FILTER_FILE_PATTERN, true);
    if (const auto error = LogPageTools::saveFilters(chosen, json)) {
        utility::OutputConsole::toStandardOutput(QStringLiteral("Failed to save file"));
        LogPageTools::print(true, QStringLiteral("Failed to save file: ") + *error);
    }
}

void QorLogMemoryController::loadFilters()
{
    const auto chosen = chooseFile(LogPageTools::LOAD_FILTERS_TITLE, LogPageTools::FILTER_FILE_KIND,
                                   LogPageTools::FILTER_FILE_PATTERN, false);
    if (!chosen)
        return;
    FilterMap filters = LogPageTools::loadFilters(*chosen, &QorLogFilterFile::read);
    if (!filters.empty())
        setActiveFilters(std::move(filters));
}

} // namespace gantrel::basic::controllers
