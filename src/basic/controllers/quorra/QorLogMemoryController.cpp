#include "basic/controllers/quorra/QorLogMemoryController.h"

#include "assets/views/ui_QorLogMemoryView.h"
#include "basic/controllers/LogPageTools.h"
#include "basic/controllers/quorra/QorLogCsv.h"
#include "basic/controllers/quorra/QorLogFilterFile.h"
#include "basic/controllers/quorra/QorLogMemoryRowModel.h"
#include "core/ControllerRegistry.h"
#include "core/ViewLoader.h"
#include "core/helpers/quorra/QorLogFilter.h"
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
    core::ControllerRegistry::instance().registerFactory(CLASS_NAME,
                                                         [] { return std::make_shared<QorLogMemoryController>(); });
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
        utility::QueuedCall::post(page, [page, all, complete] {
            page->setInData(all);
            page->showEmptyNotice(complete && all.isEmpty());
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
            page->m_rootStack,
            page->text("qor_event.read_error_popup.header", QStringLiteral("Error Reading Log Memory")),
            page->text("qor_event.read_error_popup.body",
                       QStringLiteral("An error occurred while reading the log memory. Please try again.")),
            page->text("qor_event.read_error_popup.botton_close", QStringLiteral("CLOSE")), nullptr);
    }

private:
    QorLogMemoryController* m_page;
    quorra::eventlog::LogReader* m_reader;
};

// --- life cycle ---------------------------------------------------------------------------------

QorLogMemoryController::QorLogMemoryController() : LogMemoryPageBase(QPoint(50, 170)) {}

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

void QorLogMemoryController::bindView(QWidget* root)
{
    LogMemoryPageBase::bindView(root);
    m_numberFilterStack = root->findChild<QWidget*>(QStringLiteral("numberFilterStack"));
    m_numberMinField = root->findChild<QLineEdit*>(QStringLiteral("numberMinField"));
    m_numberMaxField = root->findChild<QLineEdit*>(QStringLiteral("numberMaxField"));
    if (m_logsListView) {
        m_rowModel = new QorLogMemoryRowModel(m_logsListView);
        setUpList(m_rowModel, {35, 70, 175, 80, 120, 80});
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

    if (m_numberMinField)
        for (QLineEdit* field : {m_numberMinField.data(), m_numberMaxField.data()})
            connect(field, &QLineEdit::textChanged, this, [this] {
                if (m_inputKind == InputKind::Integer || m_inputKind == InputKind::Double)
                    updateNumberFilter(m_inputKind == InputKind::Integer);
            });
    if (m_floatingSessionBox) {
        m_popUpOrigin = m_floatingSessionBox->pos();
        m_floatingSessionBox->hide();
    }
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
        LogPageTools::print(
            true, QStringLiteral("The display's firmware ")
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
    showEmptyNotice(false);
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

void QorLogMemoryController::eraseConfirmed()
{
    const auto module = display();
    const bool sent = module && module->executeParameter(quorra::display::parameters::DisplayParam::EventLogErase);
    if (sent)
        LogPageTools::print(false, QStringLiteral("Event log erase sent to the display"));
    else
        LogPageTools::showFailure(m_rootStack,
                                  text("qor_event.erase_error_popup.header", QStringLiteral("EVENT LOG NOT ERASED")),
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
    fillRows(m_rowModel, m_filteredData);
    updateCounterLabel();
    updateButtons();
}

QString QorLogMemoryController::savedFileFamily() const
{
    return QStringLiteral("Quorra");
}

QString QorLogMemoryController::savedFileSerial() const
{
    const auto module = display();
    return module ? module->getSerialNumber().value_or(QString()) : QString();
}

bool QorLogMemoryController::moduleConnected() const
{
    const auto module = display();
    return module && module->getState() == quorra::ModuleState::APP_CONNECTED;
}

// --- details ------------------------------------------------------------------------------------

bool QorLogMemoryController::showDetails(int row)
{
    if (!m_detailsBox)
        return true;
    const Log& log = m_filteredData[row];
    const quorra::Event& event = log.getEvent();
    m_detailsBox->setEnabled(true);
    const QString code = event.getCode();
    setDetail("detailsEventCodeVal", code.isNull() ? QStringLiteral("null") : code);
    setDetail("detailsLoggerFwVersionVal", log.getHmiVersionString());
    setDetail("detailsEventNameVal", F::eventName(event));
    setDetail("detailsEventDateVal", F::formatDate(log.getDate()));
    setDetail("detailsDeviceTypeVal", quorra::toString(event.getDeviceType()));
    setDetail("detailsEventSeverityVal", quorra::toString(event.getEventSeverity()));
    setDetail("detailsFwVersionVal", log.getDeviceFwVersionString());
    setDetail("detailsHwVersionVal", QString::number(log.getDeviceHwVersion()));
    setDetail("detailsDeviceStatusVal", quorra::toString(log.getDeviceStatus()));
    setDetail("detailsInBootloaderModeVal",
              log.isDeviceInBootloaderMode() ? QStringLiteral("YES") : QStringLiteral("NO"));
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
    showDetailsPane(i > 0);
    return true;
}

// --- filter editor ------------------------------------------------------------------------------

QString QorLogMemoryController::chosenName() const
{
    return m_signalComboBox ? m_signalComboBox->currentText() : QString();
}

void QorLogMemoryController::layoutFilterStackPane(const std::optional<QString>& name)
{
    resetFilterInput(name);
    for (QLineEdit* field : {m_numberMinField.data(), m_numberMaxField.data(), m_dateField1.data(), m_dateField2.data()})
        if (field) {
            const QSignalBlocker block(field);
            field->clear();
            field->setStyleSheet(QString());
        }
    if (!name)
        return;

    QList<std::pair<QString, SignalValue>> choices;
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
            showInput(signal.kind() == quorra::eventlog::SignalKind::Integer ? InputKind::Integer : InputKind::Double,
                      m_numberFilterStack);
            return;
        case quorra::eventlog::SignalKind::Boolean:
            showInput(InputKind::Toggle, m_booleanFilterStack);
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
        for (DeviceStatus v :
             {DeviceStatus::ERROR, DeviceStatus::WARNING, DeviceStatus::IN_BOOTLOADER_MODE, DeviceStatus::BL_UPDATER,
              DeviceStatus::NORMAL, DeviceStatus::SILENT_ERROR, DeviceStatus::FCT_TEST_MODE})
            choices.append({quorra::toString(v), F::statusValue(v)});
    } else if (*name == F::DATE) {
        showInput(InputKind::Date, m_dateFilterStack);
        return;
    } else if (*name == F::STATE || *name == F::BOOTLOADER_MODE) {
        showInput(InputKind::Toggle, m_booleanFilterStack);
        return;
    } else {
        return;
    }
    showChoices(choices);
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
        field->setStyleSheet(F::parseDate(field->text()) ? QString()
                                                         : QStringLiteral("border-bottom: 2px solid #d32f2f;"));
    setTempFilter(F::dateRange(m_inputName, m_dateField1->text(), m_dateField2->text()));
}

void QorLogMemoryController::offerFilterNames(const QStringList& names)
{
    if (!m_signalComboBox)
        return;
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

// --- files --------------------------------------------------------------------------------------

QByteArray QorLogMemoryController::logsCsv() const
{
    return QorLogCsv::build(m_roleFilteredData);
}

QByteArray QorLogMemoryController::writeFilterFile(const FilterMap& filters) const
{
    return QorLogFilterFile::write(filters);
}

LogFilterFile::LoadResult QorLogMemoryController::readFilterFile(const QByteArray& bytes) const
{
    return QorLogFilterFile::read(bytes);
}

void QorLogMemoryController::filtersNotSaved(const QString& error) const
{
    utility::OutputConsole::toStandardOutput(QStringLiteral("Failed to save file"));
    LogMemoryPageBase::filtersNotSaved(error);
}

} // namespace gantrel::basic::controllers
