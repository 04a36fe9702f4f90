#include "basic/controllers/quorra/QorLiveDataController.h"

#include "basic/controllers/LiveDataSnapshot.h"
#include "basic/controllers/quorra/QorLiveValueTexts.h"
#include "core/ControllerRegistry.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/helpers/IconFont.h"
#include "core/helpers/Utilities.h"
#include "quorra/QorSystem.h"
#include "quorra/battery/Battery.h"
#include "quorra/battery/BatteryChargeHealth.h"
#include "quorra/battery/BatteryProperty.h"
#include "quorra/battery/BatteryStatus.h"
#include "quorra/battery/BatteryTemps.h"
#include "quorra/battery/BatteryVoltages.h"
#include "quorra/display/Display.h"
#include "quorra/display/DisplayErrors.h"
#include "quorra/display/DisplayProperty.h"
#include "quorra/display/DisplayStatus.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorProperty.h"
#include "quorra/torquesensor/TSProperty.h"
#include "quorra/torquesensor/TSStatus.h"
#include "quorra/torquesensor/TorqueCadence.h"
#include "quorra/torquesensor/TorqueSensor.h"

#include "assets/views/ui_QorLiveDataView.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
#include <QThread>
#include <QToolButton>

namespace gantrel::basic::controllers {

using core::settings::Settings;
using quorra::DeviceRole;
using quorra::ModuleState;
using T = QorLiveValueTexts;

namespace {

// Cleared on every (re)connection, in this order.
constexpr const char* kLiveDataLabels[] = {"lblSystemTime",
                                           "lblctrlVoltageProperty",
                                           "lblTemperatureControlBoardProperty",
                                           "lblTemperatureGearboxProperty",
                                           "lblTemperaturePowerBoardProperty",
                                           "lblTemperatureBatteryProperty",
                                           "lblTemperatureTsProperty",
                                           "lblVoltageLogicProperty",
                                           "lblVoltagePowerProperty",
                                           "lblBatterySOCProperty",
                                           "lblBatteryRSOCProperty",
                                           "lblBatterySOHSmoothingProperty",
                                           "lblBatterySOHMeasuredProperty",
                                           "lblReSOCProperty",
                                           "lblReSOHProperty",
                                           "lblBatteryRemainingCapacityProperty",
                                           "lblBatterydischargeStateProperty",
                                           "lblBatteryChargeStateProperty",
                                           "lblBatterycurrentDevileryProperty",
                                           "lblSystemActiveProperty",
                                           "lblLightBrightnessProperty",
                                           "lblTorqueUserProperty",
                                           "lblCandenceUserProperty",
                                           "lblTicksProperty",
                                           "lblTickLastPeriodProperty",
                                           "lblBikeSpeedProperty",
                                           "lblPowerFactorMotorProperty",
                                           "lblSupportLevelSetProperty",
                                           "lblMotorStatusProperty",
                                           "lblCurrentMotorProperty",
                                           "lblTorqueMotorProperty",
                                           "lblRpmsMotorProperty",
                                           "lblMotorOutputPowerProperty",
                                           "lblBikeDigitallyLockedProperty",
                                           "lblBatteryDischargeSetStateProperty",
                                           "lblBatteryHighestCellV"};

// The value labels each module's frames fill, cleared when that module is lost.
const QStringList kMotorLabels = {"lblSupportLevelSetProperty",
                                  "lblBatteryRSOCProperty",
                                  "lblTemperatureControlBoardProperty",
                                  "lblTemperaturePowerBoardProperty",
                                  "lblVoltageLogicProperty",
                                  "lblVoltagePowerProperty",
                                  "lblTemperatureGearboxProperty",
                                  "lblPowerFactorMotorProperty",
                                  "lblBikeDigitallyLockedProperty",
                                  "lblBikeSpeedProperty",
                                  "lblMotorStatusProperty",
                                  "lblMotorOutputPowerProperty",
                                  "lblCurrentMotorProperty",
                                  "lblTorqueMotorProperty",
                                  "lblRpmsMotorProperty",
                                  "lblTicksProperty",
                                  "lblTickLastPeriodProperty"};
const QStringList kBatteryLabels = {"lblSystemTime",
                                    "lblBatterySOCProperty",
                                    "lblBatterySOHSmoothingProperty",
                                    "lblBatterySOHMeasuredProperty",
                                    "lblBatteryRemainingCapacityProperty",
                                    "lblBatteryChargeStateProperty",
                                    "lblTemperatureBatteryProperty",
                                    "lblBatteryDischargeSetStateProperty",
                                    "lblBatteryHighestCellV",
                                    "lblBatterydischargeStateProperty",
                                    "lblBatterycurrentDevileryProperty"};
const QStringList kTorqueSensorLabels = {"lblTorqueUserProperty", "lblCandenceUserProperty", "lblTemperatureTsProperty"};
const QStringList kDisplayLabels = {"lblSystemActiveProperty", "lblLightBrightnessProperty", "lblctrlVoltageProperty"};

const QString kMotor1 = QStringLiteral("motor1");
const QString kMotor2 = QStringLiteral("motor2");
const QString kDisplay = QStringLiteral("display");
const QString kTorqueSensor = QStringLiteral("torqueSensor");

// A flag map's entries as (code, flag row) in the map's order.
template <class Map, class RowOf>
QList<std::pair<QString, const quorra::EventFlag*>> entries(const Map& map, RowOf rowOf)
{
    QList<std::pair<QString, const quorra::EventFlag*>> list;
    for (const auto& [code, flag] : map)
        list.append({code, &rowOf(flag)});
    return list;
}

void removeGridRow(QGridLayout* grid, QWidget* caption, QWidget* value)
{
    for (QWidget* w : {caption, value}) {
        if (!w)
            continue;
        grid->removeWidget(w);
        w->hide();
    }
}

} // namespace

void QorLiveDataController::registerPage()
{
    // The view goes to the loader in use when the page is first shown (the shell may replace
    // its loader at start).
    core::ControllerRegistry::instance().registerFactory(CLASS_NAME, [] {
        if (auto* loader = core::ServiceGantrelApp::getLoader(); loader && !loader->hasView(VIEW))
            loader->registerView(VIEW, &QorLiveDataController::buildView);
        return std::make_shared<QorLiveDataController>();
    });
}

QWidget* QorLiveDataController::buildView()
{
    return core::ViewLoader::formView<Ui::QorLiveDataView>();
}

QorLiveDataController::QorLiveDataController() = default;

QorLiveDataController::~QorLiveDataController()
{
    stopObserving(); // no report of the system's threads reaches the page once its members start to go
    // Subscriptions hold this page as owner; drop them before the page goes.
    for (quorra::QuorraModule* module : std::initializer_list<quorra::QuorraModule*>{
             m_battery.get(), m_motor.get(), m_torqueSensor.get(), m_display.get()})
        if (module)
            module->removeAllSubscribers(this);
}

bool QorLiveDataController::isMakerRole(core::auth::AuthRoles role)
{
    return static_cast<int>(role) >= static_cast<int>(core::auth::AuthRoles::VELKO_SERVICE);
}

void QorLiveDataController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    m_labels.clear();
    for (QLabel* label : root->findChildren<QLabel*>())
        m_labels.insert(label->objectName(), label);
    m_liveDataLabelsList.clear();
    for (const char* name : kLiveDataLabels)
        if (QLabel* label = m_labels.value(QLatin1String(name)))
            m_liveDataLabelsList.append(label);
    m_btnStart = root->findChild<QToolButton*>(QStringLiteral("btnStart"));
    m_btnStop = root->findChild<QToolButton*>(QStringLiteral("btnStop"));
    m_btnSaveSnapshot = root->findChild<QToolButton*>(QStringLiteral("btnSaveSnapshot"));
    m_mainTilePane = root->findChild<QWidget*>(QStringLiteral("mainTilePane"));
    m_faultsBox = root->findChild<QWidget*>(QStringLiteral("faultsBox"));
    m_faultsTable = root->findChild<QTableView*>(QStringLiteral("faultsTable"));
    m_faultsStack = root->findChild<QStackedWidget*>(QStringLiteral("faultsStack"));
    m_noFaultsStack = root->findChild<QLabel*>(QStringLiteral("noFaultsStack"));
    m_gridPaneElectricalValue = root->findChild<QGridLayout*>(QStringLiteral("gridPaneElectricalValue"));

    // Camera, stop and play glyphs of the icon font.
    for (const auto& [button, name] : {std::pair{m_btnSaveSnapshot.data(), "PHOTO_CAMERA"},
                                       std::pair{m_btnStop.data(), "STOP"}, std::pair{m_btnStart.data(), "PLAY_ARROW"}}) {
        if (!button || !core::helpers::IconFont::isAvailable())
            continue;
        core::helpers::IconFont::apply(button, 24);
        button->setText(core::helpers::IconFont::glyph(QLatin1String(name)));
    }
    if (m_btnStart)
        connect(m_btnStart, &QToolButton::clicked, this, [this] { btnStartClick(); });
    if (m_btnStop)
        connect(m_btnStop, &QToolButton::clicked, this, [this] { btnStopClick(); });
    if (m_btnSaveSnapshot)
        connect(m_btnSaveSnapshot, &QToolButton::clicked, this, [this] { btnSaveSnapshot(); });
}

void QorLiveDataController::onLoad()
{
    if (!m_qorSystem)
        return;
    std::weak_ptr<quorra::QorSystem> weakSystem = m_qorSystem;
    QPointer<QorLiveDataController> self(this);
    observe(*m_qorSystem, [self, weakSystem] {
        const auto system = weakSystem.lock();
        if (!system || !self)
            return;
        // Read again on the UI thread: reports from two threads may arrive in either order, and
        // the last one must show the system as it is now.
        QMetaObject::invokeMethod(
            self.data(),
            [self, weakSystem] {
                const auto current = weakSystem.lock();
                if (!self || !current)
                    return;
                self->updateButtons(current->isConnected());
                // A new bike starts empty, and a bike that is gone leaves no value on screen.
                self->resetView();
            },
            Qt::QueuedConnection);
    });
}

void QorLiveDataController::onLayOut()
{
    prepareView();
    updateButtons(m_qorSystem && m_qorSystem->isConnected());
}

void QorLiveDataController::prepareView()
{
    if (m_prepared)
        return;
    m_prepared = true;
    for (const char* name :
         {"vBoxContainer1", "vBoxContainer2", "vBoxContainer3", "vBoxContainer4", "vBoxContainer5", "vBoxContainer7"}) {
        QWidget* tile = m_viewRoot ? m_viewRoot->findChild<QWidget*>(QLatin1String(name)) : nullptr;
        if (!tile)
            continue;
        core::helpers::Utilities::dropNewShadow(6.0, {tile});
    }
    if (m_faultsTable) {
        m_faultsTable->setModel(&m_faults);
        m_faultsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_faultsTable->setSortingEnabled(false);
        m_faultsTable->verticalHeader()->hide();
        m_faultsTable->setTextElideMode(Qt::ElideNone);
        m_faultsTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_faultsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(&m_faults, signal, this, [this] { refreshFaultTable(); });
        connect(&m_faults, &QAbstractItemModel::modelReset, this, [this] { refreshFaultTable(); });
    }
    refreshFaultTable();
    if (m_gridPaneElectricalValue) {
        if (!makerRole()) {
            if (m_faultsBox) {
                if (m_faultsBox->parentWidget() && m_faultsBox->parentWidget()->layout())
                    m_faultsBox->parentWidget()->layout()->removeWidget(m_faultsBox);
                m_faultsBox->hide();
            }
            removeGridRow(m_gridPaneElectricalValue, m_labels.value(QStringLiteral("lblBatteryMeasuredSOH")),
                          m_labels.value(QStringLiteral("lblBatterySOHMeasuredProperty")));
        }
        removeGridRow(m_gridPaneElectricalValue, m_labels.value(QStringLiteral("lblReSOC")),
                      m_labels.value(QStringLiteral("lblReSOCProperty")));
        removeGridRow(m_gridPaneElectricalValue, m_labels.value(QStringLiteral("lblReSOH")),
                      m_labels.value(QStringLiteral("lblReSOHProperty")));
    }
}

void QorLiveDataController::updateButtons(bool connected)
{
    for (QToolButton* button : {m_btnStart.data(), m_btnStop.data(), m_btnSaveSnapshot.data()})
        if (button)
            button->setEnabled(connected);
}

void QorLiveDataController::resetView()
{
    resetLabels(m_liveDataLabelsList);
}

void QorLiveDataController::btnStartClick()
{
    using namespace quorra;
    using MP = motor::MotorProperty;
    using BP = battery::BatteryProperty;
    using DP = display::DisplayProperty;
    using TP = torquesensor::TSProperty;
    const bool maker = makerRole();
    if (m_motor) {
        auto& m = *m_motor;
        m.registerSubscriber<ModuleState>(
            this, MP::CONNECTIVITY(), [this](const ModuleState& s) { updateMotorConnectivity(s); }, this);
        m.registerSubscriber<motor::MotorStatus1>(
            this, MP::STATUS_1(), [this](const auto& v) { updateMotorStatus1(v); }, this);
        m.registerSubscriber<motor::MotorStatus2>(
            this, MP::STATUS_2(), [this](const auto& v) { updateMotorStatus2(v); }, this);
        m.registerSubscriber<motor::MotorStatus3>(
            this, MP::STATUS_3(), [this](const auto& v) { updateMotorStatus3(v); }, this);
        m.registerSubscriber<motor::MotorStatus4>(
            this, MP::STATUS_4(), [this](const auto& v) { updateMotorStatus4(v); }, this);
        m.registerSubscriber<motor::MotorDriveStatus>(
            this, MP::DRIVE_STATUS(), [this](const auto& v) { updateMotorDriveStatus(v); }, this);
        m.registerSubscriber<motor::MotorSpeedSensor>(
            this, MP::SPEED_SENSOR(), [this](const auto& v) { updateMotorSpeedSensor(v); }, this);
        if (maker) {
            m.registerSubscriber<motor::MotorErrors1>(
                this, MP::ERRORS1(), [this](const auto& v) { updateMotorErrors1(v.errors()); }, this);
            m.registerSubscriber<motor::MotorErrors2>(
                this, MP::ERRORS2(), [this](const auto& v) { updateMotorErrors2(v.errors()); }, this);
        }
    }
    if (m_battery) {
        auto& b = *m_battery;
        b.registerSubscriber<ModuleState>(
            this, BP::CONNECTIVITY(), [this](const ModuleState& s) { updateBatteryConnectivity(s); }, this);
        b.registerSubscriber<std::int64_t>(
            this, BP::DATETIME(), [this](const std::int64_t& v) { updateBatteryDateTime(v); }, this);
        b.registerSubscriber<battery::BatteryChargeHealth>(
            this, BP::CHARGE_HEALTH(), [this](const auto& v) { updateBatteryChargeHealth(v); }, this);
        b.registerSubscriber<battery::BatteryTemps>(
            this, BP::TEMPERATURES(), [this](const auto& v) { updateBatteryTemps(v); }, this);
        b.registerSubscriber<battery::BatteryStatus>(
            this, BP::STATUS(), [this](const auto& v) { updateBatteryStatus(v); }, this);
        b.registerSubscriber<battery::BatteryVoltages>(
            this, BP::VOLTAGES(), [this](const auto& v) { updateBatteryVoltages(v); }, this);
    }
    if (m_display) {
        auto& d = *m_display;
        d.registerSubscriber<ModuleState>(
            this, DP::CONNECTIVITY(), [this](const ModuleState& s) { updateDisplayConnectivity(s); }, this);
        d.registerSubscriber<display::DisplayStatus>(
            this, DP::STATUS(), [this](const auto& v) { updateDisplayLiveData(v); }, this);
        if (maker)
            d.registerSubscriber<display::DisplayErrors>(
                this, DP::ERRORS(), [this](const auto& v) { updateDisplayErrors(v.getFlags()); }, this);
    }
    if (m_torqueSensor) {
        auto& t = *m_torqueSensor;
        t.registerSubscriber<ModuleState>(
            this, TP::CONNECTIVITY(), [this](const ModuleState& s) { updateTSConnectivity(s); }, this);
        t.registerSubscriber<torquesensor::TorqueCadence>(
            this, TP::TORQUE_CADENCE(), [this](const auto& v) { updateTorqueSensorRSN(v); }, this);
        t.registerSubscriber<torquesensor::TSStatus>(
            this, TP::STATUS(), [this](const auto& v) { updateTorqueSensorStatus(v); }, this);
    }
}

void QorLiveDataController::btnStopClick()
{
    for (quorra::QuorraModule* module : std::initializer_list<quorra::QuorraModule*>{
             m_battery.get(), m_motor.get(), m_torqueSensor.get(), m_display.get()})
        if (module)
            module->removeAllSubscribers(this);
}

QString QorLiveDataController::snapshotFileName(const QDateTime& localTime)
{
    return QStringLiteral("LiveData_TRV_") + localTime.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"))
           + QStringLiteral(".png");
}

void QorLiveDataController::btnSaveSnapshot()
{
    LiveDataSnapshot::save(
        m_mainTilePane, snapshotFileName(QDateTime::currentDateTime()),
        [this](const QString& proposedName) { return chooseSnapshotFile(proposedName); }, SNAPSHOT_FAILED);
}

QImage QorLiveDataController::renderTiles() const
{
    return LiveDataSnapshot::render(*m_mainTilePane);
}

bool QorLiveDataController::writeSnapshot(const QImage& image, const QString& path)
{
    return LiveDataSnapshot::write(image, path, SNAPSHOT_FAILED);
}

std::optional<QString> QorLiveDataController::chooseSnapshotFile(const QString& proposedName)
{
    return LiveDataSnapshot::choose(QStringLiteral("Save Live Data Snapshot"), proposedName, getPrimaryStage());
}

// --- value handlers ------------------------------------------------------------------------

void QorLiveDataController::setText(const QString& label, const QString& text)
{
    if (QLabel* l = m_labels.value(label))
        l->setText(text);
}

void QorLiveDataController::updateBatteryChargeHealth(const quorra::battery::BatteryChargeHealth& value)
{
    onUiThread([this, value] {
        setText(QStringLiteral("lblBatterySOHMeasuredProperty"),
                T::integer(value.getBatterySoH()) + QStringLiteral(" %"));
        setText(QStringLiteral("lblBatterySOCProperty"), T::integer(value.getBatterySoC()) + QStringLiteral(" %"));
        setText(QStringLiteral("lblBatterySOHSmoothingProperty"),
                T::integer(quorra::battery::Battery::getSOHSmoothValue(value.getBatterySoH())) + QStringLiteral(" %"));
        setText(QStringLiteral("lblBatteryRemainingCapacityProperty"),
                T::real(value.getBatteryRemainingCapacity()) + QStringLiteral(" Ah"));
    });
}

void QorLiveDataController::updateBatteryDateTime(std::int64_t epochMs)
{
    onUiThread([this, epochMs] { setText(QStringLiteral("lblSystemTime"), T::dateTime(epochMs)); });
}

void QorLiveDataController::updateBatteryStatus(const quorra::battery::BatteryStatus& value)
{
    onUiThread([this, mode = value.getBatteryOpMode()] {
        setText(QStringLiteral("lblBatteryChargeStateProperty"), quorra::battery::toString(mode));
    });
}

void QorLiveDataController::updateBatteryTemps(const quorra::battery::BatteryTemps& value)
{
    onUiThread([this, t = value.getBatteryBMSBoardTemp()] {
        setText(QStringLiteral("lblTemperatureBatteryProperty"), T::unit(getSettings().get(), t, Settings::UNIT::C));
    });
}

void QorLiveDataController::updateBatteryVoltages(const quorra::battery::BatteryVoltages& value)
{
    onUiThread([this, value] {
        setText(QStringLiteral("lblBatteryDischargeSetStateProperty"),
                T::real(value.getBatteryLowestCellV()) + QStringLiteral(" V"));
        setText(QStringLiteral("lblBatteryHighestCellV"), T::real(value.getBatteryHighestCellV()) + QStringLiteral(" V"));
        setText(QStringLiteral("lblBatterydischargeStateProperty"),
                T::real(value.getBatteryOutputV()) + QStringLiteral(" V"));
        setText(QStringLiteral("lblBatterycurrentDevileryProperty"),
                T::real(value.getBatteryStackV()) + QStringLiteral(" V"));
    });
}

void QorLiveDataController::updateMotorStatus1(const quorra::motor::MotorStatus1& value)
{
    onUiThread([this, value] {
        const auto settings = getSettings();
        setText(QStringLiteral("lblSupportLevelSetProperty"), quorra::motor::toString(value.supportModeState()));
        setText(QStringLiteral("lblBatteryRSOCProperty"), T::integer(value.RSoc()) + QStringLiteral(" %"));
        setText(QStringLiteral("lblTemperatureControlBoardProperty"),
                T::unit(settings.get(), value.motorMCUTemp(), Settings::UNIT::C));
        setText(QStringLiteral("lblTemperaturePowerBoardProperty"),
                T::unit(settings.get(), value.motorBoardTemp(), Settings::UNIT::C));
    });
}

void QorLiveDataController::updateMotorStatus2(const quorra::motor::MotorStatus2& value)
{
    onUiThread([this, value] {
        setText(QStringLiteral("lblVoltageLogicProperty"), T::real(value.motorLowV()) + QStringLiteral(" V"));
        setText(QStringLiteral("lblVoltagePowerProperty"), T::real(value.motorHighV()) + QStringLiteral(" V"));
        setText(QStringLiteral("lblTemperatureGearboxProperty"),
                T::unit(getSettings().get(), value.gearTemp(), Settings::UNIT::C));
        setText(QStringLiteral("lblPowerFactorMotorProperty"),
                T::integer(value.motorPowerFactor()) + QStringLiteral(" %"));
    });
}

void QorLiveDataController::updateMotorStatus3(const quorra::motor::MotorStatus3& value)
{
    onUiThread([this, locked = value.digitallyLocked()] {
        setText(QStringLiteral("lblBikeDigitallyLockedProperty"), T::yesNo(locked));
    });
}

void QorLiveDataController::updateMotorStatus4(const quorra::motor::MotorStatus4& value)
{
    onUiThread([this, value] {
        setText(QStringLiteral("lblBikeSpeedProperty"),
                T::unit(getSettings().get(), value.bikeSpeed(), Settings::UNIT::KM_H));
        // The state by its constant's name, in the user's language where a key gives one.
        const QString state = quorra::motor::toString(value.motorMachineState());
        setText(QStringLiteral("lblMotorStatusProperty"),
                core::helpers::Utilities::getLocalizedString(
                    QStringLiteral("qor_live_data.motor_state.") + state.toLower(), state));
    });
}

void QorLiveDataController::updateMotorDriveStatus(const quorra::motor::MotorDriveStatus& value)
{
    onUiThread([this, value] {
        setText(QStringLiteral("lblMotorOutputPowerProperty"), T::real(value.motorPower()) + QStringLiteral(" W"));
        setText(QStringLiteral("lblCurrentMotorProperty"), T::real(value.motorPhaseCurrent()) + QStringLiteral(" A"));
        setText(QStringLiteral("lblTorqueMotorProperty"), T::real(value.motorTorque()) + QStringLiteral(" Nm"));
        setText(QStringLiteral("lblRpmsMotorProperty"),
                T::integer(value.motorSpeed()) + QLatin1Char(' ')
                    + core::helpers::Utilities::getLocalizedString(QStringLiteral("unit.rpm"), QStringLiteral("RPM")));
    });
}

void QorLiveDataController::updateMotorSpeedSensor(const quorra::motor::MotorSpeedSensor& value)
{
    onUiThread([this, value] {
        setText(QStringLiteral("lblTicksProperty"), T::integer(value.wheelTicks()));
        setText(QStringLiteral("lblTickLastPeriodProperty"),
                T::rounded(value.wheelAccTickPeriod(), T::TICK_PERIOD_PLACES));
    });
}

void QorLiveDataController::updateTorqueSensorRSN(const quorra::torquesensor::TorqueCadence& value)
{
    onUiThread([this, torque = value.getUserTorque(), cadence = value.getCadence()] {
        setText(QStringLiteral("lblTorqueUserProperty"), T::real(torque));
        setText(QStringLiteral("lblCandenceUserProperty"), T::real(cadence));
    });
}

void QorLiveDataController::updateDisplayLiveData(const quorra::display::DisplayStatus& value)
{
    onUiThread([this, active = value.isActive(), light = value.getAmbientLight(), volts = value.getCtrlVoltage()] {
        setText(QStringLiteral("lblSystemActiveProperty"), T::yesNo(active));
        setText(QStringLiteral("lblLightBrightnessProperty"), T::real(light) + QStringLiteral(" PWM"));
        setText(QStringLiteral("lblctrlVoltageProperty"), T::real(volts) + QStringLiteral(" V"));
    });
}

// --- fault rows ----------------------------------------------------------------------------

void QorLiveDataController::mergeFaults(const QString& source, const QList<ErrorFlag>& rows)
{
    onUiThread([this, source, rows] { m_faults.merge(source, rows); });
}

void QorLiveDataController::updateMotorErrors1(const quorra::motor::MotorErrorMap& flags)
{
    mergeFaults(kMotor1, QorLiveFaultTableModel::makeRows(kMotor1, DeviceRole::MOTOR,
                                                          entries(flags, quorra::motor::MotorErrorFlags::row)));
}

void QorLiveDataController::updateMotorErrors2(const quorra::motor::MotorErrorMap& flags)
{
    mergeFaults(kMotor2, QorLiveFaultTableModel::makeRows(kMotor2, DeviceRole::MOTOR,
                                                          entries(flags, quorra::motor::MotorErrorFlags::row)));
}

void QorLiveDataController::updateDisplayErrors(const quorra::display::DisplayErrorMap& flags)
{
    mergeFaults(kDisplay, QorLiveFaultTableModel::makeRows(kDisplay, DeviceRole::DISPLAY,
                                                           entries(flags, quorra::display::DisplayErrorFlagTable::row)));
}

void QorLiveDataController::updateTorqueSensorStatus(const quorra::torquesensor::TSStatus& value)
{
    QList<ErrorFlag> rows = QorLiveFaultTableModel::makeRows(
        kTorqueSensor, DeviceRole::TS, entries(value.getStatusFlags(), quorra::torquesensor::TSErrorFlags::row));
    onUiThread([this, temperature = value.getTemperature(), rows = std::move(rows)] {
        setText(QStringLiteral("lblTemperatureTsProperty"), T::unit(getSettings().get(), temperature, Settings::UNIT::C));
        if (makerRole())
            m_faults.merge(kTorqueSensor, rows);
    });
}

void QorLiveDataController::removeFaultSources(ModuleState state, const QStringList& sources)
{
    if (state == ModuleState::APP_CONNECTED)
        return;
    onUiThread([this, sources] { m_faults.removeSources(sources); });
}

void QorLiveDataController::clearLabelsOfLost(ModuleState state, const QStringList& labels)
{
    if (state != ModuleState::DISCONNECTED)
        return;
    onUiThread([this, labels] {
        for (const QString& name : labels)
            setText(name, QString());
    });
}

void QorLiveDataController::updateMotorConnectivity(ModuleState state)
{
    removeFaultSources(state, {kMotor1, kMotor2});
    clearLabelsOfLost(state, kMotorLabels);
}

void QorLiveDataController::updateBatteryConnectivity(ModuleState state)
{
    clearLabelsOfLost(state, kBatteryLabels);
}

void QorLiveDataController::updateTSConnectivity(ModuleState state)
{
    removeFaultSources(state, {kTorqueSensor});
    clearLabelsOfLost(state, kTorqueSensorLabels);
}

void QorLiveDataController::updateDisplayConnectivity(ModuleState state)
{
    removeFaultSources(state, {kDisplay});
    clearLabelsOfLost(state, kDisplayLabels);
}

void QorLiveDataController::refreshFaultTable()
{
    if (m_faultsStack && m_faultsTable && m_noFaultsStack)
        m_faultsStack->setCurrentWidget(m_faults.rows().isEmpty() ? static_cast<QWidget*>(m_noFaultsStack)
                                                                  : static_cast<QWidget*>(m_faultsTable));
    if (!m_faultsTable)
        return;
    const int code = 8 * m_faults.longestText(QorLiveFaultTableModel::CODE);
    const int level = 8 * m_faults.longestText(QorLiveFaultTableModel::LEVEL);
    m_faultsTable->setColumnWidth(QorLiveFaultTableModel::CODE, code);
    m_faultsTable->setColumnWidth(QorLiveFaultTableModel::LEVEL, level);
    m_faultsTable->setColumnWidth(QorLiveFaultTableModel::DESCRIPTION,
                                  std::max(0, m_faultsTable->width() - code - level - 15));
    m_faultsTable->viewport()->update();
}

int QorLiveDataController::faultColumnWidth(QorLiveFaultTableModel::Column column) const
{
    return m_faultsTable ? m_faultsTable->columnWidth(column) : 0;
}

} // namespace gantrel::basic::controllers
