#include "basic/controllers/brenna/ConfigurationDataBasicController.h"

#include "arvion/torvel/Torvel.h"
#include "basic/controllers/brenna/BrennaPageLayout.h"
#include "basic/controllers/brenna/BrennaPageTexts.h"
#include "core/ControllerRegistry.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/popups/Confirmation.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "utility/OutputConsole.h"
#include "utility/ThisThread.h"

#include "assets/views/ui_ConfigurationDataBasicView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace gantrel::basic::controllers {

using T = BrennaPageTexts;
using core::helpers::Utilities;

namespace {

const char* const kFields[] = {"txtFldShaftOffset",
                               "txtFldWheelDiameter",
                               "txtFldBikeMaxGearRatio",
                               "txtFldMaxBikeSpeed",
                               "txtLogsPeriod",
                               "txtFldMaxMotorRPMNoSS",
                               "txtFldControlBoardTempSensorOffset",
                               "txtFldGearTempSensorOffset",
                               "txtFldPowerBoardtemSensorOffset",
                               "txtFldDefaultSupportLevel"};
const char* const kToggles[] = {"chkbxLogsEnabled", "chkbxBatteryModeEnabled", "chkbxRemoteEnabled",
                                "chkbxOkapiEnabled", "toggleBtnInverseRemote"};

// Whether the record holds every value a write sends back.
bool complete(const arvion::torvel::properties::ConfigurationValues& v, bool newSoftware)
{
    return v.shaftOffset && v.wheelDiameter && v.bikeMaxGearRatio && v.maxBikeSpeed && v.maxMotorRpmNoSs
           && v.remoteEnabled && v.defaultSupportLevel && v.logsEnabled && v.maxWattsLevel1 && v.maxWattsLevel2
           && v.maxWattsLevel3 && v.logsPeriod && v.batteryModeEnabled && v.controlBoardTempSensorOffset
           && v.gearTempSensorOffset && v.powerBoardTempSensorOffset && v.v12ConnectorBoxEnabled && v.remoteDirection
           && v.remoteSwipeEnabled && v.remoteSwipeTimeout && (!newSoftware || v.wheelLengthAdjustment);
}

} // namespace

void ConfigurationDataBasicController::registerPage()
{
    core::ControllerRegistry::instance().registerFactory(CLASS_NAME, [] {
        if (auto* loader = core::ServiceGantrelApp::getLoader(); loader && !loader->hasView(VIEW))
            loader->registerView(VIEW, &ConfigurationDataBasicController::buildView);
        return std::make_shared<ConfigurationDataBasicController>();
    });
}

QWidget* ConfigurationDataBasicController::buildView()
{
    return core::ViewLoader::formView<Ui::ConfigurationDataBasicView>();
}

ConfigurationDataBasicController::ConfigurationDataBasicController() : ConfigurationDataBasicController(kDefaultTimings)
{
}

ConfigurationDataBasicController::ConfigurationDataBasicController(Timings timings) : m_timings(timings) {}

ConfigurationDataBasicController::~ConfigurationDataBasicController()
{
    stopObserving();
    if (m_errorDialog)
        delete m_errorDialog.data();
    else if (m_errorContent && !m_errorContent->parent())
        delete m_errorContent.data();
}

void ConfigurationDataBasicController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    for (const char* name : kFields)
        m_fields.insert(QLatin1String(name), root->findChild<QLineEdit*>(QLatin1String(name)));
    for (const char* name : kToggles)
        m_toggles.insert(QLatin1String(name), root->findChild<QAbstractButton*>(QLatin1String(name)));
    m_slider = root->findChild<QSlider*>(QStringLiteral("sld_touch_sensitivity"));
    m_indicator = root->findChild<QLabel*>(QStringLiteral("lbl_touch_indicator"));
    m_btnWrite = root->findChild<QPushButton*>(QStringLiteral("btnWrite"));
    m_btnRefresh = root->findChild<QToolButton*>(QStringLiteral("btnRefresh"));
    m_stack = root->findChild<QWidget*>(QStringLiteral("config_basic_stack"));
    m_waitingPane = root->findChild<QWidget*>(QStringLiteral("waiting_pane"));
    m_errorContent = root->findChild<QWidget*>(QStringLiteral("error_dialog"));
    m_errorLabel = root->findChild<QLabel*>(QStringLiteral("error_lbl"));
    BrennaPageLayout::iconButton(m_btnRefresh);
    BrennaPageLayout::iconLabel(root->findChild<QLabel*>(QStringLiteral("error_icon")), QStringLiteral("CANCEL"), 40,
                                QStringLiteral("#d32f2f"));
    if (m_waitingPane)
        m_waitingPane->setAttribute(Qt::WA_StyledBackground, true);
    if (m_slider)
        connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
            if (m_indicator)
                m_indicator->setText(QString::number(T::touchIndicator(value)));
            if (!m_fillingSlider)
                m_sliderMoved = true;
        });
    if (m_btnWrite)
        connect(m_btnWrite, &QPushButton::clicked, this, [this] { btnWriteClick(); });
    if (m_btnRefresh)
        connect(m_btnRefresh, &QToolButton::clicked, this, [this] { btnReadClick(); });
}

void ConfigurationDataBasicController::onLoad()
{
    if (!m_torvel)
        return;
    auto& configuration = m_torvel->getConfigurationData();
    const void* configurationKey = &configuration;
    const void* systemInfoKey = &m_torvel->getSystemInfoData();
    observe(m_torvel->getStatus(), [this] { m_ui.post([this] { connectionStep(); }); });
    observe(configuration, [this, configurationKey] {
        m_ui.post([this, configurationKey] {
            updateConfigurationData();
            countDownWaiting(configurationKey);
        });
    });
    observe(m_torvel->getSystemInfoData(),
            [this, systemInfoKey] { m_ui.post([this, systemInfoKey] { countDownWaiting(systemInfoKey); }); });
}

void ConfigurationDataBasicController::onLayOut()
{
    if (!m_prepared) {
        m_prepared = true;
        prepareView();
    }
    updateButtons(connected());
    if (connected()) {
        m_torvel->readConfigurationData();
        m_torvel->readRidingBehaviourData();
    }
}

bool ConfigurationDataBasicController::connected() const
{
    return m_torvel && m_torvel->isConnected();
}

bool ConfigurationDataBasicController::newSoftware() const
{
    return m_torvel
           && std::lround(m_torvel->getStatus().getSoftwareVersion() * 100.0) >= std::lround(kNewSoftwareVersion * 100.0);
}

QWidget* ConfigurationDataBasicController::control(const QString& name) const
{
    return m_viewRoot ? m_viewRoot->findChild<QWidget*>(name) : nullptr;
}

bool ConfigurationDataBasicController::isWaiting() const
{
    return m_waitingPane && !m_waitingPane->isHidden();
}

bool ConfigurationDataBasicController::isErrorShown() const
{
    return m_errorDialog && m_errorDialog->isOpen();
}

void ConfigurationDataBasicController::prepareView()
{
    QList<QWidget*> boxes;
    for (const char* name : {"configurationData", "configurationData1"})
        if (QWidget* w = control(QLatin1String(name)))
            boxes.append(w);
    Utilities::dropShadow(boxes);
    BrennaPageLayout::toFlow(control(QStringLiteral("configScrollContent")), 30);
    const auto label = [this](const char* name) { return qobject_cast<QLabel*>(control(QLatin1String(name))); };
    appenedToLabel(QStringLiteral(" (") + getSpeedUnitsString() + u')', {label("lbl_max_bike_speed")});
    appenedToLabel(
        QStringLiteral(" (") + getTemperatureUnitsString() + u')',
        {label("lbl_controlboard_temp_offset"), label("lbl_gear_temp_offset"), label("lbl_powerboard_temp_offset")});
    if (m_slider && m_indicator)
        m_indicator->setText(QString::number(T::touchIndicator(m_slider->value())));
    // The error dialog's content lives in a material dialog over the page's stack.
    if (m_errorContent && m_stack) {
        m_errorContent->setParent(nullptr);
        m_errorContent->setStyleSheet(QStringLiteral("#error_dialog { background: white; }"));
        m_errorDialog = Utilities::createDialog(m_errorContent, true, 10.0);
        m_errorDialog->setDialogContainer(m_stack);
    }
}

void ConfigurationDataBasicController::updateButtons(bool on)
{
    const bool writable = on && m_filled && m_torvel
                          && complete(m_torvel->getConfigurationData().snapshot(), newSoftware());
    if (m_btnWrite)
        m_btnWrite->setEnabled(writable);
    if (m_btnRefresh)
        m_btnRefresh->setEnabled(on);
}

void ConfigurationDataBasicController::connectionStep()
{
    const bool on = connected();
    if (on)
        resetView();
    updateButtons(on);
}

void ConfigurationDataBasicController::resetView()
{
    for (const auto& f : std::as_const(m_fields))
        if (f)
            f->clear();
    for (const auto& t : std::as_const(m_toggles))
        if (t)
            t->setChecked(false);
    m_filled = false;
}

void ConfigurationDataBasicController::setText(const char* name, const QString& text)
{
    if (QLineEdit* f = m_fields.value(QLatin1String(name)))
        f->setText(text);
}

void ConfigurationDataBasicController::setToggle(const char* name, std::optional<bool> on)
{
    if (QAbstractButton* t = m_toggles.value(QLatin1String(name)))
        t->setChecked(on.value_or(false));
}

void ConfigurationDataBasicController::updateConfigurationData()
{
    if (!m_torvel)
        return;
    const auto v = m_torvel->getConfigurationData().snapshot();
    const auto distance = static_cast<T::UnitSystem>(m_distanceUnitSystem);
    const auto temperature = static_cast<T::UnitSystem>(m_temperatureUnitSystem);
    setText("txtFldShaftOffset", T::integer(v.shaftOffset));
    setText("txtFldWheelDiameter", T::integer(v.wheelDiameter));
    setText("txtFldBikeMaxGearRatio", T::integer(v.bikeMaxGearRatio));
    setText("txtFldMaxBikeSpeed", T::maxSpeed(v.maxBikeSpeed, distance));
    setText("txtFldMaxMotorRPMNoSS", T::integer(v.maxMotorRpmNoSs));
    setText("txtFldDefaultSupportLevel", v.defaultSupportLevel ? T::supportLevelName(v.defaultSupportLevel) : QString());
    setText("txtLogsPeriod", T::integer(v.logsPeriod));
    setToggle("chkbxRemoteEnabled", v.remoteEnabled);
    setToggle("chkbxOkapiEnabled", v.v12ConnectorBoxEnabled);
    setToggle("chkbxLogsEnabled", v.logsEnabled);
    setToggle("chkbxBatteryModeEnabled", v.batteryModeEnabled);
    setText("txtFldControlBoardTempSensorOffset", T::deltaTemperature(v.controlBoardTempSensorOffset, temperature));
    setText("txtFldGearTempSensorOffset", T::deltaTemperature(v.gearTempSensorOffset, temperature));
    setText("txtFldPowerBoardtemSensorOffset", T::deltaTemperature(v.powerBoardTempSensorOffset, temperature));
    setToggle("toggleBtnInverseRemote", v.remoteDirection ? std::optional<bool>(*v.remoteDirection == 1) : std::nullopt);
    setTouchSliderValue();
    m_filled = complete(v, newSoftware());
    updateButtons(connected());
}

void ConfigurationDataBasicController::setTouchSliderValue()
{
    if (!m_slider || !m_torvel)
        return;
    const auto v = m_torvel->getConfigurationData().snapshot();
    m_fillingSlider = true;
    m_slider->setValue(T::touchSliderValue(v.touchSensitivityPercentage, v.remoteRawTouchSensitivity,
                                           m_torvel->getStatus().getSoftwareVersion()));
    m_fillingSlider = false;
    m_sliderMoved = false;
}

void ConfigurationDataBasicController::btnReadClick()
{
    if (!m_torvel)
        return;
    showWaitingPane(m_timings.answerWait, {&m_torvel->getConfigurationData(), &m_torvel->getSystemInfoData()});
    m_torvel->readConfigurationData();
    (void)m_torvel->readSystemInfoData();
}

void ConfigurationDataBasicController::btnWriteClick()
{
    if (!m_torvel)
        return;
    const bool fresh = newSoftware();
    const auto v = m_torvel->getConfigurationData().snapshot();
    // Never write from a record without values (the button is disabled then).
    if (!m_filled || !complete(v, fresh)) {
        if (m_console)
            m_console->printError(QStringLiteral("The configuration has not been read since the unit connected"));
        return;
    }
    showWaitingPane(m_timings.answerWait, {&m_torvel->getConfigurationData()});
    m_boxWasOff = !*v.v12ConnectorBoxEnabled;
    QAbstractButton* box = m_toggles.value(QStringLiteral("chkbxOkapiEnabled"));
    const bool boxOn = box && box->isChecked();
    if (boxOn != *v.v12ConnectorBoxEnabled) {
        // The record as read, with the box as toggled; older software gets no wheel length adjustment.
        auto record = v;
        record.v12ConnectorBoxEnabled = boxOn;
        if (!fresh)
            record.wheelLengthAdjustment = 0;
        (void)m_torvel->writeConfigurationData(record);
    }
    // An untouched slider would rewrite an older unit's raw value as the raw value of its level.
    if (m_sliderMoved && m_slider)
        m_torvel->writeRemoteConfigurationData(*v.remoteDirection == 1, m_slider->value(), *v.remoteSwipeEnabled,
                                               *v.remoteSwipeTimeout, false);
    runLater([torvel = m_torvel] { torvel->readConfigurationData(); }, m_timings.rereadDelay);
}

void ConfigurationDataBasicController::showWaitingPane(std::chrono::milliseconds timeout, QList<const void*> records)
{
    m_awaited = std::move(records);
    if (m_waitingPane) {
        m_waitingPane->show();
        m_waitingPane->raise();
    }
    // Armed before the caller queues its requests, so an early answer counts.
    auto count = std::make_shared<WaitCount>();
    count->remaining = static_cast<int>(m_awaited.size());
    m_waitCount = count;
    m_waitWorker = utility::WorkerThread("config wait", [this, count, timeout](std::stop_token stop) {
        bool answered = false;
        {
            std::unique_lock lock(count->mutex);
            answered = count->changed.wait_for(lock, stop, timeout, [&count] { return count->remaining <= 0; });
        }
        if (stop.stop_requested())
            return; // the page goes
        m_ui.post([this, answered] {
            if (!answered)
                showConnectionTimeoutError();
            endWait();
        });
    });
}

void ConfigurationDataBasicController::countDownWaiting(const void* record)
{
    if (!m_awaited.removeOne(record) || !m_waitCount)
        return;
    {
        std::lock_guard lock(m_waitCount->mutex);
        --m_waitCount->remaining;
    }
    m_waitCount->changed.notify_all();
}

void ConfigurationDataBasicController::endWait()
{
    if (m_waitingPane)
        m_waitingPane->hide();
    if (m_boxWasOff && m_torvel && m_torvel->getConfigurationData().snapshot().v12ConnectorBoxEnabled.value_or(false)) {
        const auto text = [this](const char* key, const char* fallback) {
            return Utilities::getLocalizedString(m_bundle, QLatin1String(key), QLatin1String(fallback));
        };
        core::helpers::popups::Confirmation::show(
            m_stack ? m_stack.data() : m_viewRoot.data(), text("configuration.okapi_enabled.notice.header", "IMPORTANT"),
            text("configuration.okapi_enabled.notice",
                 "12V connector box was enabled, to ensure the correct installation of the lights, please perform a diagnosis"),
            text("button.ok", "OK"), nullptr);
    }
    m_awaited.clear();
}

void ConfigurationDataBasicController::showConnectionTimeoutError()
{
    if (m_errorLabel)
        m_errorLabel->setText(Utilities::getLocalizedString(m_bundle, QStringLiteral("configuration.connection_timeout"),
                                                            QStringLiteral("Communication error occurred")));
    if (m_errorDialog)
        m_errorDialog->showDialog();
}

void ConfigurationDataBasicController::runLater(std::function<void()> action, std::chrono::milliseconds delay)
{
    m_rereadWorker = utility::WorkerThread("config reread", [action = std::move(action), delay] {
        // An interrupted sleep still queues the read, at once.
        (void)utility::ThisThread::sleepFor(delay);
        action();
    });
}

} // namespace gantrel::basic::controllers
