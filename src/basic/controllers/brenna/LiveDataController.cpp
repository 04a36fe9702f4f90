/*
 * Shows the live data record of the unit in a fixed set of value labels, and handles the start,
 * stop and save buttons. Binding collects the labels by object name, loading subscribes to the
 * unit's status and its live data, and the first layout pass arranges the tiles and cuts rows by
 * role. The subscriptions never touch a widget themselves: they post a step to m_ui, and that step
 * reads the connection or the record when it runs. Label texts are written by name through one
 * map, so a label the view lacks is skipped.
 */
#include "basic/controllers/brenna/LiveDataController.h"

#include "arvion/torvel/Torvel.h"
#include "basic/controllers/brenna/BrennaPageLayout.h"
#include "basic/controllers/brenna/BrennaPageTexts.h"
#include "basic/controllers/LiveDataSnapshot.h"
#include "core/ControllerRegistry.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/helpers/Utilities.h"

#include "assets/views/ui_LiveDataView.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

namespace gantrel::basic::controllers {

using T = BrennaPageTexts;

namespace {

// The 47 value labels, in view order.
const char* const kLiveDataLabels[] = {"lblSystemTime",
                                       "lblSoftFaultDetected",
                                       "lblHardFaultDetected",
                                       "lblVoltageLogicProperty",
                                       "lblVoltagePowerProperty",
                                       "lblBatterySOCProperty",
                                       "lblBatteryRemainingCapacityProperty",
                                       "lblBatterydischargeStateProperty",
                                       "lblBatteryChargeStateProperty",
                                       "lblBatterycurrentDevileryProperty",
                                       "lblBatteryDischargeSetStateProperty",
                                       "lblMaxRPMMotorSetProperty",
                                       "lblTorqueMotorSetProperty",
                                       "lblPowerFactorMotorProperty",
                                       "lblSupportLevelSetProperty",
                                       "lblMotorOnSetProperty",
                                       "lblCurrentMotorProperty",
                                       "lblTorqueMotorProperty",
                                       "lblRpmsMotorProperty",
                                       "lblMotorOutputPowerProperty",
                                       "lblTemperatureControlBoardProperty",
                                       "lblTemperatureGearboxProperty",
                                       "lblTemperaturePowerBoardProperty",
                                       "lblTemperaturePowerBatteryProperty",
                                       "lblTorqueUserProperty",
                                       "lblCandenceUserProperty",
                                       "lblTicksProperty",
                                       "lblTickLastPeriodProperty",
                                       "lblSpeedSensorDetectedProperty",
                                       "lblBikeSpeedProperty",
                                       "lblTorvelStateProperty",
                                       "lblTorvelPluggedInProperty",
                                       "lblRemoteDetectedProperty",
                                       "lblBatteryDetectedProperty",
                                       "lblOkapiDetectedProperty",
                                       "lblSystemActiveProperty",
                                       "lblSupportLevelProperty",
                                       "lblLightBrightnessProperty",
                                       "lblRainModeEnabled",
                                       "lblLightCommandEnabled",
                                       "lblOkapiMosfetStatusProperty",
                                       "lblOkapiLightCommandProperty",
                                       "lblOkapiLightDisconnectedProperty",
                                       "lblOkapiOkapiOverCurrentProperty",
                                       "lblOkapiOkapiPoor12VProperty",
                                       "lblOkapiPowerStageFailProperty",
                                       "lblOkapiLampCurrentProperty"};

// The rows only the maker's superuser sees, in the order they are cut.
const char* const kSuperuserRows[] = {
    "lblBatteryRemainingCapacityProperty", "lblTickLastPeriodProperty",    "lblTicksProperty",
    "lblOkapiOkapiOverCurrentProperty",    "lblOkapiLightCommandProperty", "lblOkapiLightDisconnectedProperty",
    "lblOkapiPowerStageFailProperty",      "lblOkapiOkapiPoor12VProperty"};

// Cuts the grid row of the value label with BaseController::deleteRow, the row index read just
// before; the row's controls are taken out first and kept (hidden), so the label still exists.
void cutRowKeepingControls(QLabel* value)
{
    QGridLayout* grid = BrennaPageLayout::gridOf(value);
    // Without a grid there is no row to cut, and everything stays as it was.
    if (!grid)
        return;
    int row = 0, column = 0, rowSpan = 1, columnSpan = 1;
    // The position is asked from the layout at each call, since an earlier cut may have moved the
    // rows below it. Only the row is used afterwards.
    grid->getItemPosition(grid->indexOf(value), &row, &column, &rowSpan, &columnSpan);
    // Empty cells give no item, and spacers or nested layouts give no widget; both are passed over
    // here and left to deleteRow.
    for (int c = 0; c < grid->columnCount(); ++c)
        if (QLayoutItem* item = grid->itemAtPosition(row, c))
            if (QWidget* w = item->widget()) {
                // Leaving the layout neither deletes the widget nor changes its parent, so it
                // would still be painted at its last place if it were not hidden as well.
                grid->removeWidget(w);
                w->hide();
            }
    // This comes last: the row's own widgets are out of the grid by now, so the pointers kept in
    // m_labels do not depend on what happens to the row.
    core::controllers::BaseController::deleteRow(grid, row);
}

} // namespace

// Registers a factory, not a page: the view is registered only when a controller is first created,
// because the loader is asked for at that moment. Later creations find the view known and skip
// that step.
void LiveDataController::registerPage()
{
    core::ControllerRegistry::instance().registerFactory(CLASS_NAME, [] {
        // Without a loader the controller is still created, only the view stays unregistered.
        if (auto* loader = core::ServiceGantrelApp::getLoader(); loader && !loader->hasView(VIEW))
            loader->registerView(VIEW, &LiveDataController::buildView);
        return std::make_shared<LiveDataController>();
    });
}

// Static, so that it can be handed to the loader as a plain function before any controller exists.
QWidget* LiveDataController::buildView()
{
    return core::ViewLoader::formView<Ui::LiveDataView>();
}

LiveDataController::LiveDataController() = default;

LiveDataController::~LiveDataController()
{
    // The observers capture this and post to m_ui. Members are destroyed after this body but
    // before the base class, so observing has to end here and not later in a base destructor.
    stopObserving();
}

void LiveDataController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    // The map and the list hold plain pointers, so a second binding must first drop those of the
    // earlier view.
    m_labels.clear();
    m_liveDataLabelsList.clear();
    // The list keeps the order of the names. A name the view does not have is left out of both
    // containers, so the list can be shorter than the array.
    for (const char* name : kLiveDataLabels)
        if (auto* l = root->findChild<QLabel*>(QLatin1String(name))) {
            m_labels.insert(QLatin1String(name), l);
            m_liveDataLabelsList.append(l);
        }
    // The buttons and the pane are held in QPointers, which are null when the view lacks them and
    // become null when they are destroyed. Later uses test them for that reason.
    m_btnStart = root->findChild<QToolButton*>(QStringLiteral("btnStart"));
    m_btnStop = root->findChild<QToolButton*>(QStringLiteral("btnStop"));
    m_btnSaveSnapshot = root->findChild<QToolButton*>(QStringLiteral("btnSaveSnapshot"));
    m_mainTilePane = root->findChild<QWidget*>(QStringLiteral("mainTilePane"));
    for (QToolButton* b : {m_btnSaveSnapshot.data(), m_btnStop.data(), m_btnStart.data()})
        BrennaPageLayout::iconButton(b);
    for (const char* name : {"lblTorqueUserCaptionInfo", "lblCandenceUserCaptionInfo"})
        BrennaPageLayout::iconLabel(root->findChild<QLabel*>(QLatin1String(name)), QStringLiteral("INFO_OUTLINE"), 18,
                                    QStringLiteral("#007FFF"));
    // Passing this as the context object ends the connection when either the button or the
    // controller goes, so the lambda cannot run on a destroyed controller.
    if (m_btnStart)
        connect(m_btnStart, &QToolButton::clicked, this, [this] { btnStartClick(); });
    if (m_btnStop)
        connect(m_btnStop, &QToolButton::clicked, this, [this] { btnStopClick(); });
    if (m_btnSaveSnapshot)
        connect(m_btnSaveSnapshot, &QToolButton::clicked, this, [this] { btnSaveSnapshot(); });
}

void LiveDataController::onLoad()
{
    // The unit has to be set before this call: no other method here subscribes, so a page loaded
    // without one gets no updates.
    if (!m_torvel)
        return;
    // Notices can come from the decoders' threads, while Qt widgets may be touched only on the GUI
    // thread, so the observer does nothing but post the step.
    observe(m_torvel->getStatus(), [this] { m_ui.post([this] { connectionStep(); }); });
    // The posted step carries no values. It reads the record when it runs, so a refresh that had
    // to wait shows the newest data and not those of its own notice.
    observe(m_torvel->getLiveData(), [this] { m_ui.post([this] { updateLiveData(); }); });
}

void LiveDataController::onLayOut()
{
    // The flow layout and the row cuts rebuild the view itself, so they are done on the first
    // layout pass only. The buttons are brought in line with the connection on every pass.
    if (!m_prepared) {
        // Set before the call, so that a layout pass entered again during the preparation does not
        // start it a second time.
        m_prepared = true;
        prepareView();
    }
    updateButtons(connected());
}

bool LiveDataController::connected() const
{
    // Having no unit counts as not connected, so callers need no test of their own.
    return m_torvel && m_torvel->isConnected();
}

void LiveDataController::prepareView()
{
    QList<QWidget*> boxes;
    // The tiles are found by number, from vBoxContainer1 to vBoxContainer8. One that is missing,
    // or a view not yet bound, just gives fewer shadows.
    for (int i = 1; i <= 8; ++i)
        if (QWidget* w = m_viewRoot ? m_viewRoot->findChild<QWidget*>(QStringLiteral("vBoxContainer%1").arg(i)) : nullptr)
            boxes.append(w);
    core::helpers::Utilities::dropShadow(boxes);
    BrennaPageLayout::toFlow(m_mainTilePane, 20);
    setLayoutBasedOnRole();
}

void LiveDataController::setLayoutBasedOnRole()
{
    // The superuser keeps all 47 rows; every other role loses the same eight, which leaves 39. The
    // role counts at the first layout pass only, and a row once cut is not put back by this class.
    if (role() == core::auth::AuthRoles::VELKO_SUPERUSER)
        return;
    for (const char* name : kSuperuserRows)
        cutRowKeepingControls(m_labels.value(QLatin1String(name)));
}

void LiveDataController::updateButtons(bool on)
{
    // All three buttons share one state, which follows the connection and not whether the stream
    // is running. Start and stop are therefore both enabled while a unit is connected.
    for (QToolButton* b : {m_btnStart.data(), m_btnStop.data(), m_btnSaveSnapshot.data()})
        if (b)
            b->setEnabled(on);
}

// Runs after a status notice, for a unit that came as well as for one that went.
void LiveDataController::connectionStep()
{
    // The connection is asked for again here, since it may have changed between the notice and
    // this step.
    updateButtons(connected());
    // A new unit starts empty, and a unit that is gone leaves no value on screen.
    resetLabels(m_liveDataLabelsList);
}

QLabel* LiveDataController::valueLabel(const QString& name) const
{
    // An unknown name gives a null pointer. The label of a cut row is still found, as cutting
    // leaves the map alone.
    return m_labels.value(name);
}

QList<QLabel*> LiveDataController::liveDataLabelsList() const
{
    return m_liveDataLabelsList;
}

bool LiveDataController::isRowShown(const QString& name) const
{
    QLabel* l = m_labels.value(name);
    // isHidden is true only for a label that was hidden itself, while isVisible would also be
    // false whenever the whole page is off screen. The grid test covers a label that is no longer
    // in a layout.
    return l && !l->isHidden() && BrennaPageLayout::gridOf(l) != nullptr;
}

void LiveDataController::setText(const char* name, const QString& text)
{
    // Labels of cut rows are still in the map and get their text too, so callers need no role
    // check. A name without a label does nothing.
    if (QLabel* l = m_labels.value(QLatin1String(name)))
        l->setText(text);
}

void LiveDataController::updateLiveData()
{
    if (!m_torvel)
        return;
    // One copy under the record's lock: the decoders refill it on other threads.
    const auto v = m_torvel->getLiveData().snapshot();
    // Distance and temperature have separate settings, so speed and temperatures can be shown in
    // different unit systems. The casts carry the stored number over unchanged, so both types have
    // to number the systems alike.
    const auto distance = static_cast<T::UnitSystem>(m_distanceUnitSystem);
    const auto temperature = static_cast<T::UnitSystem>(m_temperatureUnitSystem);
    // The unit texts are fetched once per refresh, and the temperature text serves four labels.
    const QString temperatureUnit = getTemperatureUnitsString();
    const QString speedUnit = getSpeedUnitsString();
    setText("lblSystemTime",
            T::systemTime(v.systemDay, v.systemMonth, v.systemYear, v.systemHour, v.systemMinute, v.systemSecond));
    setText("lblSoftFaultDetected", T::yesNo(v.softFaultDetected));
    setText("lblHardFaultDetected", T::yesNo(v.hardFaultDetected));
    // The electrical values are passed on without scaling here, so the unit text has to match the
    // unit the record is kept in.
    setText("lblVoltageLogicProperty", T::withUnit(v.voltageLogic, QStringLiteral("mV")));
    setText("lblVoltagePowerProperty", T::withUnit(v.voltagePower, QStringLiteral("mV")));
    setText("lblBatterySOCProperty", T::stateOfCharge(v.batterySoc));
    setText("lblBatteryRemainingCapacityProperty", T::withUnit(v.batteryRemainingCapacity, QStringLiteral("mAh")));
    setText("lblBatterydischargeStateProperty", T::onOff(v.batteryDischargeState));
    setText("lblBatteryChargeStateProperty", T::onOff(v.batteryChargeState));
    setText("lblBatterycurrentDevileryProperty", T::withUnit(v.batteryCurrentDelivery, QStringLiteral("mA")));
    setText("lblBatteryDischargeSetStateProperty", T::onOff(v.batteryDischargeSetState));
    // Unlike mV or mA, this unit text is looked up by key, with RPM as the fallback.
    setText("lblMaxRPMMotorSetProperty",
            T::withUnit(v.maxRpmMotorSet, core::helpers::Utilities::getLocalizedString(QStringLiteral("unit.rpm"),
                                                                                       QStringLiteral("RPM"))));
    setText("lblTorqueMotorSetProperty", T::withUnit(v.torqueMotorSet, QStringLiteral("mNm")));
    setText("lblPowerFactorMotorProperty", T::integer(v.powerFactorMotor));
    setText("lblSupportLevelSetProperty", T::integer(v.supportLevelSet));
    setText("lblMotorOnSetProperty", T::onOff(v.motorOnSet));
    setText("lblCurrentMotorProperty", T::withUnit(v.currentMotor, QStringLiteral("mA")));
    setText("lblTorqueMotorProperty", T::withUnit(v.torqueMotor, QStringLiteral("mNm")));
    setText("lblRpmsMotorProperty", T::withUnit(v.rpmsMotor, core::helpers::Utilities::getLocalizedString(
                                                                 QStringLiteral("unit.rpm"), QStringLiteral("RPM"))));
    setText("lblMotorOutputPowerProperty", T::withUnit(v.motorOutputPower, QStringLiteral("W")));
    setText("lblTemperatureControlBoardProperty",
            T::temperature(v.temperatureControlBoard, temperature, temperatureUnit));
    setText("lblTemperatureGearboxProperty", T::temperature(v.temperatureGearbox, temperature, temperatureUnit));
    setText("lblTemperaturePowerBoardProperty", T::temperature(v.temperaturePowerBoard, temperature, temperatureUnit));
    setText("lblTemperaturePowerBatteryProperty", T::temperature(v.temperatureBattery, temperature, temperatureUnit));
    // The rider's torque and cadence have formatters of their own and get no unit from here,
    // unlike the motor's torque, which is labelled mNm.
    setText("lblTorqueUserProperty", T::torque(v.torqueUser));
    setText("lblCandenceUserProperty", T::cadence(v.cadenceUser));
    setText("lblTicksProperty", T::integer(v.ticks));
    setText("lblTickLastPeriodProperty", T::integer(v.tickLastPeriod));
    setText("lblSpeedSensorDetectedProperty", T::yesNo(v.speedSensorDetected));
    // The unit system and the unit text are separate arguments, so both must come from the same
    // settings for number and unit to agree.
    setText("lblBikeSpeedProperty", T::speed(v.bikeSpeed, distance, speedUnit));
    // The state is given the page's bundle, since its text can depend on the language.
    setText("lblTorvelStateProperty", T::state(v.torvelInternalState, m_bundle));
    // This label is fed by the bottom bracket's detected flag.
    setText("lblTorvelPluggedInProperty", T::detected(v.bottomBracketDetected));
    setText("lblRemoteDetectedProperty", T::detected(v.remoteDetected));
    setText("lblBatteryDetectedProperty", T::detected(v.batteryDetected));
    // The labels with Okapi in their name show the record's v12ConnectorBox fields, here and in
    // the rows at the end.
    setText("lblOkapiDetectedProperty", T::detected(v.v12ConnectorBoxDetected));
    setText("lblSystemActiveProperty", T::onOff(v.systemActive));
    setText("lblSupportLevelProperty", T::integer(v.supportLevel));
    setText("lblLightBrightnessProperty", T::brightness(v.lightBrightness));
    setText("lblRainModeEnabled", T::yesNo(v.rainModeActivated));
    // Below software 2.02 the light flags are absent: they show "OFF", as a light that is off.
    setText("lblLightCommandEnabled", T::onOff(v.remoteLightCommand));
    setText("lblOkapiMosfetStatusProperty", T::onOff(v.v12ConnectorBoxMosfetStatus));
    // This row and the next four are on screen for the superuser only; for other roles the hidden
    // labels are simply written as well.
    setText("lblOkapiLightCommandProperty", T::onOff(v.v12ConnectorBoxLightCommand));
    setText("lblOkapiLightDisconnectedProperty", T::onOff(v.v12ConnectorBoxLightDisconnected));
    setText("lblOkapiOkapiOverCurrentProperty", T::onOff(v.v12ConnectorBoxOverCurrent));
    setText("lblOkapiOkapiPoor12VProperty", T::onOff(v.v12ConnectorBoxPoor12V));
    setText("lblOkapiPowerStageFailProperty", T::onOff(v.v12ConnectorBoxPowerStageFail));
    setText("lblOkapiLampCurrentProperty", T::lampCurrent(v.v12ConnectorBoxLampCurrent));
}

void LiveDataController::btnStartClick()
{
    // Start and stop both hand over this page itself. The result of the start is dropped, so a
    // failed start is not reported from here.
    if (m_torvel)
        (void)m_torvel->startLiveData(*this);
}

void LiveDataController::btnStopClick()
{
    if (m_torvel)
        m_torvel->stopLiveData(*this);
}

QString LiveDataController::snapshotFileName(const QDateTime& localTime)
{
    // The time is written with dashes because a colon is not allowed in Windows file names. Hours
    // run from 00 to 23 and each part has leading zeros, so nine seconds past 14:07 gives 14-07-09
    // and names sort by time.
    return QStringLiteral("LiveData_TRV_") + localTime.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"))
           + QStringLiteral(".png");
}

QImage LiveDataController::renderTiles() const
{
    // The renderer takes a reference, so a missing pane has to be caught first; the caller then
    // gets a null image.
    if (!m_mainTilePane)
        return {};
    return LiveDataSnapshot::render(*m_mainTilePane);
}

void LiveDataController::btnSaveSnapshot()
{
    // The picture and the name are taken at the click, before the dialog opens.
    const QImage image = renderTiles();
    const std::optional<QString> chosen = chooseSnapshotFile(snapshotFileName(now()));
    // A cancelled dialog gives no value, and an empty path is treated the same way: nothing is
    // written.
    if (!chosen || chosen->isEmpty())
        return;
    (void)LiveDataSnapshot::write(image, *chosen, SNAPSHOT_FAILED);
}

std::optional<QString> LiveDataController::chooseSnapshotFile(const QString& proposedName)
{
    // Virtual, as is the clock, so a subclass can answer without opening a dialog. Only the title
    // is translated; the proposed name is used as given.
    return LiveDataSnapshot::choose(
        core::helpers::Utilities::getLocalizedString(m_bundle, QStringLiteral("live_data.snapshot.title"),
                                                     QStringLiteral("Save Live Data Snapshot")),
        proposedName, getPrimaryStage());
}

} // namespace gantrel::basic::controllers
