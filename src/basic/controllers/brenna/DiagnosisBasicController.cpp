#include "basic/controllers/brenna/DiagnosisBasicController.h"

#include "arvion/torvel/Torvel.h"
#include "basic/controllers/brenna/DiagnosisTaskContext.h"
#include "core/ControllerRegistry.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/data/brenna/DiagnosisReportInputs.h"
#include "core/data/brenna/DiagnosisReportPDFFile.h"
#include "core/data/brenna/TorvelCSVDataFile.h"
#include "core/helpers/CustomFileChooser.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/brenna/ValueFormatter.h"
#include "core/helpers/popups/ErrorPopUp.h"

#include <QDir>
#include "core/helpers/popups/WaitPopUp.h"
#include "core/helpers/ui/MaterialDialog.h"

#include "assets/views/ui_DiagnosisBasicView.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QTextCursor>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>
#include <type_traits>

namespace gantrel::basic::controllers {

using arvion::torvel::Torvel;
using arvion::torvel::properties::BMSError;
using core::helpers::Utilities;
using core::helpers::ValueFormatter;

namespace {

// The drawer's value labels, in the order of its rows.
constexpr const char* kDetailLabels[] = {
    "lblFaultType",
    "lblTempPowerBoard",
    "lblTempChip",
    "lblTempGearbox",
    "lblPowerVoltage",
    "lblLogicVoltage",
    "lblBatterySoc",
    "lblBottomBracketDetected",
    "lblSpeedSensorDetected",
    "lblTotalKm",
    "lblTorquePedals",
    "lblCadencePedals",
    "lblWheelTicks",
    "lblWheelAccumulatedPeriod",
    "lblBikeSpeed",
    "lblSupportLevel",
    "lblMotorSetTorque",
    "lblMotorSetMaxSped",
    "lblMotorPowerFactor",
    "lblMotorRealTorque",
    "lblMotorCurrent",
    "lblMotorRpms",
    "lblDate",
    "lblTime",
};

// A stored temperature of 0xA5 read as a signed byte: the fault carries no operating values.
constexpr std::int32_t kNoValues = -91;
constexpr std::int32_t kYesFlag = 0x5A;
constexpr std::int32_t kAbsentByte = 0xA5;

// Battery error flags that call for an exchange of the battery.
constexpr BMSError::Flag kDefectFlags[] = {BMSError::Flag::BusI2C, BMSError::Flag::BQ34Z100,   BMSError::Flag::BQ76940,
                                           BMSError::Flag::Eeprom, BMSError::Flag::DefektCell, BMSError::Flag::Fets};

// The path with the suffix appended unless the name already ends with it; nothing else changes.
QString withSuffix(const QString& path, const QString& suffix)
{
    return path.endsWith(suffix) ? path : path + suffix;
}

void setShown(QWidget* widget, bool shown)
{
    if (widget)
        widget->setVisible(shown);
}

} // namespace

void DiagnosisBasicController::registerPage()
{
    core::ControllerRegistry::instance().registerFactory(CLASS_NAME, [] {
        if (auto* loader = core::ServiceGantrelApp::getLoader(); loader && !loader->hasView(VIEW))
            loader->registerView(VIEW, &DiagnosisBasicController::buildView);
        return std::make_shared<DiagnosisBasicController>();
    });
}

QWidget* DiagnosisBasicController::buildView()
{
    return core::ViewLoader::formView<Ui::DiagnosisBasicView>();
}

DiagnosisBasicController::DiagnosisBasicController() : DiagnosisBasicController(Timings{}) {}

DiagnosisBasicController::DiagnosisBasicController(Timings timings)
    : m_timings(timings)
    , m_context(std::make_shared<DiagnosisTaskContext>(
          [this](DiagnosisTaskContext::Task task) { m_ui.post(std::move(task)); }))
    , m_running(std::make_shared<std::atomic<int>>(0))
    , m_bmsDiagnosis(QStringLiteral("No problems found in your Battery."))
{
}

DiagnosisBasicController::~DiagnosisBasicController()
{
    // No delivery reaches the page once its members start to go.
    stopObserving();
    // Running tasks wind down at once and post nothing more.
    m_context->stop();
}

bool DiagnosisBasicController::onUnLoad()
{
    m_context->stop();
    return true;
}

void DiagnosisBasicController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    const auto find = [root](auto*& out, const char* name) {
        using T = std::remove_pointer_t<std::remove_reference_t<decltype(out)>>;
        out = root->findChild<T*>(QLatin1String(name));
    };
    const auto widget = [root](const char* name) { return root->findChild<QWidget*>(QLatin1String(name)); };
    const auto button = [root](const char* name) { return root->findChild<QPushButton*>(QLatin1String(name)); };
    const auto label = [root](const char* name) { return root->findChild<QLabel*>(QLatin1String(name)); };
    m_stackPane = widget("diagnosisStackPane");
    m_btnSaveFaults = button("btnSaveFaults");
    m_btnReadFaults = button("btnReadFaults");
    m_btnRunDiagnosisTest = button("btnRunDiagnosisTest");
    m_btnSaveDiagnosisReport = button("btnSaveDiagnosisReport");
    m_btnClose = button("btnClose");
    m_btnSkip = button("btnSkip");
    m_btnOk = button("btnOk");
    m_testCancel = button("diagnosis_test_cancel");
    m_testAccept = button("diagnosis_test_accept");
    m_lblOngoingTest = label("lblOngoingTest");
    m_labelErrorCodes = label("labelErrorCodes");
    m_lblSource = label("lblSource");
    m_lblDiagnosisTestAdvise = label("lblDiagnosisTestAdvise");
    m_lblBmsBody = label("lbl_bms_body");
    m_vboxDiagnosisTestAdvise = widget("vboxDiagnosisTestAdvise");
    m_hboxSource = widget("hboxSource");
    m_vboxDiagnosisBms = widget("vbox_diagnosis_bms");
    m_faultDetailsDrawer = widget("faultDetailsDrawer");
    m_testBody = widget("dialogDiagnosisTestBody");
    m_saveBody = widget("dialogDiagnosisSaveBody");
    QSplitter* split = nullptr;
    find(split, "splitPaneFault");
    m_splitPaneFault = split;
    QTableWidget* table = nullptr;
    find(table, "faultTable");
    m_faultTable = table;
    QPlainTextEdit* issue = nullptr;
    find(issue, "issueFaced");
    m_issueFaced = issue;
}

QWidget* DiagnosisBasicController::control(const QString& name) const
{
    if (m_viewRoot)
        if (auto* w = m_viewRoot->findChild<QWidget*>(name))
            return w;
    for (QWidget* body : {m_testBody.data(), m_saveBody.data()})
        if (body) {
            if (body->objectName() == name)
                return body;
            if (auto* w = body->findChild<QWidget*>(name))
                return w;
        }
    return nullptr;
}

QString DiagnosisBasicController::text(const char* key, const char* fallback) const
{
    return Utilities::getLocalizedString(m_bundle, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

bool DiagnosisBasicController::connected() const
{
    return m_torvel && m_torvel->getStatus().isBrainUSBConnected();
}

bool DiagnosisBasicController::diagnosisResultReceived() const
{
    return m_context->resultReceived();
}

std::optional<DiagnosisBasicController::LiveDataValues> DiagnosisBasicController::liveDataSnapShot() const
{
    return m_context->snapshot();
}

// ---- life cycle ----------------------------------------------------------------------------------

void DiagnosisBasicController::onLoad()
{
    if (!m_torvel)
        return;
    // Each record's subscriber only posts, through the context, so that a notice racing the
    // page's destruction reaches nothing; the page's work runs on the UI thread.
    m_wasConnected = connected();
    // The connection as each notice found it: a quick unplug and plug again is still seen as a
    // reconnection when both notices are handled after it.
    observe(m_torvel->getStatus(), [this, context = m_context] {
        const bool now = connected();
        context->post([this, now] { connectionChanged(now); });
    });
    observe(m_torvel->getDiagnosisData(),
            [this, context = m_context] { context->post([this] { setDiagnosisData(true); }); });
    observe(m_torvel->getLiveData(), [context = m_context] { context->post([context] { context->liveFrameSeen(); }); });
}

void DiagnosisBasicController::onLayOut()
{
    if (!m_prepared)
        prepareView();
    updateButtons(connected());
}

void DiagnosisBasicController::prepareView()
{
    m_prepared = true;
    setLayoutBasedOnRole();
    m_diagnosisDataLabelsList = {m_lblOngoingTest, m_labelErrorCodes, m_lblSource, m_lblDiagnosisTestAdvise,
                                 m_lblBmsBody};
    m_faultDetailsLabelsList.clear();
    for (const char* name : kDetailLabels)
        m_faultDetailsLabelsList.append(m_viewRoot ? m_viewRoot->findChild<QLabel*>(QLatin1String(name)) : nullptr);
    setShown(m_vboxDiagnosisTestAdvise, false);
    setShown(m_vboxDiagnosisBms, false);
    setShown(m_hboxSource, false);

    if (m_faultTable) {
        m_faultTable->setColumnCount(4);
        setTableHeaders();
        m_faultTable->verticalHeader()->hide();
        m_faultTable->horizontalHeader()->setStretchLastSection(true);
        m_faultTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        m_faultTable->setColumnWidth(0, 110);
        m_faultTable->setColumnWidth(1, 130);
        m_faultTable->setColumnWidth(2, 110);
        connect(m_faultTable, &QTableWidget::itemSelectionChanged, this, [this] { onTableSelection(); });
    }
    if (m_splitPaneFault) {
        m_splitPaneFault->setCollapsible(0, false);
        m_splitPaneFault->setStretchFactor(0, 1);
    }

    Utilities::dropShadow(
        {m_btnRunDiagnosisTest.data(), m_btnSaveDiagnosisReport.data(), m_btnOk.data(), m_testAccept.data()});

    // The two dialogs' bodies come out of the view's hidden holder into dialogs over the page.
    const auto makeDialog = [this](QWidget* body, const char* name) -> core::helpers::ui::MaterialDialog* {
        if (!body)
            return nullptr;
        if (QWidget* holder = body->parentWidget(); holder && holder->layout())
            holder->layout()->removeWidget(body);
        body->setParent(nullptr);
        auto* dialog = Utilities::createDialog(body, false, 10.0);
        dialog->setObjectName(QLatin1String(name));
        dialog->setDialogContainer(m_stackPane ? m_stackPane.data() : m_viewRoot.data());
        body->show();
        return dialog;
    };
    m_dialogDiagnosisTest = makeDialog(m_testBody, "dialogDiagnosisTest");
    m_dialogDiagnosisSave = makeDialog(m_saveBody, "dialogDiagnosisSave");
    if (m_dialogDiagnosisTest) {
        m_dialogDiagnosisTest->setDefaultButton(m_testAccept);
        m_dialogDiagnosisTest->setCancelButton(m_testCancel);
    }
    if (m_dialogDiagnosisSave) {
        m_dialogDiagnosisSave->setCancelButton(m_btnSkip);
    }

    const auto onClick = [this](QPushButton* b, void (DiagnosisBasicController::*handler)()) {
        if (b)
            connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    onClick(m_btnReadFaults, &DiagnosisBasicController::btnReadFaultsClick);
    onClick(m_btnSaveFaults, &DiagnosisBasicController::btnSaveFaultsViewClick);
    onClick(m_btnSaveDiagnosisReport, &DiagnosisBasicController::btnSaveReportClick);
    onClick(m_btnRunDiagnosisTest, &DiagnosisBasicController::clickRunTest);
    onClick(m_btnClose, &DiagnosisBasicController::btnCloseClick);
    onClick(m_btnOk, &DiagnosisBasicController::ClickOnOk);
    onClick(m_btnSkip, &DiagnosisBasicController::ClickOnSkip);
    onClick(m_testAccept, &DiagnosisBasicController::btnDiagnosisTestDialogAccept);
    onClick(m_testCancel, &DiagnosisBasicController::btnDiagnosisTestDialogCancel);
    if (m_issueFaced)
        connect(m_issueFaced, &QPlainTextEdit::textChanged, this, [this] { limitComment(); });
    resetBody();
}

void DiagnosisBasicController::setLayoutBasedOnRole()
{
    if (role() != core::auth::AuthRoles::VELKO_SUPERUSER && m_btnSaveFaults) {
        // The shadow frame, when there is one, goes with the button.
        m_btnSaveFaults->hide();
    }
}

void DiagnosisBasicController::connectionChanged(bool isConnected)
{
    updateButtons(isConnected);
    if (!isConnected && m_dialogDiagnosisSave && m_dialogDiagnosisSave->isOpen())
        m_dialogDiagnosisSave->close();
    // Only a unit that (re)connects starts from an empty page: a status change of a unit that
    // stays connected (its bootloader device, a repeated connect notice) keeps what was read and
    // the comment being typed.
    const bool reconnected = isConnected && !m_wasConnected;
    m_wasConnected = isConnected;
    if (reconnected)
        resetBody();
}

void DiagnosisBasicController::updateButtons(bool isConnected)
{
    if (m_btnReadFaults)
        m_btnReadFaults->setEnabled(isConnected);
    if (m_btnRunDiagnosisTest)
        m_btnRunDiagnosisTest->setEnabled(isConnected);
    if (m_saveBody)
        m_saveBody->setEnabled(isConnected);
    if (m_btnSaveDiagnosisReport)
        m_btnSaveDiagnosisReport->setEnabled(m_diagnosisData && isConnected);
}

void DiagnosisBasicController::resetView()
{
    m_ui.post([this] { resetBody(); });
}

void DiagnosisBasicController::resetBody()
{
    if (m_dialogDiagnosisTest && m_dialogDiagnosisTest->isOpen())
        m_dialogDiagnosisTest->close();
    setDiagnosisData(false);
    m_diagnosisFaults.clear();
    for (const auto& l : m_diagnosisDataLabelsList)
        if (l)
            l->setText(QString());
    for (const auto& l : m_faultDetailsLabelsList)
        if (l)
            l->setText(QString());
    setShown(m_vboxDiagnosisTestAdvise, false);
    setShown(m_hboxSource, false);
    setShown(m_vboxDiagnosisBms, false);
    m_faultMemory.clear();
    reFillFaults(std::nullopt);
    m_batteryBSMErrorMemory.clear();
    m_bmsDiagnosis = text("diagnosis.diagnosis_test_advise_battery_no_problem", "No problems found in your Battery.");
    if (m_issueFaced)
        m_issueFaced->clear();
    btnCloseClick();
}

void DiagnosisBasicController::reportSaveFailed(const QString& path, const QString& cause)
{
    QWidget* host = m_viewRoot ? m_viewRoot.data() : m_stackPane.data();
    if (!host)
        return;
    core::helpers::popups::ErrorPopUp::show(
        host, text("diagnosis.report_error.heading", "DIAGNOSIS REPORT NOT SAVED"),
        text("diagnosis.report_error.body", "The diagnosis report could not be written to %1: %2")
            .arg(QDir::toNativeSeparators(path), cause),
        text("button.ok", "OK"));
}

void DiagnosisBasicController::startWaiting(const QString& what)
{
    if (m_waiting++ > 0)
        return;
    QWidget* host = m_viewRoot ? m_viewRoot.data() : m_stackPane.data();
    if (host)
        m_waitPopUp = core::helpers::popups::WaitPopUp::showWaiting(host, text("diagnosis.wait.heading", "PLEASE WAIT"),
                                                                    what);
}

void DiagnosisBasicController::stopWaiting()
{
    if (m_waiting == 0 || --m_waiting > 0)
        return;
    if (m_waitPopUp)
        m_waitPopUp->terminateWaiting(true, QString(), QString());
    m_waitPopUp.reset();
}

void DiagnosisBasicController::submit(std::function<void()> task)
{
    auto running = m_running;
    running->fetch_add(1);
    QThreadPool::globalInstance()->start([running, task = std::move(task)] {
        try {
            task();
        } catch (const std::exception& e) {
            DiagnosisTaskContext::print(QString::fromUtf8(e.what()), true);
        } catch (...) {
            DiagnosisTaskContext::print(QStringLiteral("Unexpected error in a diagnosis task"), true);
        }
        running->fetch_sub(1);
    });
}

// ---- fault memory ----------------------------------------------------------------------------------

void DiagnosisBasicController::btnReadFaultsClick()
{
    if (!m_torvel)
        return;
    startWaiting(text("diagnosis.wait.read_faults", "Reading the fault memory of the Torvel."));
    DiagnosisBasicController* page = this; // used only by the tasks posted back to the page
    submit([page, torvel = m_torvel, context = m_context, timings = m_timings.collection] {
        std::optional<QList<Fault>> faults;
        QString failure;
        try {
            faults = TorvelFaultCollection::readFaults(*torvel, *context, timings);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        context->post([page, faults = std::move(faults), failure] {
            page->reFillFaults(faults);
            if (!failure.isEmpty())
                DiagnosisTaskContext::print(failure, true);
            page->stopWaiting();
        });
    });
}

void DiagnosisBasicController::reFillFaults(const std::optional<QList<Fault>>& faults)
{
    if (faults)
        m_faultMemory = *faults;
    const bool all = role() == core::auth::AuthRoles::VELKO_SUPERUSER;
    m_shownFaults.clear();
    for (const Fault& f : m_faultMemory) {
        const bool hidden = std::find(kSuperUserFaultTypes.begin(), kSuperUserFaultTypes.end(), f.type)
                            != kSuperUserFaultTypes.end();
        if (all || !hidden)
            m_shownFaults.append(f);
    }
    if (m_faultTable) {
        const QSignalBlocker block(m_faultTable);
        m_faultTable->clearContents();
        m_faultTable->setRowCount(static_cast<int>(m_shownFaults.size()));
        for (int row = 0; row < m_shownFaults.size(); ++row) {
            const Fault& f = m_shownFaults[row];
            const QString cells[] = {QString::number(f.faultNumber), ValueFormatter::formatLocalDate(f.date),
                                     ValueFormatter::formatTime(f.time),
                                     ValueFormatter::formatFaultMeaning(f.type).value_or(QString())};
            for (int column = 0; column < 4; ++column)
                m_faultTable->setItem(row, column, new QTableWidgetItem(cells[column]));
        }
        m_faultTable->clearSelection();
    }
    if (m_btnSaveFaults)
        m_btnSaveFaults->setEnabled(!m_shownFaults.isEmpty());
}

void DiagnosisBasicController::setTableHeaders()
{
    if (m_faultTable)
        m_faultTable->setHorizontalHeaderLabels(
            {text("diagnosis.table.number", "NUMBER"), text("diagnosis.table.date", "DATE"),
             text("diagnosis.table.time", "TIME"), text("diagnosis.table.fault_type", "FAULT TYPE")});
}

void DiagnosisBasicController::onRelabel()
{
    if (!m_prepared)
        return;
    setTableHeaders();
    reFillFaults(std::nullopt);
    if (m_diagnosisData && m_context->resultReceived())
        showDiagnosisResult();
}

void DiagnosisBasicController::onTableSelection()
{
    if (!m_faultTable)
        return;
    const auto rows = m_faultTable->selectionModel() ? m_faultTable->selectionModel()->selectedRows() : QModelIndexList{};
    if (rows.isEmpty())
        return;
    const int row = rows.front().row();
    if (row < 0 || row >= m_shownFaults.size())
        return;
    setFaultDetail(m_shownFaults[row]);
    if (!m_faultDetailsVisible)
        openDrawer();
}

void DiagnosisBasicController::openDrawer()
{
    m_faultDetailsVisible = true;
    if (!m_faultDetailsDrawer || !m_splitPaneFault)
        return;
    m_faultDetailsDrawer->setMinimumWidth(kDrawerWidth);
    m_faultDetailsDrawer->show();
    const int total = std::max(m_splitPaneFault->width(), 1);
    m_splitPaneFault->setSizes({total * 8 / 10, total - total * 8 / 10});
}

void DiagnosisBasicController::btnCloseClick()
{
    m_faultDetailsVisible = false;
    if (!m_faultDetailsDrawer)
        return;
    // Collapsed: hidden, so neither it nor the divider takes room, whatever the page's width.
    m_faultDetailsDrawer->setMinimumWidth(0);
    m_faultDetailsDrawer->hide();
}

void DiagnosisBasicController::setFaultDetail(const Fault& fault)
{
    if (m_faultDetailsLabelsList.size() != static_cast<qsizetype>(std::size(kDetailLabels)))
        return;
    QStringList values;
    values.append(ValueFormatter::formatFaultMeaning(fault.type).value_or(QString()));
    if (fault.temperatureChip == kNoValues || fault.temperatureGearbox == kNoValues) {
        for (qsizetype i = 1; i < m_faultDetailsLabelsList.size(); ++i)
            values.append(QStringLiteral("-"));
    } else {
        const auto temperature = static_cast<std::int32_t>(m_temperatureUnitSystem);
        const auto distance = static_cast<std::int32_t>(m_distanceUnitSystem);
        const QString temperatureUnit = QStringLiteral(" ") + getTemperatureUnitsString();
        const auto temp = [&](std::int32_t v) {
            return QString::number(ValueFormatter::format_temperature(v, 0, temperature)) + temperatureUnit;
        };
        const auto flag = [this](std::int32_t v) {
            return (v & 0xFF) == kYesFlag ? text("diagnosis.yes", "YES") : text("diagnosis.no", "NO");
        };
        const auto n = [](std::int64_t v) { return QString::number(v); };
        const QString rpm = QStringLiteral(" ") + text("unit.rpm", "RPM");
        values << temp(fault.temperaturePowerBoard) << temp(fault.temperatureChip) << temp(fault.temperatureGearbox)
               << n(fault.voltagePower) + QStringLiteral(" mV") << n(fault.voltageLogic) + QStringLiteral(" mV")
               << ((fault.batterySoc & 0xFF) == kAbsentByte ? QStringLiteral("-") : n(fault.batterySoc))
                      + QStringLiteral(" %")
               << flag(fault.bottomBracketDetected) << flag(fault.speedSensorDetected)
               << n(ValueFormatter::format_distance(fault.totalKm, 0, distance)) + QStringLiteral(" ")
                      + getDistanceUnitsString()
               << ValueFormatter::formatTorque(fault.torquePedals) + QStringLiteral(" Nm")
               << ValueFormatter::formatCadence(fault.cadencePedals) + rpm << n(fault.wheelTicks)
               << n(fault.wheelAccumulatedPeriod)
               << ValueFormatter::formatSpeed(fault.bikeSpeed, distance) + QStringLiteral(" ") + getSpeedUnitsString()
               << n(fault.supportLevel) << n(fault.motorSetTorque) + QStringLiteral(" mNm")
               << n(fault.motorSetMaxSpeed) + rpm << n(fault.motorPowerFactor)
               << n(fault.motorRealTorque) + QStringLiteral(" mNm") << n(fault.motorCurrent) + QStringLiteral(" mA")
               << n(fault.motorRpm) + rpm << ValueFormatter::formatDate(fault.date)
               << ValueFormatter::formatTime(fault.time);
    }
    for (qsizetype i = 0; i < m_faultDetailsLabelsList.size() && i < values.size(); ++i)
        if (const auto& l = m_faultDetailsLabelsList[i])
            l->setText(values[i]);
}

void DiagnosisBasicController::btnSaveFaultsViewClick()
{
    if (!m_torvel)
        return;
    const auto chosen = chooseFile(text("diagnosis.save_faults_title", "Save Fault Memory"), QStringLiteral("CSV"),
                                   QStringLiteral("*.csv"),
                                   defaultFileName(QStringLiteral("csv"), QStringLiteral("fault_memory")));
    if (!chosen)
        return;
    const QString path = withSuffix(QFileInfo(*chosen).absoluteFilePath(), QStringLiteral(".csv"));
    // Every fault of the unit's record, the ones the table hides included; the writer reports.
    core::data::TorvelCSVDataFile::exportFaultMemoryCSV(path, m_torvel->getFaultMemory().getFaultMemory(), m_bundle,
                                                        false, getSettings());
}

QString DiagnosisBasicController::defaultFileName(const QString& extension, const QString& content) const
{
    const auto serial = m_torvel ? m_torvel->getTorvelProductionData().snapshot().torvelSerialNumber : std::nullopt;
    return core::helpers::CustomFileChooser::defaultFileName(
        QStringLiteral("Brenna"), serial ? QString::number(*serial) : QString(), extension, content);
}

std::optional<QString> DiagnosisBasicController::chooseFile(const QString& title, const QString& description,
                                                            const QString& pattern, const QString& defaultName)
{
    core::helpers::CustomFileChooser chooser;
    chooser.setTitle(title);
    chooser.getExtensionFilters().append({description, {pattern}});
    chooser.setInitialDirectory();
    return chooser.showSaveDialog(m_viewRoot ? m_viewRoot->window() : getPrimaryStage(), defaultName);
}

std::optional<QString> DiagnosisBasicController::check_bms_warranty(Torvel& torvel, const core::helpers::BundlePtr& bundle)
{
    for (const BMSError& error : torvel.get_bms_error_memory().getErrors())
        for (BMSError::Flag flag : error.errorFlags)
            if (std::find(std::begin(kDefectFlags), std::end(kDefectFlags), flag) != std::end(kDefectFlags))
                return Utilities::getLocalizedString(
                    bundle, QStringLiteral("bre_diagnosis.defective_battery_replace"),
                    QStringLiteral("A problem was found in your battery. IMPORTANT! Stop using and charging the battery. "
                                   "Contact your dealer as soon as possible for an exchange (warranty covered)."));
    return std::nullopt;
}

// ---- report ----------------------------------------------------------------------------------------

void DiagnosisBasicController::btnSaveReportClick()
{
    if (!m_dialogDiagnosisSave)
        return;
    m_acceptedComment = m_issueFaced ? m_issueFaced->toPlainText().left(kCommentLimit) : QString();
    m_dialogDiagnosisSave->showDialog();
    if (m_issueFaced)
        m_issueFaced->setFocus(Qt::OtherFocusReason);
}

void DiagnosisBasicController::limitComment()
{
    if (!m_issueFaced)
        return;
    const QString current = m_issueFaced->toPlainText();
    if (current.size() <= kCommentLimit) {
        m_acceptedComment = current;
        return;
    }
    // The edit is refused: the text goes back to what it was.
    const QSignalBlocker block(m_issueFaced);
    m_issueFaced->setPlainText(m_acceptedComment);
    m_issueFaced->moveCursor(QTextCursor::End);
}

void DiagnosisBasicController::ClickOnOk()
{
    if (m_dialogDiagnosisSave)
        m_dialogDiagnosisSave->close();
    saveReport(true);
}

void DiagnosisBasicController::ClickOnSkip()
{
    if (m_dialogDiagnosisSave)
        m_dialogDiagnosisSave->close();
    saveReport(false);
}

void DiagnosisBasicController::saveReport(bool withComment)
{
    if (!connected())
        return;
    const auto chosen = chooseFile(text("diagnosis.save_report_title", "Save Diagnosis Report"), QStringLiteral("PDF"),
                                   QStringLiteral("*.pdf"), defaultFileName(QStringLiteral("pdf"), QString()));
    if (!chosen)
        return;
    startWaiting(text("diagnosis.wait.report", "Preparing the diagnosis report."));
    DiagnosisTaskContext::print(QStringLiteral("Preparing Diagnosis Report"), false);
    // The chosen path as it is: only the suffix may be added, nothing is decoded.
    const QString path = withSuffix(QFileInfo(*chosen).absoluteFilePath(), QStringLiteral(".pdf"));
    const QString comment = m_issueFaced ? m_issueFaced->toPlainText() : QString();
    DiagnosisBasicController* page = this; // used only by the tasks posted back to the page
    submit([page, torvel = m_torvel, context = m_context, timings = m_timings.collection, bundle = m_bundle,
            settings = getSettings(), readFaultsFirst = m_faultMemory.isEmpty(),
            readBatteryFirst = m_batteryBSMErrorMemory.isEmpty(), path, comment, withComment] {
        struct EndWait
        {
            DiagnosisTaskContext& context;
            DiagnosisBasicController* page;
            ~EndWait()
            {
                context.post([page = page] { page->stopWaiting(); });
            }
        } endWait{*context, page};

        if (readFaultsFirst) {
            try {
                auto faults = TorvelFaultCollection::readFaults(*torvel, *context, timings);
                if (!faults.isEmpty())
                    context->post([page, faults] { page->reFillFaults(faults); });
            } catch (const std::exception& e) {
                DiagnosisTaskContext::print(QString::fromUtf8(e.what()), true);
            }
        }
        if (readBatteryFirst && !context->stopped()) {
            try {
                auto rows = TorvelFaultCollection::readBatteryFaults(*torvel, *context, timings);
                if (!rows.isEmpty())
                    context->post([page, rows] { page->m_batteryBSMErrorMemory = rows; });
            } catch (const std::exception& e) {
                DiagnosisTaskContext::print(QString::fromUtf8(e.what()), true);
            }
        }
        if (context->stopped())
            return; // the page went during the reads: no report from half-read memories
        if (!torvel->isConnected()) {
            DiagnosisTaskContext::print(QStringLiteral("Torvel is not connected"), true);
            return;
        }
        const QString shownComment = withComment ? comment : QString();
        context->post([page, comment] { page->m_characters = comment; });
        try {
            core::data::DiagnosisReportPDFFile writer = settings ? core::data::DiagnosisReportPDFFile(settings)
                                                                 : core::data::DiagnosisReportPDFFile();
            writer.exportDiagnosisDetailsPDF(path, shownComment, core::data::DiagnosisReportInputs::of(*torvel),
                                             context->snapshot(), bundle);
            DiagnosisTaskContext::print(QStringLiteral("Finished and Saved the Diagnosis Report, path: ") + path, false);
        } catch (const std::exception& e) {
            const QString cause = QString::fromUtf8(e.what());
            DiagnosisTaskContext::print(QStringLiteral("Error while processing, go through logs"), true);
            DiagnosisTaskContext::print(cause, true);
            context->post([page, path, cause] { page->reportSaveFailed(path, cause); });
        }
    });
}

// ---- diagnosis test ---------------------------------------------------------------------------------

void DiagnosisBasicController::clickRunTest()
{
    if (m_dialogDiagnosisTest)
        m_dialogDiagnosisTest->showDialog();
}

void DiagnosisBasicController::btnDiagnosisTestDialogCancel()
{
    if (m_dialogDiagnosisTest)
        m_dialogDiagnosisTest->close();
}

void DiagnosisBasicController::btnDiagnosisTestDialogAccept()
{
    if (m_dialogDiagnosisTest)
        m_dialogDiagnosisTest->close();
    if (!connected())
        return;
    startWaiting(text("diagnosis.wait.test", "The diagnosis test is running. Keep the eBike still."));
    setDiagnosisData(false);
    m_context->setResultReceived(false);
    m_context->setSnapshot(std::nullopt);
    if (m_lblOngoingTest)
        m_lblOngoingTest->setText(text("diagnosis.ongoing_test", "On-going test") + QStringLiteral(" ... "));
    if (m_labelErrorCodes)
        m_labelErrorCodes->setText(QString());
    setShown(m_vboxDiagnosisTestAdvise, false);
    setShown(m_vboxDiagnosisBms, false);

    DiagnosisBasicController* page = this; // used only by the tasks posted back to the page
    submit([page, torvel = m_torvel, context = m_context, timings = m_timings, bundle = m_bundle,
            requester = Torvel::requesterName(*this)] {
        QString failure;
        try {
            runDiagnosisTest(page, *torvel, *context, timings, bundle, requester);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        context->post([page, failure] {
            if (!failure.isEmpty())
                DiagnosisTaskContext::print(failure, true);
            if (!page->m_context->resultReceived())
                page->resetBody();
            page->stopWaiting();
        });
    });
}

void DiagnosisBasicController::runDiagnosisTest(DiagnosisBasicController* page, Torvel& torvel,
                                                DiagnosisTaskContext& context, const Timings& timings,
                                                const core::helpers::BundlePtr& bundle, const QString& requester)
{
    // Every identity, usage and configuration record, so that a report afterwards is current.
    (void)torvel.readSystemInfoData();
    torvel.readTorvelProductionData();
    torvel.readTorvelOEMData();
    torvel.readTorvelUsageData();
    torvel.readBottomBracketOEMData();
    torvel.readRemoteOEMData();
    torvel.readBottomBracketProductionData();
    torvel.readBottomBracketUsageData();
    torvel.readConfigurationData();
    torvel.readRemoteProductionData();
    torvel.readRidingBehaviourData();
    torvel.readV12ConnectorBoxProductionData();

    try {
        const auto rows = TorvelFaultCollection::readBatteryFaults(torvel, context, timings.collection);
        if (!rows.isEmpty()) {
            context.post([page, rows] { page->m_batteryBSMErrorMemory = rows; });
            if (auto verdict = check_bms_warranty(torvel, bundle))
                context.post([page, verdict = *verdict] { page->m_bmsDiagnosis = verdict; });
        }
    } catch (const std::exception& e) {
        DiagnosisTaskContext::print(QString::fromUtf8(e.what()), true);
    }
    if (context.stopped())
        return;

    // Armed before the stream starts, so the first frame is never missed. The diagnosis streams
    // for itself: its start and stop are debug lines, not lines the user asked for.
    const std::uint64_t seen = context.liveFrames();
    (void)torvel.startLiveData(requester, Torvel::LiveDataLine::DEBUG);
    if (!context.waitForLiveFrame(seen, timings.liveDataWait)) {
        torvel.stopLiveData(requester, Torvel::LiveDataLine::DEBUG);
        if (!context.stopped())
            DiagnosisTaskContext::print(QStringLiteral("No live data from the Torvel: the diagnosis test has stopped"),
                                        true);
        return;
    }
    context.setSnapshot(torvel.getLiveData().snapshot());

    torvel.readDiagnosisData();
    const auto start = std::chrono::steady_clock::now();
    bool answered = false;
    for (;;) {
        if (std::chrono::steady_clock::now() - start >= timings.diagnosisWait)
            break;
        if (context.resultReceived()) {
            answered = true;
            break;
        }
        const auto live = torvel.getLiveData().snapshot();
        if (live.rpmsMotor && std::abs(*live.rpmsMotor) >= kSnapshotRpm)
            context.setSnapshot(live);
        if (!context.sleepFor(timings.diagnosisPoll))
            break;
    }
    torvel.stopLiveData(requester, Torvel::LiveDataLine::DEBUG);
    if (!answered && !context.stopped())
        DiagnosisTaskContext::print(QStringLiteral("No answer to the diagnosis request"), true);
}

void DiagnosisBasicController::setDiagnosisData(bool present)
{
    if (present == m_diagnosisData)
        return;
    m_diagnosisData = present;
    if (m_btnSaveDiagnosisReport)
        m_btnSaveDiagnosisReport->setEnabled(present && connected());
    updateDiagnosisData(present);
}

void DiagnosisBasicController::updateDiagnosisData(bool present)
{
    if (!present || !m_torvel)
        return;
    m_context->setResultReceived(true);
    const QList<DiagnosisFault> faults = m_torvel->getDiagnosisData().getFaults();
    m_diagnosisFaults = faults;
    if (m_issueFaced)
        m_issueFaced->clear();
    showDiagnosisResult();
}

void DiagnosisBasicController::showDiagnosisResult()
{
    const QList<DiagnosisFault>& faults = m_diagnosisFaults;
    const std::int32_t source = arvion::torvel::properties::DiagnosisData::identifySourceOfError(faults);
    if (m_lblOngoingTest)
        m_lblOngoingTest->setText(text("diagnosis.diagnosis_test.result", "Test Result") + QStringLiteral(":"));
    if (m_labelErrorCodes) {
        QString lines;
        for (const DiagnosisFault& f : faults)
            lines += ValueFormatter::formatDiagnosisFault(f) + QLatin1Char('\n');
        m_labelErrorCodes->setText(faults.isEmpty() ? text("diagnosis.diagnosis_test.no_issues", "No issues detected")
                                                    : lines);
    }
    if (m_lblSource)
        m_lblSource->setText(ValueFormatter::formatSourceOfError(source));
    setShown(m_hboxSource, !faults.isEmpty());
    if (m_lblDiagnosisTestAdvise)
        m_lblDiagnosisTestAdvise->setText(ValueFormatter::getAdviseForError(source));
    setShown(m_vboxDiagnosisTestAdvise, true);
    const bool batteryMissing = std::any_of(faults.begin(), faults.end(),
                                            [](const DiagnosisFault& f) { return f.faultCode == kBatteryNotDetected; });
    if (!batteryMissing && m_lblBmsBody)
        m_lblBmsBody->setText(m_bmsDiagnosis);
    setShown(m_vboxDiagnosisBms, !batteryMissing);
}

} // namespace gantrel::basic::controllers
