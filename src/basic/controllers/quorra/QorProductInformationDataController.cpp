/*
 * Fills the product page with one tile per module of the bike. Subscriptions deliver heart-beats,
 * connection states and parameters; the update methods take out what they need and post it to the
 * UI thread, where the tiles in m_tiles and the labels are changed. bindView has to find the
 * widgets before onLayOut prepares them, subscribes once and starts the first reads. Heart-beats
 * also release four process-wide latches, which the system report is given. Optional tiles join
 * the grid when their module connects, and some also when the motor's parameters say so.
 */
#include "basic/controllers/quorra/QorProductInformationDataController.h"
#include "basic/controllers/quorra/QorQuickAccessTile.h"
#include "core/controllers/quorra/QorWindows.h"

#include "core/ControllerRegistry.h"
#include "core/VertxManager.h"
#include "core/data/quorra/QorDiagnosisReportPDFFile.h"
#include "core/helpers/CustomFileChooser.h"
#include "core/helpers/http/WebApi.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "core/helpers/ui/PlainTextLimit.h"
#include "core/helpers/popups/ErrorPopUp.h"
#include "core/process/quorra/FWUpdate/QorFWUpdater.h"
#include "core/settings/Settings.h"
#include "quorra/battery/parameters/BatteryParameter.h"
#include "quorra/display/parameters/DisplayParameter.h"
#include "quorra/iot/parameters/IoTParameter.h"
#include "quorra/motor/MotorRangeExtStatus.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/parameters/Parameters.h"
#include "quorra/parameters/Writer.h"
#include "quorra/torquesensor/TSParametersMS.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"
#include "core/Page.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/controllers/MainController.h"
#include "core/helpers/IconFont.h"
#include "core/helpers/Utilities.h"
#include "quorra/FirmwareHistory.h"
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

#include "basic/controllers/ValueBoxes.h"

#include "assets/views/ui_QorProductInformationDataView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QThreadPool>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace gantrel::basic::controllers {

using quorra::ModuleState;
using M = QorProductInformationDataController::Module;

namespace {

// Object names, in the view, of the widgets that make up one module's tile; bindView turns them
// into the pointers of a Tile. A null name stands for a field the tile does not have: torque
// sensor, IoT and gear sensor come without a type field.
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
    // Fields whose values no heart-beat refreshes, such as the serial number or the odometer. They
    // are emptied on a disconnect and when the tile passes from one connected state to another, so
    // that an old value does not stay beside new ones.
    std::initializer_list<const char*> cleared;
    // True for a tile left out of the first layout. It is appended when its module connects; for
    // IoT and gear sensor, also when the motor's parameters report them enabled.
    bool optional;
};

// Display order of the tiles in the module grid.
const TileNames kTiles[] = {
    {M::MOTOR,
     "motorContainer",
     "motorStatusIcon",
     "lblMotorType",
     "lblMotorFw",
     "lblMotorHw",
     "lblMotorStatus",
     "lblMotorSN",
     {"lblMotorSN", "odometerLbl"},
     false},
    {M::TORQUE_SENSOR,
     "tsContainer",
     "tsStatusIcon",
     nullptr,
     "lblTsFw",
     "lblTsHw",
     "lblTsStatus",
     "lblTsSN",
     {"lblTsSN", "lblTsHWID", "lblDtcStatusValue"},
     false},
    {M::BATTERY,
     "batteryContainer",
     "batteryStatusIcon",
     "lblBatteryType",
     "lblBatteryFW",
     "lblBatteryHW",
     "lblBatteryStatus",
     "lblBatterySN",
     {"lblBatterySN"},
     false},
    {M::DISPLAY,
     "displayContainer",
     "displayStatusIcon",
     "lblDisplayType",
     "lblDisplayFw",
     "lblDisplayHw",
     "lblDisplayStatus",
     "lblDisplaySN",
     {"lblDisplaySN"},
     false},
    {M::IOT,
     "iotContainer",
     "iOTStatusIcon",
     nullptr,
     "lblIOTFw",
     "lblIOTHw",
     "lblIOTStatus",
     "lblIOTSN",
     {"lblIOTSN", "lblIOTSoC"},
     true},
    {M::GEAR_SENSOR, "gsContainer", "gsStatusIcon", nullptr, "lblGsFw", "lblGsHw", "lblGsStatus", "lblGsSN", {"lblGsSN"}, true},
    {M::RANGE_EXTENDER,
     "rangeExtenderContainer",
     "reStatusIcon",
     "lblReType",
     "lblReFw",
     "lblReHw",
     "lblReStatus",
     "lblReSN",
     {"lblReSN"},
     true},
};

} // namespace

// One latch for the whole process, built at the first call; C++ guarantees that this happens once
// even if two threads call together. Heart-beat threads release it and makeSystemReport hands out
// its address, so it must not belong to a page, which can go while others still hold that address.
// The three functions below follow the same pattern.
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
    // The view is registered when a page is made, not here, and only if a loader exists by then.
    // hasView keeps a second page from registering it again.
    core::ControllerRegistry::instance().registerFactory(CLASS_NAME, [] {
        if (auto* loader = core::ServiceGantrelApp::getLoader(); loader && !loader->hasView(VIEW))
            loader->registerView(VIEW, &QorProductInformationDataController::buildView);
        return std::make_shared<QorProductInformationDataController>();
    });
}

QWidget* QorProductInformationDataController::buildView()
{
    return core::ViewLoader::formView<Ui::QorProductInformationDataView>();
}

QorProductInformationDataController::QorProductInformationDataController() = default;

QorProductInformationDataController::~QorProductInformationDataController()
{
    stopObserving(); // no report of the system's threads reaches the page once its members start to go
    // This only asks a running report to stop; the destructor does not wait for its end here.
    if (m_report)
        m_report->requestStop();
    // prepareView takes the report content out of the page, so the page's widget tree may no
    // longer delete it. Content with neither a dialog nor a parent is therefore deleted here;
    // content that has a parent is left to that parent, as deleting it twice would crash.
    if (m_reportDialog)
        delete m_reportDialog.data();
    else if (m_reportContent && !m_reportContent->parent())
        delete m_reportContent.data();
    // The subscribers capture this as a bare pointer, so a module that outlives the page must not
    // keep them. moduleOf gives null for a module the page does not have, and that one is skipped.
    for (M m : {M::MOTOR, M::DISPLAY, M::BATTERY, M::TORQUE_SENSOR, M::IOT, M::GEAR_SENSOR, M::RANGE_EXTENDER})
        if (quorra::QuorraModule* module = moduleOf(m))
            module->removeAllSubscribers(this);
}

// Looks the widgets up by object name and keeps pointers to them. A widget the view lacks leaves a
// null pointer, which the later code tests for, so a reduced view still works. Nothing here
// depends on the modules; their states come in with prepareView.
void QorProductInformationDataController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    // A null name gives a null field, so tiles without a type field need no case of their own.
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
        // A name that the view lacks adds a null entry, which is why the clearing loops test each
        // pointer.
        for (const char* c : n.cleared)
            t.clearedOnConnect.append(field(c));
        t.optional = n.optional;
        // No colour yet: the first setState gives the icon the colour of the module's state.
        setIcon(t.icon, QStringLiteral("LINK"), QString());
    }
    // The tiles of both rows wrap onto as many rows as the page's width needs, none pushed out
    // to the right of a narrow window.
    auto* mainGrid = root->findChild<QVBoxLayout*>(QStringLiteral("mainGrid"));
    if (auto* firstRow = root->findChild<QHBoxLayout*>(QStringLiteral("firstRow")); firstRow && mainGrid) {
        // The index is taken before the row is removed, so that the wrapping box can go to the
        // same place in mainGrid.
        const int at = mainGrid->indexOf(firstRow);
        mainGrid->removeItem(firstRow);
        QList<QWidget*> tiles;
        // takeAt hands over the layout item but not its widget: the item is deleted, the widget
        // kept for the new box. It returns null once the row is empty, which ends the loop.
        while (QLayoutItem* item = firstRow->takeAt(0)) {
            if (item->widget())
                tiles.append(item->widget());
            delete item;
        }
        // removeItem only detached the row from mainGrid; deleting it is left to the caller.
        delete firstRow;
        auto* firstRowBox = new QWidget;
        firstRowBox->setObjectName(QStringLiteral("firstRowBox"));
        ValueBoxes::wrap(firstRowBox, tiles, 10);
        mainGrid->insertWidget(at, firstRowBox);
    }
    if (auto* parentBox = root->findChild<QWidget*>(QStringLiteral("parentBox"))) {
        // Wrapped without tiles for now: layoutTiles fills this layout from m_shownTiles and
        // refills it whenever that list changes.
        ValueBoxes::wrap(parentBox, {}, 10);
        m_tileLayout = parentBox->layout();
    }
    m_batteryLockedIcon = root->findChild<QLabel*>(QStringLiteral("batteryLockedIcon"));
    m_batterySoCIcon = root->findChild<QLabel*>(QStringLiteral("batterySoCIcon"));
    setIcon(m_batterySoCIcon, QStringLiteral("BATTERY_1_BAR_O"), DISCONNECTED);
    setIcon(m_batteryLockedIcon, QStringLiteral("LOCK_O"), QString());
    m_batteryActiveIcon = root->findChild<QLabel*>(QStringLiteral("batteryActiveIcon"));
    m_reActiveIcon = root->findChild<QLabel*>(QStringLiteral("reActiveIcon"));
    // Looked up while it is still inside the page; prepareView takes it out, and afterwards a
    // search from the view root no longer finds it.
    m_reportContent = root->findChild<QWidget*>(QStringLiteral("readParametersWaitDialog"));
    const auto button = [root](const char* name) { return root->findChild<QPushButton*>(QLatin1String(name)); };
    // Pairs of button name and handler. The handlers take no argument, so connect drops the
    // checked flag that clicked carries; a button missing from the view is passed over.
    const std::pair<const char*, void (QorProductInformationDataController::*)()> handlers[] = {
        {"bundleUpdateBtnStack", &QorProductInformationDataController::bundleUpdate},
        {"gantrelUpdateBtnStack", &QorProductInformationDataController::gantrelUpdate},
        {"exportSystemReportBtn", &QorProductInformationDataController::exportSystemReport},
        {"btnCancelSystemRep", &QorProductInformationDataController::cancelSystemReport},
        {"btnSaveSystemRep", &QorProductInformationDataController::saveSystemReport}};
    for (const auto& [name, handler] : handlers)
        if (QPushButton* b = button(name))
            connect(b, &QPushButton::clicked, this, handler);
    // The prompt promises at most 300 characters.
    if (m_reportContent)
        core::helpers::ui::PlainTextLimit::install(
            m_reportContent->findChild<QPlainTextEdit*>(QStringLiteral("issueFaced")), COMMENT_LIMIT);
}

// Returns null before a view is bound and for a name that is not there, so callers test the result
// or send it through qobject_cast, which lets null pass. Each call searches the whole view tree.
QWidget* QorProductInformationDataController::control(const QString& name) const
{
    return m_viewRoot ? m_viewRoot->findChild<QWidget*>(name) : nullptr;
}

QLabel* QorProductInformationDataController::statusIcon(Module module) const
{
    // value() returns a default Tile for a module without an entry and, unlike operator[], does
    // not add one, so it works in a const method.
    return m_tiles.value(module).icon;
}

bool QorProductInformationDataController::isTileShown(Module module) const
{
    return m_shownTiles.contains(module);
}

// Gives the object behind a tile, or null when the page has none. The switch has no default, so a
// compiler can warn when an enumerator is added without a case. The pointer is borrowed: the
// shared members keep the ownership.
quorra::QuorraModule* QorProductInformationDataController::moduleOf(Module module) const
{
    switch (module) {
    case M::MOTOR:
        return m_motor.get();
    case M::TORQUE_SENSOR:
        return m_torqueSensor.get();
    case M::BATTERY:
        return m_battery.get();
    case M::DISPLAY:
        return m_display.get();
    case M::IOT:
        return m_iotDevice.get();
    case M::GEAR_SENSOR:
        return m_gearSensor.get();
    case M::RANGE_EXTENDER:
        return m_rangeExtender.get();
    }
    return nullptr;
}

// A module that is absent counts as DISCONNECTED, so callers need no null test. The answer comes
// from the module at the time of the call and can be newer than the state its tile shows, since
// tiles are changed by posted calls.
ModuleState QorProductInformationDataController::currentState(Module module) const
{
    const quorra::QuorraModule* m = moduleOf(module);
    return m ? m->getState() : ModuleState::DISCONNECTED;
}

// Draws a glyph in a colour and keeps both as the properties "glyph" and "fill", so they can be
// read back from the label whichever way it was drawn. Without the icon font the name of the glyph
// becomes the text: the label then reads LINK_OFF, say. An empty colour adds no colour rule.
void QorProductInformationDataController::setIcon(QLabel* icon, const QString& glyph, const QString& colour)
{
    if (!icon)
        return;
    icon->setProperty("glyph", glyph);
    icon->setProperty("fill", colour);
    if (core::helpers::IconFont::isAvailable()) {
        const QString text = core::helpers::IconFont::glyph(glyph);
        core::helpers::IconFont::apply(icon, 25, colour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(colour));
        icon->setText(text);
    } else {
        icon->setText(glyph);
        icon->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(colour));
    }
}

// A null stack or layer leaves everything as it is, so callers can pass the results of control()
// and qobject_cast without a test. The layer has to be a page of that stack.
void QorProductInformationDataController::bringToFront(QStackedWidget* stack, QWidget* layer)
{
    if (stack && layer)
        stack->setCurrentWidget(layer);
}

// --- layout ---------------------------------------------------------------------------------

void QorProductInformationDataController::onLayOut()
{
    // This method can run more than once. prepareView guards itself; of the steps below,
    // subscribing and adding the bundle listener happen the first time only, while the reads and
    // the connection view are done on each run.
    prepareView();
    if (m_qorSystem) {
        // The callback gets weak references only. A shared pointer in it could keep the system
        // alive after its owners let go, and the page may be gone by the time a report arrives.
        std::weak_ptr<quorra::QorSystem> weakSystem = m_qorSystem;
        QPointer<QorProductInformationDataController> self(this);
        observe(*m_qorSystem, [self, weakSystem] {
            const auto system = weakSystem.lock();
            if (!system || !self)
                return;
            // Read again on the UI thread: reports from two threads may arrive in either order,
            // and the last one must show the system as it is now.
            QMetaObject::invokeMethod(
                self.data(),
                [self, weakSystem] {
                    const auto current = weakSystem.lock();
                    if (!self || !current)
                        return;
                    const bool connected = current->isConnected();
                    self->showConnected(connected);
                    // A failed program-update check is tried again once a bike is there.
                    if (connected && core::ServiceGantrelApp::getLatestGantrelRawVersion() == -1)
                        if (const auto page = self->weak_from_this().lock())
                            core::ServiceGantrelApp::registerNotifiable(core::NotificationType::GANTREL_UPDATE_AVAILABLE,
                                                                        page);
                },
                Qt::QueuedConnection);
        });
    }
    // Remembered in a local because m_subscribed is set just below, while the bundle listener at
    // the end still has to know whether this is the first run.
    const bool first = !m_subscribed;
    if (first) {
        m_subscribed = true;
        subscribe();
        // The tiles took the modules' states before the subscription: a module that connected
        // in between is shown from here (setState leaves a tile whose state is unchanged alone).
        for (const TileNames& n : kTiles)
            setState(n.module, currentState(n.module));
    }
    // Has to follow subscribe(): an answer that came earlier would find no subscriber. As it
    // stands outside the first-run branch, each layout reads the values anew.
    firstReads();
    // The lock is empty if no shared pointer owns the page; it is then not registered for
    // notifications.
    if (const auto self = weak_from_this().lock()) {
        core::ServiceGantrelApp::registerNotifiable(core::NotificationType::FIRMWARE_UPDATE_AVAILABLE, self);
        core::ServiceGantrelApp::registerNotifiable(core::NotificationType::GANTREL_UPDATE_AVAILABLE, self);
    }
    // Shows the present connection at once, without waiting for the system to report a change.
    showConnected(m_qorSystem && m_qorSystem->isConnected());
    if (first && m_qorSystem) {
        // The system calls it at once with its current guess, then on every change.
        class BundleListener : public quorra::QorSystem::InstalledBundleListener
        {
        public:
            explicit BundleListener(QorProductInformationDataController* page) : m_page(page) {}
            void installedBundleChanged(const QString& bundle) override
            {
                // The queued call runs on the page's own thread, so the label is touched only
                // there, whichever thread reports the change. The text is captured by value, as
                // the reference ends with the callback.
                QMetaObject::invokeMethod(
                    m_page.data(),
                    [page = m_page, bundle] {
                        // MIXED is a marker, not a version: it is replaced by a localized text,
                        // with the marker itself as the fallback. Other values are shown as they
                        // come.
                        if (page)
                            if (auto* label = qobject_cast<QLineEdit*>(page->control(QStringLiteral("bundleVersionLbl"))))
                                label->setText(bundle == quorra::FirmwareHistory::MIXED
                                                   ? core::helpers::Utilities::getLocalizedString(
                                                       page->m_bundle, QStringLiteral("qor_prod_info.bundle_mixed"), bundle)
                                                   : bundle);
                    },
                    Qt::QueuedConnection);
            }

        private:
            QPointer<QorProductInformationDataController> m_page;
        };
        // Held in a member so that the listener lives as long as the page, whatever kind of
        // reference the system keeps.
        m_bundleListener = std::make_shared<BundleListener>(this);
        m_qorSystem->addInstalledBundleChangeListener(m_bundleListener);
    }
}

// Asks the connected modules for values that heart-beats do not carry, such as serial numbers. A
// module that is disconnected or in its bootloader is passed over, as it does not count as
// app-connected. Gear sensor and range extender are not asked here.
void QorProductInformationDataController::firstReads()
{
    // Each read runs on its module's background task, which the module joins before it goes;
    // the answers come through the subscriptions.
    if (m_motor && m_motor->isAppConnected())
        m_motor->runTask([m = m_motor.get()] { m->readProductionData(); });
    if (m_display && m_display->isAppConnected())
        m_display->runTask([d = m_display.get()] { d->readProductionData(); });
    if (m_battery && m_battery->isAppConnected())
        m_battery->readProductionDataAsync();
    if (m_torqueSensor && m_torqueSensor->isAppConnected()) {
        // The reader names the wanted values, here just the two that updateTSParametersMS puts
        // into fields, and build() makes the set to be read.
        quorra::torquesensor::TSParametersMS::Reader reader;
        reader.serialNumber().hardwareID();
        m_torqueSensor->readParametersAsync(std::make_shared<quorra::torquesensor::TSParametersMS>(reader.build()));
    }
    if (m_iotDevice && m_iotDevice->isAppConnected())
        m_iotDevice->readEssentialParameters();
}

// One-time set-up of the bound view: it fixes the first tile list and the widths of the value
// fields, and draws each tile in its module's present state.
void QorProductInformationDataController::prepareView()
{
    // The flag is set only after a view has been found, so a call that comes before bindView is
    // not counted and the set-up still happens later.
    if (m_prepared || !m_viewRoot)
        return;
    m_prepared = true;
    if (m_batteryActiveIcon)
        m_batteryActiveIcon->setToolTip(QStringLiteral("System Power Source: Battery"));
    if (m_reActiveIcon)
        m_reActiveIcon->setToolTip(QStringLiteral("System Power Source: Range Extender"));
    // The report dialog is shown over the main window, not inside the page.
    if (m_reportContent) {
        // The layout has to let go of the widget before the parent changes, so that it keeps no
        // place for it.
        if (QWidget* parent = m_reportContent->parentWidget(); parent && parent->layout())
            parent->layout()->removeWidget(m_reportContent);
        // Without a parent it is a top-level widget that Qt does not delete for us; the destructor
        // takes care of it if no dialog has taken it by then.
        m_reportContent->setParent(nullptr);
        m_reportContent->hide();
    }
    // The DTC row starts hidden for other roles. setDtcStatus tests the role again before it shows
    // the row, so a later value does not bring it back for them.
    if (!makerRole()) {
        for (const char* n : {"lblDtcStatusValue", "iblDtcStatus"})
            if (QWidget* w = control(QLatin1String(n)))
                w->hide();
    }
    // Optional tiles come back with their module.
    m_shownTiles.clear();
    // The first layout follows the order of kTiles: motor, torque sensor, battery, display.
    // Optional tiles are appended later in the order in which they turn up, so their places can
    // differ from run to run.
    for (const TileNames& n : kTiles)
        if (!n.optional)
            m_shownTiles.append(n.module);
    layoutTiles();
    // Has to come after the list was reset above, because a connected optional module appends its
    // tile from here. A tile that has no state yet is drawn even for DISCONNECTED, so each gets
    // its icon and its status text.
    for (const TileNames& n : kTiles)
        setState(n.module, currentState(n.module));
    // Value fields grow and shrink with their text and are left out of tab traversal.
    if (m_viewRoot)
        for (QLineEdit* field : m_viewRoot->findChildren<QLineEdit*>()) {
            if (field->property("styleClass").toString() != QLatin1String("selectableTextField"))
                continue;
            field->setFocusPolicy(Qt::ClickFocus);
            // Width from text length: with an average character of 7 pixels, "ABC123" has 6
            // columns and gets 6 * 7 + 8 = 50 pixels. Blank text counts as one column, 15 pixels,
            // so an empty field does not collapse.
            const auto fit = [field](const QString& text) {
                const int columns = text.trimmed().isEmpty() ? 1 : static_cast<int>(text.size());
                field->setProperty("prefColumnCount", columns);
                field->setMinimumWidth(field->fontMetrics().averageCharWidth() * columns + 8);
            };
            // Called once by hand, as textChanged does not fire for the text a field already has.
            fit(field->text());
            // The field is sender and context at once, so the connection, and with it the bare
            // pointer in the lambda, ends when the field is deleted.
            connect(field, &QLineEdit::textChanged, field, fit);
        }
    prepareQuickAccessLinks();
    if (auto* version = qobject_cast<QLineEdit*>(control(QStringLiteral("gantrelVersionLbl"))))
        version->setText(QStringLiteral("v") + core::ServiceGantrelApp::getGantrelVersion());
    // This layer stays in front until notify() brings the outcome of the program-update check.
    bringToFront(qobject_cast<QStackedWidget*>(control(QStringLiteral("gantrelStateStack"))),
                 control(QStringLiteral("noInternetTbStack")));
    showUnreachableCause();
    for (const char* n : {"bikeTile", "gantrelTile", "reportTile"})
        if (QWidget* w = control(QLatin1String(n)))
            core::helpers::Utilities::dropNewShadow(6.0, {w});
}

// Puts the cause into the two no-internet labels when the settings yield no usable web service. If
// the address is there and fromSettings() accepts it, the labels keep their texts. onRelabel calls
// this too, so that the cause follows the language.
void QorProductInformationDataController::showUnreachableCause()
{
    std::optional<QString> address;
    try {
        address = utility::Secrets::instance().findSetting(utility::Secrets::WEB_SERVICE_BASE_URL);
    } catch (const std::exception&) {
        return; // a refused deployment file is reported where it is read
    }
    if (address && core::helpers::http::WebApi::fromSettings())
        return;
    // Two causes are told apart: an address that is present but was not accepted is unusable,
    // while an absent one is not set.
    const QString cause = address ? core::helpers::Utilities::getLocalizedString(
                              m_bundle, QStringLiteral("qor_product_information.web_service_unusable"),
                              QStringLiteral("Web service address unusable (webservice.baseUrl)"))
                                  : core::helpers::Utilities::getLocalizedString(
                                      m_bundle, QStringLiteral("qor_product_information.web_service_not_set"),
                                      QStringLiteral("Web service address not set (webservice.baseUrl)"));
    for (const char* n : {"noInternetStack", "noInternetTbStack"})
        if (auto* label = qobject_cast<QLabel*>(control(QLatin1String(n)))) {
            label->setWordWrap(true); // longer than the tile is wide
            label->setText(cause);
        }
}

void QorProductInformationDataController::onRelabel()
{
    // Quick-access tiles are made in code, each with a title looked up once, so they have to be
    // given the new bundle one by one. The cast picks them out from other children of the pane.
    if (auto* pane = control(QStringLiteral("quickAccessPane")))
        for (QWidget* child : pane->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (auto* tile = dynamic_cast<QorQuickAccessTile*>(child))
                tile->retitle(m_bundle);
    showUnreachableCause();
}

// Fills the pane with links to the pages open to the user's role. Without the grid or the main
// controller the pane stays empty. prepareView calls this once; a second call would add the tiles
// again.
void QorProductInformationDataController::prepareQuickAccessLinks()
{
    auto* pane = control(QStringLiteral("quickAccessPane"));
    auto* grid = pane ? qobject_cast<QGridLayout*>(pane->layout()) : nullptr;
    const auto main = core::ServiceGantrelApp::getMainController();
    if (!grid || !main)
        return;
    int i = 0;
    for (const auto& page : main->getPages(role(), core::helpers::ProductFamily::QUORRA)) {
        // Pages without the bit of value 8 in their flags get no tile. The counter moves only when
        // a tile is added, so skipped pages leave no gaps in the grid.
        if ((page->flags() & 8) == 0)
            continue;
        // The page's title serves both as the key and as the fallback text.
        const QString title = core::helpers::Utilities::getLocalizedString(m_bundle, page->title(), page->title());
        // Two columns, filled row by row: the fifth tile has i = 4 and goes to row 2, column 0.
        grid->addWidget(new QorQuickAccessTile(page, title), i / 2, i % 2);
        ++i;
    }
}

// Connects module values to the update methods. this is the key under which the destructor removes
// the subscriptions. A handler registered without a trailing context runs on the thread that
// delivers the value, so it must leave the widgets alone and post its result. The modules may be
// null, so each registration tests its pointer.
void QorProductInformationDataController::subscribe()
{
    using namespace quorra;
    const auto heartBeats = [this](QuorraModule* module, Property<HeartBeat>& key, Module which) {
        if (!module)
            return;
        // No context: the latch is released on the delivering thread, then the text is posted.
        module->registerSubscriber<HeartBeat>(this, key,
                                              [this, which](const HeartBeat& hb) { updateHeartBeat(which, hb); });
    };
    const auto states = [this](QuorraModule* module, Property<ModuleState>& key, Module which) {
        if (module)
            module->registerSubscriber<ModuleState>(
                this, key, [this, which](const ModuleState& s) { updateState(which, s); }, this);
    };
    states(m_motor.get(), motor::MotorProperty::CONNECTIVITY(), M::MOTOR);
    heartBeats(m_motor.get(), motor::MotorProperty::HEART_BEAT(), M::MOTOR);
    states(m_display.get(), display::DisplayProperty::CONNECTIVITY(), M::DISPLAY);
    heartBeats(m_display.get(), display::DisplayProperty::HEART_BEAT(), M::DISPLAY);
    states(m_battery.get(), battery::BatteryProperty::CONNECTIVITY(), M::BATTERY);
    heartBeats(m_battery.get(), battery::BatteryProperty::HEART_BEAT(), M::BATTERY);
    if (m_battery) {
        m_battery->registerSubscriber<battery::BatteryChargeHealth>(
            this, battery::BatteryProperty::CHARGE_HEALTH(),
            [this](const auto& v) { updateBatterySoC(v.getBatterySoC()); }, this);
        m_battery->registerSubscriber<battery::BatteryStatus>(
            this, battery::BatteryProperty::STATUS(),
            [this](const auto& v) { updateBatteryLocked(v.getBatteryOpMode() == battery::BatteryOpMode::LOCKED); }, this);
    }
    if (m_motor) {
        m_motor->registerSubscriber<parameters::Parameters>(this, motor::MotorProperty::PARAMETERS(),
                                                            [this](const auto& v) { updateMotorParameters(v); });
        // The motor, not the battery or the range extender, reports which of the two powers the
        // system, so both power icons depend on this subscription.
        m_motor->registerSubscriber<motor::MotorRangeExtStatus>(this, motor::MotorProperty::RANGE_EXTENDER_STATUS(),
                                                                [this](const auto& v) { updateRangeExtenderStatus(v); });
    }
    if (m_display)
        m_display->registerSubscriber<parameters::Parameters>(this, display::DisplayProperty::PARAMETERS(),
                                                              [this](const auto& v) { updateDisplayParameters(v); });
    if (m_battery)
        m_battery->registerSubscriber<parameters::Parameters>(this, battery::BatteryProperty::PARAMETERS(),
                                                              [this](const auto& v) { updateBatteryParameters(v); });
    if (m_torqueSensor) {
        // The torque sensor does not use the shared state handler, because its connection also
        // decides whether the DTC row is shown; updateTsState does both.
        m_torqueSensor->registerSubscriber<ModuleState>(this, torquesensor::TSProperty::CONNECTIVITY(),
                                                        [this](const ModuleState& s) { updateTsState(s); });
        m_torqueSensor->registerSubscriber<torquesensor::TSParametersMS>(
            this, torquesensor::TSProperty::PARAMETERS_MS(), [this](const auto& v) { updateTSParametersMS(v); });
    }
    heartBeats(m_torqueSensor.get(), torquesensor::TSProperty::HEART_BEAT(), M::TORQUE_SENSOR);
    states(m_iotDevice.get(), iot::IoTProperty::CONNECTIVITY(), M::IOT);
    heartBeats(m_iotDevice.get(), iot::IoTProperty::HEART_BEAT(), M::IOT);
    if (m_iotDevice)
        m_iotDevice->registerSubscriber<parameters::Parameters>(this, iot::IoTProperty::PARAMETERS(),
                                                                [this](const auto& v) { updateIoTParameters(v); });
    states(m_gearSensor.get(), gearsensor::GearSensorProperty::CONNECTIVITY(), M::GEAR_SENSOR);
    heartBeats(m_gearSensor.get(), gearsensor::GearSensorProperty::HEART_BEAT(), M::GEAR_SENSOR);
    // The range-extender tile follows its module as the battery's does.
    states(m_rangeExtender.get(), rangeextender::RangeExtenderProperty::CONNECTIVITY(), M::RANGE_EXTENDER);
    heartBeats(m_rangeExtender.get(), rangeextender::RangeExtenderProperty::HEART_BEAT(), M::RANGE_EXTENDER);
}

// Switches the bike area between its values and the not-connected layers, and lets a report be
// exported only while a bike is there.
void QorProductInformationDataController::showConnected(bool connected)
{
    if (QWidget* b = control(QStringLiteral("exportSystemReportBtn")))
        b->setEnabled(connected);
    auto* values = qobject_cast<QStackedWidget*>(control(QStringLiteral("bikeValuesStack")));
    bringToFront(values,
                 control(connected ? QStringLiteral("bikeValues") : QStringLiteral("bikeNotConnectedBlockStack")));
    // For a connected bike noInternetStack is the starting layer; a firmware notification then
    // exchanges it for the update button or the up-to-date label.
    auto* state = qobject_cast<QStackedWidget*>(control(QStringLiteral("bikeStateStack")));
    bringToFront(state,
                 control(connected ? QStringLiteral("noInternetStack") : QStringLiteral("bikeNotConnectedBlankStack")));
}

// Receives the outcome of the program and firmware checks; flag is true when an update is there.
// The two kinds act on separate stacks, the first on gantrelStateStack, the second on
// bikeStateStack.
void QorProductInformationDataController::notify(core::NotificationType type, bool flag)
{
    if (type == core::NotificationType::GANTREL_UPDATE_AVAILABLE) {
        if (auto* v = qobject_cast<QLineEdit*>(control(QStringLiteral("gantrelVersionLbl"))))
            v->setText(core::ServiceGantrelApp::getGantrelVersion());
        auto* stack = qobject_cast<QStackedWidget*>(control(QStringLiteral("gantrelStateStack")));
        bringToFront(
            stack, control(flag ? QStringLiteral("gantrelUpdateBtnStack") : QStringLiteral("gantrelUpToDateLblStack")));
        // A blank latest version means that there is nothing to compare with, so the not-checked
        // layer replaces the one just chosen by the flag. This test has to come after that choice,
        // or the flag would win.
        const QString latest = core::ServiceGantrelApp::getLatestGantrelVersion();
        if (latest.trimmed().isEmpty()) {
            bringToFront(stack, control(QStringLiteral("gantrelUpdateNotCheckedStack")));
        } else if (auto* available = qobject_cast<QLineEdit*>(control(QStringLiteral("availableGantrelVersionLbl")))) {
            available->setText(latest);
        }
    } else if (type == core::NotificationType::FIRMWARE_UPDATE_AVAILABLE) {
        auto* stack = qobject_cast<QStackedWidget*>(control(QStringLiteral("bikeStateStack")));
        // An available update shows its button without asking for the connection. Otherwise a
        // connected bike gets the up-to-date label, its values and the report button. With no
        // bike, only a leftover noInternetStack is exchanged for the blank layer; other layers
        // stay.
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
    // Runs on the delivering thread. The latch is released here and not in the posted part, so
    // whoever waits on it does not depend on the UI thread being free.
    const ModuleState state = currentState(module);
    switch (module) {
    case M::MOTOR:
        // Of the four latches only the motor's opens in TEST_CONNECTED as well. A heart-beat in
        // another state, BL_CONNECTED for example, releases none of them.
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
    // IoT, gear sensor and range extender have no latch; their heart-beats only fill the tile.
    default:
        break;
    }
    // The heart-beat is captured by value, because the reference need not outlive the callback.
    post([this, module, heartBeat] { setHeartBeat(module, heartBeat); });
}

// Writes a heart-beat into the tile's type, firmware, hardware and status fields, as far as the
// tile has them. An empty one only forgets the kept heart-beat and leaves the texts alone.
void QorProductInformationDataController::setHeartBeat(Module module, const std::optional<quorra::HeartBeat>& heartBeat)
{
    Tile& t = m_tiles[module];
    // Only the motor's repeats are dropped. Other modules rewrite their fields each time, which
    // the torque sensor needs: its status text also depends on the battery's state, which can
    // change while its own heart-beat stays the same.
    if (module == M::MOTOR && heartBeat && t.heartBeat && *heartBeat == *t.heartBeat)
        return;
    t.heartBeat = heartBeat;
    if (!heartBeat)
        return;
    if (t.type)
        t.type->setText(quorra::toString(heartBeat->moduleType()));
    // For the range extender the version held by the module goes first and the one in the
    // heart-beat is the fallback; the others show the heart-beat's version.
    if (t.fw)
        t.fw->setText(module == M::RANGE_EXTENDER && m_rangeExtender
                          ? m_rangeExtender->getFWVersion().value_or(heartBeat->fwVersionString())
                          : heartBeat->fwVersionString());
    if (t.hw)
        t.hw->setText(QString::number(heartBeat->hwVersion()));
    if (t.status) {
        QString status = quorra::toString(heartBeat->deviceStatus());
        // A torque sensor's ERROR is shown as NORMAL while the battery is not app-connected. With
        // the battery disconnected an ERROR heart-beat thus reads NORMAL, and the first one after
        // the battery connects reads ERROR.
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

// State changes of a tile come through here, on the UI thread. An unchanged state returns early,
// which lets onLayOut and prepareView pass in current states again without emptying fields that
// are already filled.
void QorProductInformationDataController::setState(Module module, ModuleState state)
{
    Tile& t = m_tiles[module];
    if (t.state == state)
        return;
    const std::optional<ModuleState> previous = t.state;
    t.state = state;
    // Without this, a motor that comes back with the same heart-beat as before would be taken for
    // a repeat, and its emptied tile would stay blank.
    if (state == ModuleState::DISCONNECTED)
        t.heartBeat.reset();
    // A tile that comes from no connection was emptied already; emptying it again could take
    // away what the module's own first read (on another thread) has just shown.
    updateConnectionIcons(module, state, !previous || *previous == ModuleState::DISCONNECTED);
}

// Redraws a tile after its state changed. wasEmptied tells that the tile comes from no state or
// from DISCONNECTED. An optional tile whose module goes away is emptied here but keeps its place
// in the grid.
void QorProductInformationDataController::updateConnectionIcons(Module module, ModuleState state, bool wasEmptied)
{
    Tile& t = m_tiles[module];
    if (state == ModuleState::DISCONNECTED) {
        setIcon(t.icon, QStringLiteral("LINK_OFF"), DISCONNECTED);
        // A module that is gone shows nothing of itself as current: the tile goes back to its
        // empty texts and its status to NA until the module is back.
        for (QLineEdit* field : {t.type.data(), t.fw.data(), t.hw.data(), t.serial.data()})
            if (field)
                field->clear();
        for (const auto& field : t.clearedOnConnect)
            if (field)
                field->clear();
        if (t.status)
            t.status->setText(quorra::toString(quorra::DeviceStatus::NA));
        // updateBatterySoC decides about this icon again at the next charge report.
        if (module == M::BATTERY && m_batterySoCIcon)
            m_batterySoCIcon->setVisible(false);
        return;
    }
    // A change between two connected states, such as BL_CONNECTED to APP_CONNECTED, did not pass
    // through the emptying above, so values read in the earlier state are cleared now.
    if (!wasEmptied)
        for (const auto& field : t.clearedOnConnect)
            if (field)
                field->clear();
    // Each new connected state starts out unlocked; a later battery status or LOCK parameter shows
    // the lock again.
    if (module == M::BATTERY)
        updateBatteryLocked(false);
    if (t.optional)
        appendTile(module);
    // Two colours for the connected states: one for the bootloader, the other for the rest,
    // TEST_CONNECTED included.
    setIcon(t.icon, QStringLiteral("LINK"), state == ModuleState::BL_CONNECTED ? BOOTLOADER_CONNECTED : APP_CONNECTED);
    // A display in its bootloader sends no application heart-beat: show what the module holds.
    if (module == M::DISPLAY && state == ModuleState::BL_CONNECTED && m_display) {
        if (t.type)
            t.type->setText(quorra::toString(m_display->getType().value_or(quorra::ModuleType::NA)));
        if (t.fw)
            t.fw->setText(m_display->getFWVersion().value_or(QString()));
        if (t.hw)
            t.hw->setText(QString::number(m_display->getHWVersion()));
        if (t.status)
            t.status->setText(quorra::toString(m_display->getDeviceStatus().value_or(quorra::DeviceStatus::NA)));
    }
}

// Can be called repeatedly, from state changes and from the motor's parameters: a tile already
// shown is neither added twice nor laid out again.
void QorProductInformationDataController::appendTile(Module module)
{
    if (m_shownTiles.contains(module))
        return;
    m_shownTiles.append(module);
    layoutTiles();
}

// Rebuilds the grid from m_shownTiles instead of patching it, so the list alone decides which
// tiles are seen and in what order.
void QorProductInformationDataController::layoutTiles()
{
    if (!m_tileLayout)
        return;
    for (const Tile& t : std::as_const(m_tiles))
        if (t.container) {
            // Removing a widget from a layout neither hides nor deletes it. Without hide() a tile
            // that is no longer listed would stay on the page at its last position.
            m_tileLayout->removeWidget(t.container);
            t.container->hide();
        }
    for (const Module module : std::as_const(m_shownTiles)) {
        QWidget* c = m_tiles.value(module).container;
        if (!c)
            continue;
        m_tileLayout->addWidget(c);
        c->show();
    }
}

void QorProductInformationDataController::updateBatterySoC(int soc)
{
    post([this, soc] {
        // A charge of 19 shows the icon, 20 hides it. The state is read when the posted call runs,
        // so a report that was still under way when the battery left does not bring the icon back.
        if (m_batterySoCIcon)
            m_batterySoCIcon->setVisible(currentState(M::BATTERY) == ModuleState::APP_CONNECTED && soc < 20);
    });
}

// Battery status and the LOCK parameter both end here, so whichever arrives last decides what the
// icon shows.
void QorProductInformationDataController::updateBatteryLocked(bool locked)
{
    post([this, locked] {
        m_batteryLocked = locked;
        if (m_batteryLockedIcon)
            m_batteryLockedIcon->setVisible(locked);
    });
}

// --- identification values ----------------------------------------------------------------------

namespace {

using quorra::parameters::Parameters;
using quorra::parameters::Value;

// Gives the text only if the value is held as a QString; a value of another type gives nullopt.
// The callers then leave the field as it is instead of blanking it.
std::optional<QString> readText(const Parameters& set, const quorra::parameters::ReadableParameter& p)
{
    const Value v = Parameters::getReadValue(set, &p);
    if (const auto* text = std::get_if<QString>(&v))
        return *text;
    return std::nullopt;
}

// Keeps "not read" apart from false. updateMotorParameters relies on this: false may remove an
// optional tile, nullopt changes nothing.
std::optional<bool> readBool(const Parameters& set, const quorra::parameters::ReadableParameter& p)
{
    const Value v = Parameters::getReadValue(set, &p);
    if (const auto* b = std::get_if<bool>(&v))
        return *b;
    return std::nullopt;
}

// Takes double or float, the latter widened without loss, so 12.5f gives 12.5. An integer is not
// converted and gives nullopt.
std::optional<double> readReal(const Parameters& set, const quorra::parameters::ReadableParameter& p)
{
    const Value v = Parameters::getReadValue(set, &p);
    if (const auto* d = std::get_if<double>(&v))
        return *d;
    if (const auto* f = std::get_if<float>(&v))
        return static_cast<double>(*f);
    return std::nullopt;
}

// Takes signed values of 16, 32 or 64 bits and widens them to qint64, which holds each of them
// exactly. A value of another type gives nullopt.
std::optional<qint64> readInteger(const Parameters& set, const quorra::parameters::ReadableParameter& p)
{
    const Value v = Parameters::getReadValue(set, &p);
    if (const auto* i = std::get_if<std::int32_t>(&v))
        return *i;
    if (const auto* l = std::get_if<std::int64_t>(&v))
        return *l;
    if (const auto* s = std::get_if<std::int16_t>(&v))
        return *s;
    return std::nullopt;
}

} // namespace

// The role is asked for at each call and not kept, so a changed role counts from the next update
// on.
bool QorProductInformationDataController::makerRole() const
{
    const auto r = core::ServiceGantrelApp::getRole();
    return r == core::auth::AuthRoles::VELKO_SUPERUSER || r == core::auth::AuthRoles::VELKO_SERVICE;
}

void QorProductInformationDataController::updateMotorParameters(const quorra::parameters::Parameters& set)
{
    using MP = quorra::motor::parameters::MotorParameter;
    // The values are taken out here, while the set is certain to exist, and the posted call
    // carries copies. A set that holds only some of the parameters leaves the others empty, and
    // their fields and tiles stay as they are.
    post([this, serial = readText(set, MP::SERIAL_NUMBER), enIot = readBool(set, MP::ENABLE_IOT),
          enGs = readBool(set, MP::ENABLE_GEAR_SENSOR), odometer = readReal(set, MP::ODOMETER)] {
        if (serial)
            if (QLineEdit* f = m_tiles[M::MOTOR].serial)
                f->setText(*serial);
        // The flag alone does not remove the tile: when the motor reports IoT as off but the
        // module is connected, the tile stays.
        if (enIot) {
            if (*enIot)
                appendTile(M::IOT);
            else if (currentState(M::IOT) == ModuleState::DISCONNECTED)
                removeOptionalTile(M::IOT);
        }
        // As for IoT, but a connected gear sensor that the motor reports as off also has the
        // motor's flag written back to true.
        if (enGs) {
            if (*enGs)
                appendTile(M::GEAR_SENSOR);
            else if (currentState(M::GEAR_SENSOR) != ModuleState::DISCONNECTED)
                setGearSensorEnabled();
            else
                removeOptionalTile(M::GEAR_SENSOR);
        }
        if (odometer) {
            const auto settings = getSettings();
            using Unit = core::settings::Settings::UNIT;
            // Without settings the plain number is shown in kilometres.
            QString text = settings ? settings->formatToUser(QVariant(*odometer), Unit::KM)
                                    : core::settings::Settings::numberText(QVariant(*odometer)) + QStringLiteral(" km");
            // Imperial users get a second figure in brackets, joined without a blank: the distance
            // goes through convertToUser and then through formatFromUser.
            if (settings && settings->getDistanceSystem() == core::settings::Settings::UNIT_SYSTEM::IMPERIAL)
                text += QLatin1Char('(')
                        + settings->formatFromUser(settings->convertToUser(QVariant(*odometer), Unit::KM).toDouble(),
                                                   Unit::KM)
                        + QLatin1Char(')');
            if (auto* f = qobject_cast<QLineEdit*>(control(QStringLiteral("odometerLbl"))))
                f->setText(text);
        }
    });
}

void QorProductInformationDataController::setGearSensorEnabled()
{
    // The gear sensor is there although the motor says it is not: tell the motor. The answer
    // is not used; the next motor read shows what the motor holds.
    if (!m_motor)
        return;
    quorra::parameters::Writer writer;
    writer.add(quorra::motor::parameters::MotorParameter::ENABLE_GEAR_SENSOR, quorra::parameters::Value{true});
    // The writer is moved into a shared set, so the asynchronous write has its data after this
    // method has returned.
    m_motor->writeParametersAsync(std::make_shared<const quorra::parameters::Parameters>(std::move(writer)));
}

void QorProductInformationDataController::updateDisplayParameters(const quorra::parameters::Parameters& set)
{
    // Only the serial number is used; type, versions and status of the display come with its
    // heart-beat or, in the bootloader, from the module itself.
    post([this, serial = readText(set, quorra::display::parameters::DisplayParameter::SERIAL_NUMBER)] {
        if (serial)
            if (QLineEdit* f = m_tiles[M::DISPLAY].serial)
                f->setText(*serial);
    });
}

void QorProductInformationDataController::updateBatteryParameters(const quorra::parameters::Parameters& set)
{
    using BP = quorra::battery::parameters::BatteryParameter;
    // Either value can be absent from a read. An absent LOCK leaves the lock icon alone, which is
    // not the same as unlocking it.
    post([this, serial = readText(set, BP::SERIAL_NUMBER), lock = readBool(set, BP::LOCK)] {
        if (serial)
            if (QLineEdit* f = m_tiles[M::BATTERY].serial)
                f->setText(*serial);
        if (lock)
            updateBatteryLocked(*lock);
    });
}

void QorProductInformationDataController::updateIoTParameters(const quorra::parameters::Parameters& set)
{
    using IP = quorra::iot::parameters::IoTParameter;
    post([this, serial = readText(set, IP::SERIAL_NUMBER), soc = readInteger(set, IP::SOC)] {
        if (serial)
            if (QLineEdit* f = m_tiles[M::IOT].serial)
                f->setText(*serial);
        // A charge of 85 is shown as "85%".
        if (soc)
            if (auto* f = qobject_cast<QLineEdit*>(control(QStringLiteral("lblIOTSoC"))))
                f->setText(QString::number(*soc) + QLatin1Char('%'));
    });
}

void QorProductInformationDataController::updateTSParametersMS(const quorra::torquesensor::TSParametersMS& set)
{
    // The serial number is numeric here, unlike the text serials of the other modules, so it is
    // formatted before it is shown.
    post([this, serial = set.getSerialNumber(), hwId = set.getHardwareID()] {
        if (serial)
            if (QLineEdit* f = m_tiles[M::TORQUE_SENSOR].serial)
                f->setText(QString::number(*serial));
        if (hwId)
            if (auto* f = qobject_cast<QLineEdit*>(control(QStringLiteral("lblTsHWID"))))
                f->setText(*hwId);
        // This status is asked from the module, not taken from the set, and only when the posted
        // call runs, so it can be newer than the values above.
        if (m_torqueSensor)
            setDtcStatus(m_torqueSensor->getBtcStatus());
    });
}

void QorProductInformationDataController::updateTsState(ModuleState state)
{
    post([this, state] {
        // Has to come first: entering a connected state can empty the DTC field, which would wipe
        // a text written below.
        setState(M::TORQUE_SENSOR, state);
        if (state != ModuleState::APP_CONNECTED)
            return;
        // The DTC row belongs to modules of type TORQUE_SENSOR and to the maker's roles; in other
        // cases a new app connection hides it.
        const bool plain = m_torqueSensor && m_torqueSensor->getType() == quorra::ModuleType::TORQUE_SENSOR;
        if (plain && makerRole()) {
            setDtcStatus(std::nullopt);
        } else {
            for (const char* n : {"lblDtcStatusValue", "iblDtcStatus"})
                if (QWidget* w = control(QLatin1String(n)))
                    w->hide();
        }
    });
}

void QorProductInformationDataController::setDtcStatus(std::optional<quorra::torquesensor::TorqueSensor::BTCStatus> status)
{
    // Compares the statuses by their integer value. Two empty ones are equal; an empty and a
    // filled one differ.
    const auto same = [](const auto& a, const auto& b) {
        return a.has_value() == b.has_value() && (!a || static_cast<int>(*a) == static_cast<int>(*b));
    };
    if (same(m_dtcStatus, status))
        return;
    // Kept before the role is tested, so the stored status follows the module whoever is logged
    // in.
    m_dtcStatus = status;
    // The row is shown only to the maker's service roles, on every change.
    if (!makerRole())
        return;
    if (auto* f = qobject_cast<QLineEdit*>(control(QStringLiteral("lblDtcStatusValue"))))
        f->setText(status ? status->toString() : QStringLiteral("NA"));
    for (const char* n : {"lblDtcStatusValue", "iblDtcStatus"})
        if (QWidget* w = control(QLatin1String(n)))
            w->show();
}

void QorProductInformationDataController::updateRangeExtenderStatus(const quorra::motor::MotorRangeExtStatus& status)
{
    post([this, source = status.systemPowerSource()] {
        using S = quorra::motor::SystemPowerSource;
        // A source of NA leaves both power icons as they were; the tooltip below still names it.
        if (source != S::NA) {
            setPowerIcon(m_batteryActiveIcon, source == S::BATTERY);
            setPowerIcon(m_reActiveIcon, source == S::RANGE_EXTENDER);
        }
        const QString tip = QStringLiteral("System Power Source: ") + quorra::motor::toString(source);
        // The icons tell two sources apart, so they are shown only while battery and range
        // extender are both app-connected. The test runs with each status report from the motor,
        // not with state changes.
        const bool shown = currentState(M::BATTERY) == ModuleState::APP_CONNECTED
                           && currentState(M::RANGE_EXTENDER) == ModuleState::APP_CONNECTED;
        for (QLabel* icon : {m_batteryActiveIcon.data(), m_reActiveIcon.data()})
            if (icon) {
                icon->setToolTip(tip);
                icon->setVisible(shown);
            }
    });
}

// Borrows the colours of the connection icons: the source in use looks like a connected module,
// the other like a disconnected one.
void QorProductInformationDataController::setPowerIcon(QLabel* icon, bool on)
{
    setIcon(icon, on ? QStringLiteral("POWER_O") : QStringLiteral("POWER_OFF_O"), on ? APP_CONNECTED : DISCONNECTED);
}

void QorProductInformationDataController::removeOptionalTile(Module module)
{
    // removeAll returns how many entries went, so the grid is rebuilt only if the tile was shown.
    // The container itself is kept, hidden, and appendTile can bring it back.
    if (m_shownTiles.removeAll(module) > 0)
        layoutTiles();
}

// --- update buttons -----------------------------------------------------------------------------

void QorProductInformationDataController::bundleUpdate()
{
    // The updater hands out a pointer to const while the window wants a mutable one. The cast
    // shares ownership of the same bundle and makes no copy.
    auto bundle = core::process::FWUpdate::QorFWUpdater::getInstance()->getOnlineBundle();
    core::controllers::QorWindows::qorFWBundleUpdater(std::const_pointer_cast<quorra::FirmwareBundle>(bundle));
}

void QorProductInformationDataController::gantrelUpdate()
{
    // Without a known download path the click does nothing.
    if (const auto url = core::ServiceGantrelApp::getLatestGantrelPath())
        open_url(url->toString());
}

// --- system report ------------------------------------------------------------------------------

std::shared_ptr<QorSystemReportCollection> QorProductInformationDataController::makeSystemReport()
{
    // Modules and latches are both filled by position and their orders differ: the modules start
    // with the motor, the latches with the display. A swapped entry among the latches would still
    // compile, since their types are the same.
    QorSystemReportCollection::Modules modules{m_motor,     m_display,    m_battery,      m_torqueSensor,
                                               m_iotDevice, m_gearSensor, m_rangeExtender};
    QorSystemReportCollection::Latches latches{&DISPLAY_APP_CONNECTIVITY_LOCK(), &MOTOR_APP_CONNECTIVITY_LOCK(),
                                               &BATTERY_APP_CONNECTIVITY_LOCK(), &TS_APP_CONNECTIVITY_LOCK()};
    return std::make_shared<QorSystemReportCollection>(std::move(modules), latches, role(), getSettings());
}

// This and the next two handlers only pass the click on to m_reportExport, which runs the export.
void QorProductInformationDataController::exportSystemReport()
{
    m_reportExport.exportSystemReport();
}

void QorProductInformationDataController::cancelSystemReport()
{
    m_reportExport.cancelSystemReport();
}

void QorProductInformationDataController::saveSystemReport()
{
    m_reportExport.saveSystemReport();
}

// Asks for the target file, offering proposedName and PDF as the one filter, and passes the
// chooser's answer on unchanged.
std::optional<QString> QorProductInformationDataController::chooseReportFile(const QString& proposedName)
{
    core::helpers::CustomFileChooser chooser;
    chooser.setTitle(core::helpers::Utilities::getLocalizedString(
        m_bundle, QStringLiteral("qor_prod_info.save_report_title"), QStringLiteral("Save System Report")));
    chooser.getExtensionFilters().append({QStringLiteral("PDF"), {QStringLiteral("*.pdf")}});
    chooser.setInitialDirectory();
    return chooser.showSaveDialog(getPrimaryStage(), proposedName);
}

bool QorProductInformationDataController::confirmOverwrite(const QString& path)
{
    // The file name is filled in after the lookup, so a translated text needs its own %1. For
    // /tmp/report.pdf the question names report.pdf only.
    const QString text = core::helpers::Utilities::getLocalizedString(m_bundle,
                                                                      QStringLiteral("qor_prod_info.overwrite_report"),
                                                                      QStringLiteral("%1 already exists. Replace it?"))
                             .arg(QFileInfo(path).fileName());
    // Only Yes allows the overwrite; No, or closing the box, returns false.
    return QMessageBox::question(getPrimaryStage(), QStringLiteral("Gantrel"), text) == QMessageBox::Yes;
}

} // namespace gantrel::basic::controllers
