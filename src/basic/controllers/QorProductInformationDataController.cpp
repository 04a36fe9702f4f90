#include "basic/controllers/QorProductInformationDataController.h"

#include "core/ControllerRegistry.h"
#include "core/Page.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/controllers/MainController.h"
#include "core/helpers/IconFont.h"
#include "core/helpers/Utilities.h"
#include "quorra/QorSystem.h"
#include "quorra/battery/Battery.h"
#include "quorra/battery/BatteryChargeHealth.h"
#include "quorra/battery/BatteryProperty.h"
#include "quorra/battery/BatteryStatus.h"
#include "quorra/display/Display.h"
#include "quorra/display/DisplayProperty.h"
#include "quorra/gearsensor/GearSensor.h"
#include "quorra/gearsensor/GearSensorProperty.h"
#include "quorra/iot/IoTDevice.h"
#include "quorra/iot/IoTProperty.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorProperty.h"
#include "quorra/rangeextender/RangeExtender.h"
#include "quorra/rangeextender/RangeExtenderProperty.h"
#include "quorra/torquesensor/TSProperty.h"
#include "quorra/torquesensor/TorqueSensor.h"

#include "assets/views/ui_QorProductInformationDataView.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>

namespace gantrel::basic::controllers {

using quorra::ModuleState;
using M = QorProductInformationDataController::Module;

namespace {

struct TileNames
{
    M module;
    const char* container;
    const char* icon;
    const char* type;
    const char* fw;
    const char* hw;
    const char* status;
    const char* serial;
    std::initializer_list<const char*> cleared;
    bool optional;
};

// Display order of the tiles in the module grid.
const TileNames kTiles[] = {
    {M::MOTOR, "motorContainer", "motorStatusIcon", "lblMotorType", "lblMotorFw", "lblMotorHw", "lblMotorStatus", "lblMotorSN", {"lblMotorSN", "odometerLbl"}, false},
    {M::TORQUE_SENSOR, "tsContainer", "tsStatusIcon", nullptr, "lblTsFw", "lblTsHw", "lblTsStatus", "lblTsSN", {"lblTsSN", "lblTsHWID", "lblDtcStatusValue"}, false},
    {M::BATTERY, "batteryContainer", "batteryStatusIcon", "lblBatteryType", "lblBatteryFW", "lblBatteryHW", "lblBatteryStatus", "lblBatterySN", {"lblBatterySN"}, false},
    {M::DISPLAY, "displayContainer", "displayStatusIcon", "lblDisplayType", "lblDisplayFw", "lblDisplayHw", "lblDisplayStatus", "lblDisplaySN", {"lblDisplaySN"}, false},
    {M::IOT, "iotContainer", "iOTStatusIcon", nullptr, "lblIOTFw", "lblIOTHw", "lblIOTStatus", "lblIOTSN", {"lblIOTSN", "lblIOTSoC"}, true},
    {M::GEAR_SENSOR, "gsContainer", "gsStatusIcon", nullptr, "lblGsFw", "lblGsHw", "lblGsStatus", "lblGsSN", {"lblGsSN"}, true},
    {M::RANGE_EXTENDER, "rangeExtenderContainer", "reStatusIcon", "lblReType", "lblReFw", "lblReHw", "lblReStatus", "lblReSN", {"lblReSN"}, true},
};

constexpr int kTilesPerRow = 4;

// A quick-access tile: a click shows its page.
class QuickAccessTile : public QWidget
{
public:
    QuickAccessTile(std::shared_ptr<core::Page> page, const QString& title) : m_page(std::move(page))
    {
        setMinimumHeight(95);
        setProperty("styleClass", QStringLiteral("custom-button"));
        auto* box = new QVBoxLayout(this);
        box->setSpacing(5);
        box->setContentsMargins(5, 5, 5, 5);
        box->setAlignment(Qt::AlignCenter);
        auto* icon = new QLabel(this);
        if (core::helpers::IconFont::isAvailable()) {
            icon->setFont(core::helpers::IconFont::font(40));
            icon->setText(core::helpers::IconFont::glyph(m_page->icon()));
        }
        icon->setAlignment(Qt::AlignCenter);
        auto* label = new QLabel(title, this);
        label->setObjectName(QStringLiteral("quickAccessTitle"));
        label->setAlignment(Qt::AlignCenter);
        label->setProperty("styleClass", QStringLiteral("subtitle bold"));
        box->addWidget(icon);
        box->addWidget(label);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            if (auto main = core::ServiceGantrelApp::getMainController())
                main->loadPage(m_page);
    }

private:
    std::shared_ptr<core::Page> m_page;
};

} // namespace

QorProductInformationDataController::Latch& QorProductInformationDataController::MOTOR_APP_CONNECTIVITY_LOCK()
{
    static Latch latch;
    return latch;
}
QorProductInformationDataController::Latch& QorProductInformationDataController::DISPLAY_APP_CONNECTIVITY_LOCK()
{
    static Latch latch;
    return latch;
}
QorProductInformationDataController::Latch& QorProductInformationDataController::BATTERY_APP_CONNECTIVITY_LOCK()
{
    static Latch latch;
    return latch;
}
QorProductInformationDataController::Latch& QorProductInformationDataController::TS_APP_CONNECTIVITY_LOCK()
{
    static Latch latch;
    return latch;
}

void QorProductInformationDataController::registerPage()
{
    core::ControllerRegistry::instance().registerFactory(CLASS_NAME, [] {
        if (auto* loader = core::ServiceGantrelApp::getLoader(); loader && !loader->hasView(VIEW))
            loader->registerView(VIEW, &QorProductInformationDataController::buildView);
        return std::make_shared<QorProductInformationDataController>();
    });
}

QWidget* QorProductInformationDataController::buildView()
{
    auto* root = new QWidget;
    Ui::QorProductInformationDataView form;
    form.setupUi(root);
    return root;
}

QorProductInformationDataController::QorProductInformationDataController()
{
    connect(this, &QorProductInformationDataController::tasksPending, this,
            &QorProductInformationDataController::drainTasks, Qt::QueuedConnection);
}

QorProductInformationDataController::~QorProductInformationDataController()
{
    for (M m : {M::MOTOR, M::DISPLAY, M::BATTERY, M::TORQUE_SENSOR, M::IOT, M::GEAR_SENSOR, M::RANGE_EXTENDER})
        if (quorra::QuorraModule* module = moduleOf(m))
            module->removeAllSubscribers(this);
}

void QorProductInformationDataController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    const auto field = [root](const char* name) {
        return name ? root->findChild<QLineEdit*>(QLatin1String(name)) : nullptr;
    };
    for (const TileNames& n : kTiles) {
        Tile& t = m_tiles[n.module];
        t.container = root->findChild<QWidget*>(QLatin1String(n.container));
        t.icon = root->findChild<QLabel*>(QLatin1String(n.icon));
        t.type = field(n.type);
        t.fw = field(n.fw);
        t.hw = field(n.hw);
        t.status = field(n.status);
        t.serial = field(n.serial);
        for (const char* c : n.cleared)
            t.clearedOnConnect.append(field(c));
        t.optional = n.optional;
        setIcon(t.icon, QStringLiteral("LINK"), QString());
    }
    m_parentGrid = root->findChild<QGridLayout*>(QStringLiteral("parentBoxGrid"));
    m_batteryLockedIcon = root->findChild<QLabel*>(QStringLiteral("batteryLockedIcon"));
    m_batterySoCIcon = root->findChild<QLabel*>(QStringLiteral("batterySoCIcon"));
    setIcon(m_batterySoCIcon, QStringLiteral("BATTERY_1_BAR_O"), DISCONNECTED);
    setIcon(m_batteryLockedIcon, QStringLiteral("LOCK_O"), QString());
}

QWidget* QorProductInformationDataController::control(const QString& name) const
{
    return m_viewRoot ? m_viewRoot->findChild<QWidget*>(name) : nullptr;
}

QLabel* QorProductInformationDataController::statusIcon(Module module) const { return m_tiles.value(module).icon; }

bool QorProductInformationDataController::isTileShown(Module module) const { return m_shownTiles.contains(module); }

quorra::QuorraModule* QorProductInformationDataController::moduleOf(Module module) const
{
    switch (module) {
    case M::MOTOR: return m_motor.get();
    case M::TORQUE_SENSOR: return m_torqueSensor.get();
    case M::BATTERY: return m_battery.get();
    case M::DISPLAY: return m_display.get();
    case M::IOT: return m_iotDevice.get();
    case M::GEAR_SENSOR: return m_gearSensor.get();
    case M::RANGE_EXTENDER: return m_rangeExtender.get();
    }
    return nullptr;
}

ModuleState QorProductInformationDataController::currentState(Module module) const
{
    const quorra::QuorraModule* m = moduleOf(module);
    return m ? m->getState() : ModuleState::DISCONNECTED;
}

void QorProductInformationDataController::setIcon(QLabel* icon, const QString& glyph, const QString& colour)
{
    if (!icon)
        return;
    icon->setProperty("glyph", glyph);
    icon->setProperty("fill", colour);
    if (core::helpers::IconFont::isAvailable()) {
        // Code points of the filled set for names the font's table lacks.
        static const QHash<QString, char16_t> fallback{{QStringLiteral("LINK"), 0xe157}, {QStringLiteral("LINK_OFF"), 0xe16f},
                                                       {QStringLiteral("LOCK_O"), 0xe897}, {QStringLiteral("BATTERY_1_BAR_O"), 0xebdc},
                                                       {QStringLiteral("POWER_O"), 0xe63c}, {QStringLiteral("POWER_OFF_O"), 0xe646}};
        QString text = core::helpers::IconFont::glyph(glyph);
        if (text.isEmpty() && fallback.contains(glyph))
            text = QString(QChar(fallback.value(glyph)));
        icon->setFont(core::helpers::IconFont::font(25));
        icon->setText(text);
    } else {
        icon->setText(glyph);
    }
    icon->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(colour));
}

void QorProductInformationDataController::bringToFront(QStackedWidget* stack, QWidget* layer)
{
    if (stack && layer)
        stack->setCurrentWidget(layer);
}

void QorProductInformationDataController::post(std::function<void()> task)
{
    if (QThread::currentThread() == thread()) {
        task();
        return;
    }
    bool first = false;
    {
        std::lock_guard lock(m_tasksMutex);
        first = m_tasks.empty();
        m_tasks.push_back(std::move(task));
    }
    if (first)
        emit tasksPending();
}

void QorProductInformationDataController::drainTasks()
{
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_tasksMutex);
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

// --- layout ---------------------------------------------------------------------------------

void QorProductInformationDataController::onLayOut()
{
    prepareView();
    if (m_qorSystem) {
        std::weak_ptr<quorra::QorSystem> weakSystem = m_qorSystem;
        QPointer<QorProductInformationDataController> self(this);
        observe(*m_qorSystem, [self, weakSystem] {
            const auto system = weakSystem.lock();
            if (!system || !self)
                return;
            const bool connected = system->isConnected();
            QMetaObject::invokeMethod(self.data(), [self, connected] {
                if (self)
                    self->showConnected(connected);
            }, Qt::QueuedConnection);
        });
    }
    if (!m_subscribed) {
        m_subscribed = true;
        subscribe();
    }
    if (const auto self = weak_from_this().lock()) {
        core::ServiceGantrelApp::registerNotifiable(core::NotificationType::FIRMWARE_UPDATE_AVAILABLE, self);
        core::ServiceGantrelApp::registerNotifiable(core::NotificationType::GANTREL_UPDATE_AVAILABLE, self);
    }
    showConnected(m_qorSystem && m_qorSystem->isConnected());
}

void QorProductInformationDataController::prepareView()
{
    if (m_prepared || !m_viewRoot)
        return;
    m_prepared = true;
    if (role() != core::auth::AuthRoles::VELKO_SUPERUSER && role() != core::auth::AuthRoles::VELKO_SERVICE) {
        for (const char* n : {"lblDtcStatusValue", "iblDtcStatus"})
            if (QWidget* w = control(QLatin1String(n)))
                w->hide();
    }
    // Optional tiles come back with their module.
    m_shownTiles.clear();
    for (const TileNames& n : kTiles)
        if (!n.optional)
            m_shownTiles.append(n.module);
    layoutTiles();
    for (const TileNames& n : kTiles)
        setState(n.module, currentState(n.module));
    prepareQuickAccessLinks();
    if (auto* version = qobject_cast<QLineEdit*>(control(QStringLiteral("gantrelVersionLbl"))))
        version->setText(QStringLiteral("v") + core::ServiceGantrelApp::getGantrelVersion());
    bringToFront(qobject_cast<QStackedWidget*>(control(QStringLiteral("gantrelStateStack"))),
                 control(QStringLiteral("noInternetTbStack")));
    for (const char* n : {"bikeTile", "gantrelTile", "reportTile"})
        if (QWidget* w = control(QLatin1String(n))) {
            core::helpers::Utilities::dropNewShadow(6.0, {w});
            // The card style belongs to the tile alone, not to the fields inside it.
            w->setStyleSheet(QStringLiteral("#%1 { %2 }").arg(QLatin1String(n), w->styleSheet()));
        }
}

void QorProductInformationDataController::prepareQuickAccessLinks()
{
    auto* pane = control(QStringLiteral("quickAccessPane"));
    auto* grid = pane ? qobject_cast<QGridLayout*>(pane->layout()) : nullptr;
    const auto main = core::ServiceGantrelApp::getMainController();
    if (!grid || !main)
        return;
    int i = 0;
    for (const auto& page : main->getPages(role(), core::helpers::ProductFamily::QUORRA)) {
        if ((page->flags() & 8) == 0)
            continue;
        const QString title = core::helpers::Utilities::getLocalizedString(m_bundle, page->title(), page->title());
        grid->addWidget(new QuickAccessTile(page, title), i / 2, i % 2);
        ++i;
    }
}

void QorProductInformationDataController::subscribe()
{
    using namespace quorra;
    const auto heartBeats = [this](QuorraModule* module, Property<HeartBeat>& key, Module which) {
        if (!module)
            return;
        // No context: the latch is released on the delivering thread, then the text is posted.
        module->registerSubscriber<HeartBeat>(this, key, [this, which](const HeartBeat& hb) { updateHeartBeat(which, hb); });
    };
    const auto states = [this](QuorraModule* module, Property<ModuleState>& key, Module which) {
        if (module)
            module->registerSubscriber<ModuleState>(this, key, [this, which](const ModuleState& s) { updateState(which, s); }, this);
    };
    states(m_motor.get(), motor::MotorProperty::CONNECTIVITY(), M::MOTOR);
    heartBeats(m_motor.get(), motor::MotorProperty::HEART_BEAT(), M::MOTOR);
    states(m_display.get(), display::DisplayProperty::CONNECTIVITY(), M::DISPLAY);
    heartBeats(m_display.get(), display::DisplayProperty::HEART_BEAT(), M::DISPLAY);
    states(m_battery.get(), battery::BatteryProperty::CONNECTIVITY(), M::BATTERY);
    heartBeats(m_battery.get(), battery::BatteryProperty::HEART_BEAT(), M::BATTERY);
    if (m_battery) {
        m_battery->registerSubscriber<battery::BatteryChargeHealth>(
            this, battery::BatteryProperty::CHARGE_HEALTH(), [this](const auto& v) { updateBatterySoC(v.getBatterySoC()); }, this);
        m_battery->registerSubscriber<battery::BatteryStatus>(
            this, battery::BatteryProperty::STATUS(),
            [this](const auto& v) { updateBatteryLocked(v.getBatteryOpMode() == battery::BatteryOpMode::LOCKED); }, this);
    }
    states(m_torqueSensor.get(), torquesensor::TSProperty::CONNECTIVITY(), M::TORQUE_SENSOR);
    heartBeats(m_torqueSensor.get(), torquesensor::TSProperty::HEART_BEAT(), M::TORQUE_SENSOR);
    states(m_iotDevice.get(), iot::IoTProperty::CONNECTIVITY(), M::IOT);
    heartBeats(m_iotDevice.get(), iot::IoTProperty::HEART_BEAT(), M::IOT);
    states(m_gearSensor.get(), gearsensor::GearSensorProperty::CONNECTIVITY(), M::GEAR_SENSOR);
    heartBeats(m_gearSensor.get(), gearsensor::GearSensorProperty::HEART_BEAT(), M::GEAR_SENSOR);
    // The range-extender tile follows its module as the battery's does.
    states(m_rangeExtender.get(), rangeextender::RangeExtenderProperty::CONNECTIVITY(), M::RANGE_EXTENDER);
    heartBeats(m_rangeExtender.get(), rangeextender::RangeExtenderProperty::HEART_BEAT(), M::RANGE_EXTENDER);
}

void QorProductInformationDataController::showConnected(bool connected)
{
    if (QWidget* b = control(QStringLiteral("exportSystemReportBtn")))
        b->setEnabled(connected);
    auto* values = qobject_cast<QStackedWidget*>(control(QStringLiteral("bikeValuesStack")));
    bringToFront(values, control(connected ? QStringLiteral("bikeValues") : QStringLiteral("bikeNotConnectedBlockStack")));
    auto* state = qobject_cast<QStackedWidget*>(control(QStringLiteral("bikeStateStack")));
    bringToFront(state, control(connected ? QStringLiteral("noInternetStack") : QStringLiteral("bikeNotConnectedBlankStack")));
}

void QorProductInformationDataController::notify(core::NotificationType type, bool flag)
{
    if (type == core::NotificationType::GANTREL_UPDATE_AVAILABLE) {
        if (auto* v = qobject_cast<QLineEdit*>(control(QStringLiteral("gantrelVersionLbl"))))
            v->setText(core::ServiceGantrelApp::getGantrelVersion());
        auto* stack = qobject_cast<QStackedWidget*>(control(QStringLiteral("gantrelStateStack")));
        bringToFront(stack, control(flag ? QStringLiteral("gantrelUpdateBtnStack") : QStringLiteral("gantrelUpToDateLblStack")));
        // The shell keeps no newest-version text yet: the tile shows the empty layer.
        bringToFront(stack, control(QStringLiteral("gantrelUpdateNotCheckedStack")));
    } else if (type == core::NotificationType::FIRMWARE_UPDATE_AVAILABLE) {
        auto* stack = qobject_cast<QStackedWidget*>(control(QStringLiteral("bikeStateStack")));
        if (flag) {
            bringToFront(stack, control(QStringLiteral("bundleUpdateBtnStack")));
        } else if (m_qorSystem && m_qorSystem->isConnected()) {
            bringToFront(stack, control(QStringLiteral("bikeUpToDateLblStack")));
            if (QWidget* b = control(QStringLiteral("exportSystemReportBtn")))
                b->setEnabled(true);
            bringToFront(qobject_cast<QStackedWidget*>(control(QStringLiteral("bikeValuesStack"))),
                         control(QStringLiteral("bikeValues")));
        } else if (stack && stack->currentWidget() == control(QStringLiteral("noInternetStack"))) {
            bringToFront(stack, control(QStringLiteral("bikeNotConnectedBlankStack")));
        }
    }
}

// --- module values ----------------------------------------------------------------------------

void QorProductInformationDataController::updateHeartBeat(Module module, const quorra::HeartBeat& heartBeat)
{
    const ModuleState state = currentState(module);
    switch (module) {
    case M::MOTOR:
        if (state == ModuleState::APP_CONNECTED || state == ModuleState::TEST_CONNECTED)
            MOTOR_APP_CONNECTIVITY_LOCK().release(state);
        break;
    case M::DISPLAY:
        if (state == ModuleState::APP_CONNECTED)
            DISPLAY_APP_CONNECTIVITY_LOCK().release(state);
        break;
    case M::BATTERY:
        if (state == ModuleState::APP_CONNECTED)
            BATTERY_APP_CONNECTIVITY_LOCK().release(state);
        break;
    case M::TORQUE_SENSOR:
        if (state == ModuleState::APP_CONNECTED)
            TS_APP_CONNECTIVITY_LOCK().release(state);
        break;
    default: break;
    }
    post([this, module, heartBeat] { setHeartBeat(module, heartBeat); });
}

void QorProductInformationDataController::setHeartBeat(Module module, const std::optional<quorra::HeartBeat>& heartBeat)
{
    Tile& t = m_tiles[module];
    if (module == M::MOTOR && heartBeat && t.heartBeat && *heartBeat == *t.heartBeat)
        return;
    t.heartBeat = heartBeat;
    if (!heartBeat)
        return;
    if (t.type)
        t.type->setText(quorra::toString(heartBeat->moduleType()));
    if (t.fw)
        t.fw->setText(heartBeat->fwVersionString());
    if (t.hw)
        t.hw->setText(QString::number(heartBeat->hwVersion()));
    if (t.status) {
        QString status = quorra::toString(heartBeat->deviceStatus());
        if (module == M::TORQUE_SENSOR && heartBeat->deviceStatus() == quorra::DeviceStatus::ERROR
            && currentState(M::BATTERY) != ModuleState::APP_CONNECTED)
            status = QStringLiteral("NORMAL");
        t.status->setText(status);
    }
}

void QorProductInformationDataController::updateState(Module module, ModuleState state)
{
    post([this, module, state] { setState(module, state); });
}

void QorProductInformationDataController::setState(Module module, ModuleState state)
{
    Tile& t = m_tiles[module];
    if (t.state == state)
        return;
    t.state = state;
    if (state == ModuleState::DISCONNECTED)
        t.heartBeat.reset();
    updateConnectionIcons(module, state);
}

void QorProductInformationDataController::updateConnectionIcons(Module module, ModuleState state)
{
    Tile& t = m_tiles[module];
    if (state == ModuleState::DISCONNECTED) {
        setIcon(t.icon, QStringLiteral("LINK_OFF"), DISCONNECTED);
        return;
    }
    for (const auto& field : t.clearedOnConnect)
        if (field)
            field->clear();
    if (module == M::BATTERY)
        updateBatteryLocked(false);
    if (t.optional)
        appendTile(module);
    setIcon(t.icon, QStringLiteral("LINK"), state == ModuleState::BL_CONNECTED ? BOOTLOADER_CONNECTED : APP_CONNECTED);
}

void QorProductInformationDataController::appendTile(Module module)
{
    if (m_shownTiles.contains(module))
        return;
    m_shownTiles.append(module);
    layoutTiles();
}

void QorProductInformationDataController::layoutTiles()
{
    if (!m_parentGrid)
        return;
    for (const Tile& t : std::as_const(m_tiles))
        if (t.container) {
            m_parentGrid->removeWidget(t.container);
            t.container->hide();
        }
    for (qsizetype i = 0; i < m_shownTiles.size(); ++i) {
        QWidget* c = m_tiles.value(m_shownTiles[i]).container;
        if (!c)
            continue;
        m_parentGrid->addWidget(c, static_cast<int>(i / kTilesPerRow), static_cast<int>(i % kTilesPerRow));
        c->show();
    }
}

void QorProductInformationDataController::updateBatterySoC(int soc)
{
    post([this, soc] {
        if (m_batterySoCIcon)
            m_batterySoCIcon->setVisible(currentState(M::BATTERY) == ModuleState::APP_CONNECTED && soc < 20);
    });
}

void QorProductInformationDataController::updateBatteryLocked(bool locked)
{
    post([this, locked] {
        m_batteryLocked = locked;
        if (m_batteryLockedIcon)
            m_batteryLockedIcon->setVisible(locked);
    });
}

} // namespace gantrel::basic::controllers
