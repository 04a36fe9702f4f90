/*
 * Runs the configuration page for a motor and a display: it fills the fields, follows both modules
 * as they come and go, and gathers the fields again for writing or export. bindView wires the
 * buttons; onLayOut then prepares the view once, stores both modules' states, subscribes to their
 * changes and starts the first read. Subscriber callbacks may run on another thread, so they
 * compare against the stored state and queue their view work to this object's thread. Reading,
 * writing, import and support-mode work is handed to helper classes that get this controller or
 * callbacks into it, so m_powerProfile, m_form and the two "changed dynamically" flags are shared
 * state. What can be seen and edited depends on the user's role.
 */
#include "basic/controllers/quorra/QorConfigurationDataController.h"
#include "basic/controllers/FlowLayout.h"

#include <QBoxLayout>

#include <mutex>

#include "basic/controllers/quorra/QorConfigurationFieldReactions.h"
#include "basic/controllers/quorra/QorConfigurationForm.h"
#include "basic/controllers/quorra/QorConfigurationImport.h"
#include "basic/controllers/quorra/QorConfigurationReading.h"
#include "basic/controllers/quorra/QorConfigurationRules.h"
#include "basic/controllers/quorra/QorConfigurationSupportModes.h"
#include "basic/controllers/quorra/QorConfigurationWriting.h"
#include "core/helpers/CustomFileChooser.h"
#include "quorra/display/parameters/DisplayParameters.h"

#include "core/ControllerRegistry.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/helpers/IconFont.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "quorra/display/DisplayProperty.h"
#include "quorra/display/parameters/DisplayParameter.h"
#include "quorra/motor/GearHubType.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorProperty.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/parameters/Parameters.h"
#include "utility/OutputConsole.h"
#include "utility/TextForms.h"

#include "assets/views/ui_QorConfigurationDataView.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QThread>

#include <exception>

namespace gantrel::basic::controllers {

using core::auth::AuthRoles;
using quorra::ModuleState;
using quorra::display::Display;
using quorra::parameters::Parameters;
using quorra::parameters::Value;
using MP = quorra::motor::parameters::MotorParameter;
using DP = quorra::display::parameters::DisplayParameter;
using SupportSetting = core::helpers::riding_behaviour::QorSupportSetting;

namespace {

// The nine slider boxes in row order (max power, support factor, ramp-up), mode by mode.
constexpr const char* kSliderBoxes[9] = {"auvelMaxPowerBox",      "merrenMaxPowerBox",      "braxoMaxPowerBox",
                                         "auvelSupportFactorBox", "merrenSupportFactorBox", "braxoSupportFactorBox",
                                         "auvelRampUpBox",        "merrenRampUpBox",        "braxoRampUpBox"};

// Prints to the output console if one exists; without a console the text is dropped, so callers
// can't rely on the message being seen.
void printError(const QString& text)
{
    if (auto console = utility::OutputConsole::instance())
        console->printError(text);
}

} // namespace

// Looks up a line edit by its object name. The callers in this class test the result for null, so
// a view that lacks a field loses that field's handling and nothing else.
QLineEdit* QorConfigurationDataController::field(const char* name) const
{
    return control<QLineEdit>(name);
}

QCheckBox* QorConfigurationDataController::toggle(const char* name) const
{
    return control<QCheckBox>(name);
}

// One latch shared by all instances of the controller, created on first use.
// updateDisplayHeartBeat releases it once the display is connected in its application, so a waiter
// does not depend on which page instance saw the heartbeat.
QorConfigurationDataController::Latch& QorConfigurationDataController::DISPLAY_APP_CONNECTIVITY_LOCK()
{
    static Latch latch;
    return latch;
}

void QorConfigurationDataController::registerPage()
{
    // The factory runs when a controller is requested, not when the page is registered. The view
    // is therefore registered on the first request, and hasView keeps later requests from
    // registering it again. Without a loader the controller is still created, just without that
    // registration.
    core::ControllerRegistry::instance().registerFactory(CLASS_NAME, [] {
        if (auto* loader = core::ServiceGantrelApp::getLoader(); loader && !loader->hasView(VIEW))
            loader->registerView(VIEW, &QorConfigurationDataController::buildView);
        return std::make_shared<QorConfigurationDataController>();
    });
}

QWidget* QorConfigurationDataController::buildView()
{
    return core::ViewLoader::formView<Ui::QorConfigurationDataView>();
}

// Starts with the factory default profile, so m_powerProfile is set before anything has been read.
// onLayOut replaces it with a fresh copy of the same default.
QorConfigurationDataController::QorConfigurationDataController()
    : m_powerProfile(std::make_unique<Profile>(Profile::FACTORY_DEFAULT()))
{
}

QorConfigurationDataController::~QorConfigurationDataController()
{
    // The callbacks registered in onLoad and onLayOut hold a plain pointer to this object, so they
    // have to be removed from both modules before it goes. A module that was not set is skipped.
    for (quorra::QuorraModule* module : std::initializer_list<quorra::QuorraModule*>{m_motor.get(), m_display.get()})
        if (module)
            module->removeAllSubscribers(this);
}

void QorConfigurationDataController::bindView(QWidget* root)
{
    // The base class binds the root before the first control lookup below.
    BaseController::bindView(root);
    // Connects a button if the view has it. Passing this as the connection's context makes Qt drop
    // the connection when the controller is destroyed, so the captured pointer is not used
    // afterwards.
    auto click = [this](const char* name, auto slot) {
        if (auto* b = control<QPushButton>(name))
            connect(b, &QPushButton::clicked, this, slot);
    };
    click("btnRefresh", [this] { btnReadClick(); });
    // The refresh button shows its icon only (the view names the icon).
    if (auto* refresh = control<QPushButton>("btnRefresh"); refresh && core::helpers::IconFont::isAvailable()) {
        refresh->setText(core::helpers::IconFont::glyph(QStringLiteral("REFRESH")));
        core::helpers::IconFont::apply(refresh, 22);
    }
    click("btnWrite", [this] { btnWriteClick(); });
    click("btnSetTime", [this] { btnSetTimeClick(); });
    click("btnSave", [this] { exportConfigurationFileClick(); });
    click("btn_extra_config_input_accept", [this] { dialog_extra_config_input_accept(); });
    click("btn_extra_config_input_skip", [this] { dialog_extra_config_input_skip(); });
    // The dialogs are created later, in prepareDialogs, and stay null if their box is absent from
    // the view. The close handlers therefore test the pointer at the time of the click instead of
    // capturing a dialog here.
    click("btn_vallidationClose", [this] {
        if (m_validationDialog)
            m_validationDialog->close();
    });
    click("btn_kickOverrunPopupClose", [this] {
        if (m_dialogkickOverrunPopup)
            m_dialogkickOverrunPopup->close();
    });
    click("btn_pivraControlCheckResultClose", [this] {
        if (m_pivraControlCheckResultDialog)
            m_pivraControlCheckResultDialog->close();
    });
    click("btn_pivraControlWarningClose", [this] { btn_pivraControlCloseClick(); });
    click("btn_pivraControlWarningSetAndClose", [this] { btn_pivraControlSetAndCloseClick(); });
    click("btnPivraControlCheck", [this] { btnPivraControlCheckClick(); });
    click("btnLoad", [this] { loadConfigurationFileClick(); });
    wrapHeaderButtons();
}

void QorConfigurationDataController::wrapHeaderButtons()
{
    // The header's buttons wrap onto a second row, kept to the right, where the page is too
    // narrow for them in one (the German texts are long); they are never squeezed and cut.
    auto* bar = control<QWidget>("topBar");
    // The rearrangement needs a box layout, because it takes items out by index and adds the new
    // container with a stretch. With another kind of layout, or none, the header stays as the view
    // built it.
    auto* barLayout = bar ? qobject_cast<QBoxLayout*>(bar->layout()) : nullptr;
    if (!barLayout)
        return;
    auto* buttons = new QWidget(bar);
    buttons->setObjectName(QStringLiteral("topBarButtons"));
    // A negative spacing means that the bar has no single spacing of its own, so 6 is used
    // instead: a bar with 10 gives the flow 10, a bar with -1 gives it 6.
    auto* flow = new FlowLayout(buttons, barLayout->spacing() >= 0 ? barLayout->spacing() : 6);
    flow->setAlignment(Qt::AlignRight);
    // The list gives the order in which the widgets enter the flow, separator included. Each one
    // leaves the bar's layout first, so that two layouts do not manage the same widget.
    for (const char* name : {"btnSave", "btnLoad", "sep_topbar", "btnSetTime", "btnWrite", "btnRefresh"})
        if (auto* widget = bar->findChild<QWidget*>(QLatin1String(name))) {
            barLayout->removeWidget(widget);
            flow->addWidget(widget);
        }
    // Goes backwards because takeAt moves the later items down one place; going forwards would
    // skip the item after each removed one. takeAt also passes ownership of the spacer to the
    // caller, hence the delete.
    for (int i = barLayout->count() - 1; i >= 0; --i)
        if (barLayout->itemAt(i)->spacerItem())
            delete barLayout->takeAt(i);
    // With the spacers gone, the expanding policy and the stretch of 1 give the container the
    // bar's spare width, which is what the right-aligned flow needs to decide where to wrap.
    buttons->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    barLayout->addWidget(buttons, 1);
}

void QorConfigurationDataController::onLoad()
{
    // The heartbeat subscription is made here, apart from the connectivity subscriptions in
    // onLayOut, so the latch can be released without the view having been prepared.
    if (m_display)
        m_display->registerSubscriber<quorra::HeartBeat>(
            this, quorra::display::DisplayProperty::HEART_BEAT(),
            [this](const quorra::HeartBeat& hb) { updateDisplayHeartBeat(hb); });
}

void QorConfigurationDataController::updateDisplayHeartBeat(const quorra::HeartBeat&)
{
    // The heartbeat's content is not used. It serves as a sign of life, and the latch is released
    // only if the display also reports that it runs its application.
    if (m_display && m_display->getState() == ModuleState::APP_CONNECTED)
        DISPLAY_APP_CONNECTIVITY_LOCK().release(ModuleState::APP_CONNECTED);
}

void QorConfigurationDataController::onLayOut()
{
    // The preparation may run once per controller. A second pass would append the units to the
    // labels again, connect the toggles twice and register the subscribers twice.
    if (m_prepared)
        return;
    // The view is prepared before the subscriptions are made, because the work that the
    // subscribers queue uses the filled combos, the form and the dialogs.
    prepareView();
    m_prepared = true;
    m_powerProfile = std::make_unique<Profile>(Profile::FACTORY_DEFAULT());
    // The subscribers run on the delivering thread; they store the state and post view work.
    // They start from the modules' states now, so that the first change is seen as one.
    m_motorState = m_motor ? m_motor->getState() : ModuleState::DISCONNECTED;
    // A missing display counts as DISCONNECTED, the same default as for the motor above. When a
    // module is already connected at this point, a repeated report of that state is then ignored
    // and does not start another reset and read.
    m_displayState = displayModuleState();
    if (m_motor)
        m_motor->registerSubscriber<ModuleState>(this, quorra::motor::MotorProperty::CONNECTIVITY(),
                                                 [this](const ModuleState& s) { updateMotorState(s); });
    if (m_display)
        m_display->registerSubscriber<ModuleState>(this, quorra::display::DisplayProperty::CONNECTIVITY(),
                                                   [this](const ModuleState& s) { updateDisplayState(s); });
    // Presence means APP_CONNECTED, not merely attached: a motor in any other state is treated
    // here like no motor, with writing disabled and the factory default shown.
    const bool motorPresent = m_motor && m_motor->getState() == ModuleState::APP_CONNECTED;
    // A motor that is there is read at once: its part starts empty, export and import off until
    // the read fills it.
    if (motorPresent)
        resetMotorView();
    showMotorPresent(motorPresent);
    if (!motorPresent)
        showFactoryDefaultWithoutMotor();
    // Both reads are requested whatever the module states are. They come last, so that the resets
    // and defaults above cannot overwrite values that a read brings.
    readMotorConfiguration();
    readRemoteConfiguration();
}

// Reacts to a motor state change in one of three ways: APP_CONNECTED empties the motor part and
// reads it again, DISCONNECTED empties it and shows the factory default, and any other state keeps
// the values on screen but disables writing.
void QorConfigurationDataController::updateMotorState(ModuleState state)
{
    // exchange stores the new state and returns the old one in a single step, so two deliveries of
    // the same state lead to one reaction. For example, a second APP_CONNECTED in a row finds
    // APP_CONNECTED already stored and returns here.
    if (m_motorState.exchange(state) == state)
        return;
    // The queued work runs later on the controller's thread. The guarded pointer becomes null if
    // the controller has been destroyed by then, and each lambda tests it first.
    QPointer<QorConfigurationDataController> self(this);
    if (state == ModuleState::APP_CONNECTED) {
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self)
                    return;
                // The order matters: the reset clears the fields and turns off export and import,
                // so it has to come before the read that fills them again.
                self->resetMotorView();
                self->showMotorPresent(true);
                self->readMotorConfiguration();
            },
            Qt::QueuedConnection);
    } else {
        // Nothing is written to a motor outside its application. The values on screen of a motor
        // that is gone are cleared; they come back with its next read.
        QMetaObject::invokeMethod(
            this,
            [self, gone = state == ModuleState::DISCONNECTED] {
                // Whether the motor is gone was fixed when the state was delivered, so the lambda
                // does not consult m_motorState, which may have moved on by the time it runs.
                if (!self)
                    return;
                if (gone) {
                    // resetMotorView also disables btnLoad, which is why the button is enabled
                    // again below, after this call. btnSave stays disabled, as there are no motor
                    // values to export.
                    self->resetMotorView();
                    self->showFactoryDefaultWithoutMotor();
                    // A file can still be imported, as on a page that never saw a motor.
                    if (auto* load = self->control<QPushButton>("btnLoad"))
                        load->setEnabled(true);
                }
                self->showMotorPresent(false);
            },
            Qt::QueuedConnection);
    }
}

void QorConfigurationDataController::showMotorPresent(bool present)
{
    // Only the write button depends on this. btnSave and btnLoad are switched by resetMotorView
    // and by the disconnect handling in updateMotorState.
    if (auto* b = control<QPushButton>("btnWrite"))
        b->setEnabled(present);
}

// Works like updateMotorState, but only APP_CONNECTED and DISCONNECTED lead to view work. Other
// states are still stored, so a display that passes through one of them and returns to
// APP_CONNECTED counts as changed and is read again.
void QorConfigurationDataController::updateDisplayState(ModuleState state)
{
    if (m_displayState.exchange(state) == state)
        return;
    QPointer<QorConfigurationDataController> self(this);
    if (state == ModuleState::APP_CONNECTED) {
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self)
                    return;
                self->resetRemoteView();
                self->readRemoteConfiguration();
            },
            Qt::QueuedConnection);
    } else if (state == ModuleState::DISCONNECTED) {
        utility::OutputConsole::toStandardOutput(QStringLiteral("DISCONNECTED"));
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self)
                    return;
                // resetRemoteView looks up the display's state when it runs, so the compatibility
                // button follows the state at that moment and not the one that queued this work.
                self->resetRemoteView();
                // The display's own values go with it.
                for (const char* n : {"txtFldBleBondigKey", "txtFldANTDeviceID"})
                    if (auto* f = self->field(n))
                        f->clear();
            },
            Qt::QueuedConnection);
    }
}

ModuleState QorConfigurationDataController::displayModuleState() const
{
    // Lets callers treat a missing display and a disconnected one alike, without a null test of
    // their own.
    return m_display ? m_display->getState() : ModuleState::DISCONNECTED;
}

// ---- view preparation ----

void QorConfigurationDataController::prepareView()
{
    // The order counts here. The dialogs are taken out of the page first, and the role's
    // restrictions follow. The combos are filled before the checks and reactions are installed, so
    // m_reactions is still null while they are being filled.
    prepareDialogs();
    setLayoutBasedOnRole();

    try {
        // The unit text is built before the loop, so if its resource is missing both labels keep
        // their plain text. The error is printed and the rest of the preparation goes on.
        const QString speedUnit = QStringLiteral(" (") + getSpeedUnitsString() + QLatin1Char(')');
        for (const char* name : {"lbl_max_bike_speed", "lbl_max_bike_speed1"})
            if (auto* l = control<QLabel>(name))
                l->setText(l->text() + speedUnit);
    } catch (const core::controllers::MissingResourceError& e) {
        printError(QString::fromUtf8(e.what()));
    }
    for (const char* name : {"lbl_wheel_circumference", "lbl_wheel_circumference_oem"})
        if (auto* l = control<QLabel>(name))
            l->setText(l->text() + QStringLiteral(" (mm)"));

    // toggled also fires for changes made by code. overrunChanged tells those from a user's click
    // by the flag m_isKickOverrunChangedDynamically.
    if (auto* t = toggle("chkbxOverrunEnabled"))
        connect(t, &QCheckBox::toggled, this, [this](bool on) { overrunChanged(on); });
    if (auto* t = toggle("chkbxIoTEnabled"))
        t->setChecked(false);
    if (auto* t = toggle("chkbxGearSensorEnabled"))
        t->setChecked(false);
    fillCombos();
    QorConfigurationSupportModes::prepareRidingBehaviorView(*this);
    installChecksAndReactions();
}

void QorConfigurationDataController::prepareDialogs()
{
    auto* stack = control<QWidget>("config_advanced_stack");
    // Turns a box of the view into a dialog shown over the advanced stack. It returns null if the
    // box or the stack is missing, so each use of a dialog pointer tests it.
    auto make = [&](const char* boxName, bool overlayClose, bool keys) -> core::helpers::ui::MaterialDialog* {
        auto* box = control<QWidget>(boxName);
        if (!box || !stack)
            return nullptr;
        if (stack->layout())
            stack->layout()->removeWidget(box);
        // The box is detached from the page before the dialog takes it over. Changing a widget's
        // parent leaves it hidden, so it has to be shown again or the dialog would come up empty.
        box->setParent(nullptr);
        box->show();
        auto* dialog = core::helpers::Utilities::createDialogNoPadding(box, overlayClose);
        dialog->setDialogContainer(stack);
        if (keys) {
            // The filter holds a guarded pointer because it is stored in the dialog itself and
            // must not keep or use a dialog that is already gone.
            QPointer<core::helpers::ui::MaterialDialog> d(dialog);
            dialog->setKeyFilter([d](QKeyEvent* e) {
                // Key presses pass through untouched, so typing and focus changes inside the
                // dialog work as usual; only the release is handled.
                if (e->type() != QEvent::KeyRelease)
                    return false;
                // Every released key stays in the dialog; Enter and Escape close it.
                if (d && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape))
                    d->close();
                return true;
            });
        }
        return dialog;
    };
    // The dialog for the extra configuration input is the only one created with overlayClose off,
    // and it gets no key filter: it is meant to be left through its accept or skip button. The
    // kick overrun popup has no key filter either.
    m_validationDialog = make("validationBox", true, true);
    m_dialogExtraConfigInput = make("dialogExtraConfigInputBox", false, false);
    m_controlTypeWarningDialog = make("controlTypeWarningBox", true, true);
    m_pivraControlCheckResultDialog = make("pivraControlCheckResultBox", true, true);
    m_dialogkickOverrunPopup = make("kickOverrunPopupBox", true, false);
}

void QorConfigurationDataController::fillCombos()
{
    // Each combo item carries its enum value as data, and the rest of the class selects and reads
    // items through that data. The order and the texts of the items can therefore change without
    // affecting what is written.
    if (auto* hub = control<QComboBox>("hubGearTypeComboBox")) {
        hub->clear();
        for (quorra::motor::GearHubType type : quorra::motor::GearHubTypes::values())
            hub->addItem(quorra::motor::toString(type), static_cast<int>(type));
        // Selected by value rather than by position. If no item carries the value, findData gives
        // -1 and the combo is left without a selection.
        hub->setCurrentIndex(hub->findData(static_cast<int>(quorra::motor::GearHubType::NONE)));
    }
    if (auto* box = control<QWidget>("hubGearRatioBox"))
        box->hide();
    if (auto* ct = control<QComboBox>("remoteControlTypeComboBox")) {
        ct->clear();
        // RING_DIGITAL is not offered here; btn_pivraControlSetAndCloseClick shows it as RING for
        // that reason. A new control type has to be added to this list before findData can select
        // it.
        for (Display::ControlType type : {Display::ControlType::RING, Display::ControlType::MODE,
                                          Display::ControlType::ROAD, Display::ControlType::ROAD_NEW})
            ct->addItem(Display::ControlTypes::toString(type), static_cast<int>(type));
        // Wide enough for the longest control name.
        ct->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        // Connected after the items have been added, so filling the combo causes no reaction.
        // m_reactions is tested because it is set later, in installChecksAndReactions.
        connect(ct, &QComboBox::currentIndexChanged, this, [this](int) {
            if (m_reactions)
                m_reactions->controlTypeChanged();
        });
    }
    if (auto* cm = control<QComboBox>("remoteControlLayoutComboBox")) {
        cm->clear();
        for (Display::ControlMapping m : {Display::ControlMapping::URBAN, Display::ControlMapping::FERROW})
            cm->addItem(Display::ControlMappings::toString(m), static_cast<int>(m));
    }
}

void QorConfigurationDataController::setLayoutBasedOnRole()
{
    // Applies the restrictions of the current role: BASIC, DEALER and OEM_PRODUCTION each have
    // their own set, OEM and VELKO_SERVICE share a small one, and any other role gets none here.
    // These are settings of the view, made once during preparation.
    const AuthRoles r = role();
    const bool basic = r == AuthRoles::BASIC, dealer = r == AuthRoles::DEALER, oemProd = r == AuthRoles::OEM_PRODUCTION;

    if (auto* installed = toggle("chkbxLightInstalled")) {
        // toggled fires only on a change, so the starting state of the lights-on box has to be set
        // by hand here. Afterwards lightInstalledChanged keeps it in step, also when a read
        // changes the installed box while it is disabled for the user.
        if (auto* on = toggle("chkbxLightsOn"))
            on->setEnabled(installed->isChecked() && !oemProd);
        connect(installed, &QCheckBox::toggled, this, [this](bool on) { lightInstalledChanged(on); });
    }
    auto hide = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (auto* w = control<QWidget>(n))
                w->hide();
    };
    // Collects the fields that exist and passes them on together. With alsoDisable they are also
    // disabled, which takes away focus and selection as well as editing.
    auto readOnly = [&](std::initializer_list<const char*> names, bool alsoDisable = false) {
        QList<QLineEdit*> fields;
        for (const char* n : names)
            if (auto* f = field(n)) {
                fields.append(f);
                if (alsoDisable)
                    f->setEnabled(false);
            }
        disableTextFields(fields);
    };
    auto disable = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (auto* w = control<QWidget>(n))
                w->setEnabled(false);
    };
    auto* grid = control<QGridLayout>("configurationFieldsContainer");
    // Taking a widget out of a layout does not hide it, so the box is hidden as well; otherwise it
    // would stay painted at its last place over the remaining rows.
    auto removeRows = [&](std::initializer_list<const char*> boxes) {
        for (const char* n : boxes)
            if (auto* w = control<QWidget>(n)) {
                removeFromUniformedVerticalGrid(grid, w);
                w->hide();
            }
    };
    const auto gearFields = {"txtFldChainring1", "txtFldChainring2",    "txtFldCassette1",
                             "txtFldCassette2",  "txtFldHubGearRatio1", "txtFldHubGearRatio2"};

    if (basic) {
        hide({"btnSetTime", "btnSave", "btnLoad", "sep_topbar"});
        readOnly({"txtFldWheelCircumferenceOEM", "txtFldWheelCircumference", "txtFldWheelCircumferenceMaxAdjustment",
                  "txtFldBikeMaxSpeedOEM", "txtFldBikeMaxSpeed", "txtFldMaxMotorRPMNoSS", "txtFldBleBondigKey"});
        disable({"chkbxIoTEnabled", "chkbxGearSensorEnabled", "chkbxDigitalLockEnabled", "chkbxLightInstalled",
                 "chkbxBatteryModeEnabled", "remoteControlTypeComboBox"});
        removeRows({"gearSensorEnabledBox", "digitalLockEnabledBox", "batteryModeEnabledBox", "maxMotorRPMNoSSBox"});
    } else if (dealer) {
        // A dealer keeps btnSetTime and btnWrite, and can still edit the wheel circumference and
        // the maximum bike speed, which are missing from the lists below. The corresponding OEM
        // values are both read-only and disabled.
        hide({"btnSave", "btnLoad", "sep_topbar"});
        readOnly({"txtFldWheelCircumferenceOEM", "txtFldWheelCircumferenceMaxAdjustment", "txtFldBikeMaxSpeedOEM",
                  "txtFldMaxMotorRPMNoSS"},
                 true);
        // The bonding key is read-only but stays enabled, so unlike the fields above it can still
        // be focused and copied.
        readOnly({"txtFldBleBondigKey"});
        disable({"chkbxIoTEnabled", "chkbxGearSensorEnabled", "chkbxDigitalLockEnabled", "chkbxBatteryModeEnabled"});
        removeRows({"batteryModeEnabledBox", "maxMotorRPMNoSSBox"});
    } else if (oemProd) {
        // This role has nothing to write with: the write, time, save and load buttons are hidden,
        // and the inputs below are locked to match. lightInstalledChanged repeats the role test,
        // so that the lights-on box is not enabled again later.
        hide({"btnSetTime", "btnWrite", "btnSave", "btnLoad", "sep_topbar", "btnPivraControlCheck", "profilesBox"});
        readOnly({"txtFldWheelCircumferenceOEM", "txtFldWheelCircumference", "txtFldWheelCircumferenceMaxAdjustment",
                  "txtFldBikeMaxSpeedOEM", "txtFldBikeMaxSpeed", "txtFldMaxMotorRPMNoSS", "txtFldBleBondigKey"});
        for (const char* n : gearFields)
            readOnly({n});
        disable({"chkbxIoTEnabled", "chkbxGearSensorEnabled", "chkbxDigitalLockEnabled", "chkbxLightInstalled",
                 "chkbxBatteryModeEnabled", "chkbxLightsOn", "chkbxOverrunEnabled", "remoteControlTypeComboBox",
                 "remoteControlLayoutBox", "hubGearTypeComboBox"});
        for (const char* n : kSliderBoxes)
            disable({n});
    } else if (r == AuthRoles::OEM || r == AuthRoles::VELKO_SERVICE) {
        readOnly({"txtFldWheelCircumference", "txtFldBleBondigKey"});
    }
    // The gear-ratio rows' information tooltips, for every role that sees the rows.
    struct Tip
    {
        const char* label;
        const char* key;
        const char* fallback;
    };
    // The texts come from the resource bundle under the given key, with the English text here
    // passed along as the fallback.
    for (const Tip& tip :
         {Tip{"chainringsTooltip", "qor_config.chainrings.tooltip",
              "Enter the size of all chainrings of the bike. If only one chainring is mounted, enter the number of "
              "teeth of this chainring. If a 2-speed crank is mounted enter the number of teeth of the large as "
              "well as the small chainring in the two input fields. The order of the input is not relevant."},
          Tip{"cassetteTooltip", "qor_config.cassettes.tooltip",
              "Enter the number of teeth of the largest rear cog of the cassette in one field. Enter the number of "
              "teeth of the smallest rear cog in the other field. The order of the input is not relevant. If only "
              "one cog is mounted (single speed or hub gear), enter its number of teeth only."},
          Tip{"hubGearTypeTooltip", "qor_config.hub_gear.tooltip",
              "Select the exact hub model from the list. The internal gear ratio of the hub is then shown. If your "
              "hub is not in the list, choose 'Other' and enter its gear ratio by hand."},
          Tip{"hubGearRatioTooltip", "qor_config.hub_gear_ratio.tooltip",
              "If a hub gear is selected from the list, the minimum and maximum gear ratio of this selection is "
              "shown here. To manually enter a different minimum and/or maximum gear ratio, select 'Other' from "
              "the list of hub gears."}})
        if (auto* l = control<QLabel>(tip.label)) {
            l->setToolTip(core::helpers::Utilities::getLocalizedString(m_bundle, QLatin1String(tip.key),
                                                                       QLatin1String(tip.fallback)));
            // An information icon, as beside the riding-behaviour rows, not a bare question mark.
            if (core::helpers::IconFont::isAvailable()) {
                l->setText(core::helpers::IconFont::glyph(QStringLiteral("INFO_OUTLINE")));
                core::helpers::IconFont::apply(l, 16, QStringLiteral("color: #5F6B75;"));
            }
        }
}

void QorConfigurationDataController::lightInstalledChanged(bool on)
{
    // Keeps the rule that lights can't be on when no light is installed. configurationInputs reads
    // the tick regardless of whether the box is enabled, so disabling it alone would still pass on
    // "lights on"; the tick has to be removed too.
    auto* lightsOn = toggle("chkbxLightsOn");
    if (!lightsOn)
        return;
    if (on) {
        lightsOn->setEnabled(role() != AuthRoles::OEM_PRODUCTION);
    } else {
        lightsOn->setEnabled(false);
        lightsOn->setChecked(false);
    }
}

void QorConfigurationDataController::overrunChanged(bool on)
{
    // Shows the popup when a user switches overrun on. Code that sets the box raises the flag
    // around setChecked, and because toggled is delivered within that call, the flag is still up
    // when this test runs.
    if (on && !m_isKickOverrunChangedDynamically && m_dialogkickOverrunPopup)
        m_dialogkickOverrunPopup->showDialog();
}

void QorConfigurationDataController::setSupportValuesUnknown(bool unknown, bool noMotor)
{
    // The support-mode part of the page lives in a helper that works on this controller. These
    // thin methods give the other code of the page one place to call it.
    QorConfigurationSupportModes::setSupportValuesUnknown(*this, unknown, noMotor);
}

void QorConfigurationDataController::showFactoryDefaultWithoutMotor()
{
    QorConfigurationSupportModes::showFactoryDefaultWithoutMotor(*this);
}

void QorConfigurationDataController::setMotorPowerSliders()
{
    QorConfigurationSupportModes::setMotorPowerSliders(*this);
}

// ---- resets ----

void QorConfigurationDataController::resetMotorView()
{
    for (const char* n : {"txtFldWheelCircumferenceOEM", "txtFldWheelCircumference", "txtFldBikeMaxSpeedOEM",
                          "txtFldBikeMaxSpeed", "txtFldWheelCircumferenceMaxAdjustment", "txtFldMaxMotorRPMNoSS"})
        if (auto* f = field(n))
            f->clear();
    struct T
    {
        const char* name;
        bool on;
    };
    // The flag covers the whole loop, so changes to the overrun box made by the reset are not
    // taken for a user's choice. It must be lowered again afterwards, or later clicks by the user
    // would bring no popup.
    m_isKickOverrunChangedDynamically = true;
    // Battery mode is the one toggle that is reset to on; the others go off.
    for (const T& t :
         {T{"chkbxIoTEnabled", false}, T{"chkbxGearSensorEnabled", false}, T{"chkbxLightInstalled", false},
          T{"chkbxBatteryModeEnabled", true}, T{"chkbxDigitalLockEnabled", false}, T{"chkbxOverrunEnabled", false}})
        if (auto* c = toggle(t.name))
            c->setChecked(t.on);
    m_isKickOverrunChangedDynamically = false;
    for (const char* n : {"txtFldChainring1", "txtFldChainring2", "txtFldCassette1", "txtFldCassette2"})
        if (auto* f = field(n))
            f->clear();
    if (auto* hub = control<QComboBox>("hubGearTypeComboBox"))
        hub->setCurrentIndex(0);
    for (const char* n : {"txtFldHubGearRatio1", "txtFldHubGearRatio2"})
        if (auto* f = field(n))
            f->clear();
    // Clearing the light-installed box above also clears this one through its signal, but only if
    // that box was ticked before. This line covers the case where it was already off and no signal
    // was sent.
    if (auto* c = toggle("chkbxLightsOn"))
        c->setChecked(false);
    // There is nothing valid to export, and nothing for an import to be laid over, until the next
    // read. On a disconnect updateMotorState enables btnLoad again.
    for (const char* n : {"btnSave", "btnLoad"})
        if (auto* b = control<QPushButton>(n))
            b->setEnabled(false);
}

void QorConfigurationDataController::resetRemoteView()
{
    if (auto* b = control<QPushButton>("btnPivraControlCheck")) {
        // An unknown type differs from HARTH_HUB in this comparison, so a connected display that
        // has not reported its type keeps the button enabled. Without a display the state is
        // DISCONNECTED and the button is disabled.
        const auto type = m_display ? m_display->getType() : std::nullopt;
        const ModuleState state = displayModuleState();
        b->setEnabled(type != quorra::ModuleType::HARTH_HUB && state != ModuleState::DISCONNECTED);
    }
    if (auto* cm = control<QComboBox>("remoteControlLayoutComboBox"))
        cm->setCurrentIndex(cm->findData(static_cast<int>(Display::ControlMapping::URBAN)));
}

// ---- reading ----

void QorConfigurationDataController::btnReadClick()
{
    readMotorConfiguration();
    readRemoteConfiguration();
}

// Builds the list of motor parameters to read. The first 19 are asked for in every case, and four
// firmware thresholds, each tested on its own, add further ones.
QorConfigurationDataController::Reader QorConfigurationDataController::generateMotorParametersToRead() const
{
    Reader reader;
    reader.add({&MP::WHEEL_CIRCUMFERENCE, &MP::WHEEL_CIRCUMFERENCE_OEM, &MP::WHEEL_CIRCUMFERENCE_MAX_ADJUSTMENT,
                &MP::BIKE_MAX_SPEED_OEM, &MP::BIKE_MAX_SPEED, &MP::ENABLE_DIGITAL_LOCK, &MP::ENABLE_IOT,
                &MP::BATTERY_INSTALLED, &MP::LIGHT_INSTALLED, &MP::MAX_MOTOR_RPM_NO_SPEED_SENSOR, &MP::MAX_POWER_AUVEL,
                &MP::MAX_POWER_MERREN, &MP::MAX_POWER_BRAXO, &MP::RAMP_UP_AUVEL, &MP::RAMP_UP_MERREN, &MP::RAMP_UP_BRAXO,
                &MP::SUPPORT_RELATION_WATT_AUVEL, &MP::SUPPORT_RELATION_WATT_MERREN, &MP::SUPPORT_RELATION_WATT_BRAXO});
    // Without a motor in its application there is no version to rely on, so the basic list is
    // returned as it is.
    if (!m_motor || m_motor->getState() != ModuleState::APP_CONNECTED)
        return reader;
    // The raw version is compared as one number, and each threshold is included: a version equal
    // to GEAR_SET_VERSION adds the nine gear parameters, one below it adds none of them. The
    // thresholds are tested independently, so their order among each other does not matter.
    const std::uint64_t version = m_motor->getRawFWVersion();
    if (version >= GEAR_SET_VERSION)
        reader.add({&MP::CHAIN_RING_MIN_GEAR, &MP::CHAIN_RING_MAX_GEAR, &MP::CASSETTE_MIN_GEAR, &MP::CASSETTE_MAX_GEAR,
                    &MP::HUB_TYPE, &MP::HUB_MIN_GEAR_RATIO, &MP::HUB_MAX_GEAR_RATIO, &MP::BIKE_MIN_GEAR_RATIO,
                    &MP::BIKE_MAX_GEAR_RATIO});
    if (version >= LIGHT_DEFAULT_VERSION)
        reader.add(MP::LIGHT_DEFAULT_ON);
    if (version >= GEAR_SENSOR_VERSION)
        reader.add(MP::ENABLE_GEAR_SENSOR);
    if (version >= KICK_OVERRUN_VERSION)
        reader.add(MP::ENABLE_OVERRUN);
    return reader;
}

// The control type and the pass key are part of the list in every case. The control mapping and
// the ANT device ID are added only for a connected display whose firmware has reached
// DISPLAY_MAPPING_VERSION.
QorConfigurationDataController::Reader QorConfigurationDataController::generateDisplayParametersToRead() const
{
    Reader reader;
    reader.add({&DP::CONTROL_TYPE, &DP::BLE_PASS_KEY});
    if (m_display && m_display->getState() == ModuleState::APP_CONNECTED
        && m_display->getRawFWVersion() >= DISPLAY_MAPPING_VERSION)
        reader.add({&DP::CONTROL_MAPPING, &DP::ANT_DEVICE_ID});
    return reader;
}

void QorConfigurationDataController::readMotorConfiguration()
{
    QorConfigurationReading::readMotorConfiguration(*this);
}

void QorConfigurationDataController::readRemoteConfiguration()
{
    QorConfigurationReading::readRemoteConfiguration(*this);
}

// Turns a speed in km/h into the text shown to the user, in the unit chosen in the settings.
// Without settings the number is shown unconverted, that is, in km/h.
QString QorConfigurationDataController::speedText(double kmh) const
{
    const auto settings = getSettings();
    if (!settings)
        return utility::TextForms::doubleText(kmh);
    return core::settings::Settings::numberText(
        settings->convertToUser(QVariant(kmh), core::settings::Settings::UNIT::KM_H));
}

void QorConfigurationDataController::updateMotorParameters(const Reader& reader)
{
    QorConfigurationReading::updateMotorParameters(*this, reader);
}

void QorConfigurationDataController::updateRemoteParameters(const Reader& reader)
{
    QorConfigurationReading::updateRemoteParameters(*this, reader);
}

// ---- checks, import and tools ----

void QorConfigurationDataController::installChecksAndReactions()
{
    // The form has to exist before the reactions, which are given a reference to it. Until this
    // point validate and calculateGearRatios take their path for a missing form.
    m_form = std::make_unique<QorConfigurationForm>(*this);
    m_form->initValidators();
    // The reactions open the control type warning through a callback, and the dialog pointer is
    // tested when the warning comes up, since the box may be absent from the view.
    auto* reactions = new QorConfigurationFieldReactions(
        m_viewRoot, *m_form, m_bundle, m_isControlTypeChangedDynamically,
        [this] {
            if (m_controlTypeWarningDialog)
                m_controlTypeWarningDialog->showDialog();
        },
        this);
    m_reactions = reactions;
    reactions->install();
    // The stored profiles are loaded again when their combo is shown, so a profile saved elsewhere
    // in the meantime appears without this page being rebuilt.
    reactions->onShown(control<QWidget>("velkoProfilesComboBox"), [this] { reloadStoredProfiles(); });
    struct Tip
    {
        const char* label;
        const char* key;
        const char* fallback;
    };
    for (const Tip& tip :
         {Tip{"yesResultLabel", "qor_config.check_pivra_control_dialog.compatible_body",
              "The Glimra Hub is compatible with the Pivra Control."},
          Tip{"noOldHWResultLabel", "qor_config.check_pivra_control_dialog.not_compatible_body",
              "The Glimra Hub is not compatible with the Pivra Control. Please change the Glimra Hub to a newer "
              "model to use the Pivra Control."},
          Tip{"noOldFWResultLabel", "qor_config.check_pivra_control_dialog.old_fw_body",
              "The Glimra Hub is compatible with the Pivra Control. But you need to update the firmware of the "
              "system for the Pivra Control to work."}})
        if (auto* l = control<QLabel>(tip.label))
            l->setText(core::helpers::Utilities::getLocalizedString(m_bundle, QLatin1String(tip.key),
                                                                    QLatin1String(tip.fallback)));
    if (auto* b = control<QPushButton>("btnPivraControlCheck"))
        b->setToolTip(core::helpers::Utilities::getLocalizedString(
            m_bundle, QStringLiteral("qor_config.pivra_control_compatibility_check.tooltip"),
            QStringLiteral("Here you can check, if your system is compatible with the Velko Quorra Pivra Control. For "
                           "more information about the Pivra Control, visit our website.")));
}

bool QorConfigurationDataController::validate(bool forExport)
{
    // The fields belong to the UI thread: a caller on another thread waits for the check there.
    if (QThread::currentThread() != thread()) {
        bool valid = false;
        // valid can be captured by reference because this call does not return before the lambda
        // has run. It starts as false, so a call that could not be made counts as not valid.
        QMetaObject::invokeMethod(
            this, [this, forExport, &valid] { valid = validate(forExport); }, Qt::BlockingQueuedConnection);
        return valid;
    }
    // Each run starts with an empty message. validateControlConfig does not clear it, so when both
    // checks are wanted this one has to go first, or it wipes the other's text.
    m_validationString.clear();
    // No form means that the view has not been prepared, so there are no fields to reject and the
    // check passes.
    if (!m_form)
        return true;
    // Without a motor the version is 0, the lowest possible, and the form then checks as for a
    // motor older than any firmware threshold above zero.
    const std::uint64_t version = m_motor ? m_motor->getRawFWVersion() : 0;
    return m_form->validate(forExport, version, m_validationString);
}

// Checks whether the chosen control type fits the connected display. It changes to the UI thread
// in the same way as validate, because it reads the combo.
bool QorConfigurationDataController::validateControlConfig()
{
    if (QThread::currentThread() != thread()) {
        bool valid = false;
        QMetaObject::invokeMethod(
            this, [this, &valid] { valid = validateControlConfig(); }, Qt::BlockingQueuedConnection);
        return valid;
    }
    auto* combo = control<QComboBox>("remoteControlTypeComboBox");
    // An empty combo or one without a selection gives NA. The index is tested first because the
    // data of a missing item would convert to 0, which would be taken for a real enum value.
    const auto chosen = combo && combo->currentIndex() >= 0
                            ? static_cast<Display::ControlType>(combo->currentData().toInt())
                            : Display::ControlType::NA;
    // A missing display is passed on as no type and as version 0 for hardware and firmware; the
    // decision what that means is left to controlCheck.
    return QorConfigurationForm::controlCheck(chosen, m_display ? m_display->getType() : std::nullopt,
                                              m_display ? m_display->getHWVersion() : 0,
                                              m_display ? m_display->getRawFWVersion() : 0, m_validationString);
}

std::optional<core::helpers::QorGearRatio> QorConfigurationDataController::calculateGearRatios() const
{
    // Empty either because the view has no form yet or because the form itself gives no ratios;
    // callers can't tell the two apart.
    return m_form ? m_form->gearRatios() : std::nullopt;
}

void QorConfigurationDataController::loadConfigurationFileClick()
{
    // A cancelled chooser ends the import silently.
    if (const auto chosen = chooseImportFile())
        loadConfigurationFile(*chosen);
}

std::optional<QString> QorConfigurationDataController::chooseImportFile()
{
    core::helpers::CustomFileChooser chooser;
    chooser.setTitle(core::helpers::Utilities::getLocalizedString(
        m_bundle, QStringLiteral("qor_config.conf_file_chooser_title"), QStringLiteral("Load Config File")));
    chooser.getExtensionFilters().append({QStringLiteral("XML"), {QStringLiteral("*.xml")}});
    chooser.setInitialDirectory();
    // The chooser opens over the main window, or over the page itself if no main window is set.
    // The cast gives both branches of the condition the same type.
    return chooser.showOpenDialog(m_primaryStage ? static_cast<QWidget*>(m_primaryStage) : m_viewRoot.data());
}

// Imports a configuration file through callbacks, so the importer can change the page without
// knowing this class. The callbacks use this object, which is fine because the importer is a
// temporary that ends with this statement.
bool QorConfigurationDataController::loadConfigurationFile(const QString& path)
{
    QorConfigurationImport::Hooks hooks;
    // Keeps a copy of the profile, so the page does not depend on how long the importer's own one
    // lives.
    hooks.adoptProfile = [this](const Profile& profile) { m_powerProfile = std::make_unique<Profile>(profile); };
    // Works on m_powerProfile, so the importer has to call adoptProfile first for the imported
    // values to be the ones shown. The last call takes back the "unknown" display of the support
    // values.
    hooks.showProfile = [this] {
        manipulationConsequences();
        setMotorPowerSliders();
        setSupportValuesUnknown(false);
    };
    // Sets the box with the flag raised, so a file that switches overrun on does not open the
    // popup meant for a user's click.
    hooks.setOverrun = [this](bool on) {
        m_isKickOverrunChangedDynamically = true;
        if (auto* c = toggle("chkbxOverrunEnabled"))
            c->setChecked(on);
        m_isKickOverrunChangedDynamically = false;
    };
    return QorConfigurationImport(m_viewRoot, getSettings(), std::move(hooks)).importFile(path);
}

void QorConfigurationDataController::manipulationConsequences()
{
    QorConfigurationSupportModes::manipulationConsequences(*this);
}

void QorConfigurationDataController::sliderMoved(int index, double value)
{
    QorConfigurationSupportModes::sliderMoved(*this, index, value);
}

void QorConfigurationDataController::reloadStoredProfiles()
{
    QorConfigurationSupportModes::reloadStoredProfiles(*this);
}

quorra::display::Display::ControlType QorConfigurationDataController::detectedControlType() const
{
    // NA stands for "nothing detected", and also covers the time before the reactions are
    // installed.
    return m_reactions ? m_reactions->detectedControlType() : Display::ControlType::NA;
}

void QorConfigurationDataController::btnPivraControlCheckClick()
{
    // Hardware is judged before firmware, because new firmware can't help hardware that is too
    // old. A display that fails both tests therefore gets the hardware message, and the firmware
    // message implies that the hardware is sufficient.
    const int hardware = m_display ? m_display->getHWVersion() : 0;
    const auto firmware = static_cast<std::int64_t>(m_display ? m_display->getRawFWVersion() : 0);
    const char* shown = hardware < QorConfigurationForm::PIVRA_MIN_HARDWARE_VERSION ? "noOldHWResultLabel"
                        : !quorra::display::parameters::DisplayParameters::supportsPivraControlAndLayout(firmware)
                            ? "noOldFWResultLabel"
                            : "yesResultLabel";
    for (const char* name : {"yesResultLabel", "noOldHWResultLabel", "noOldFWResultLabel"})
        if (auto* l = control<QLabel>(name)) {
            // The loop shows the one chosen label and hides the other two, so a result from an
            // earlier check does not remain visible. raise brings the chosen one in front of its
            // siblings.
            l->setVisible(qstrcmp(name, shown) == 0);
            if (qstrcmp(name, shown) == 0)
                l->raise();
        }
    if (m_pivraControlCheckResultDialog)
        m_pivraControlCheckResultDialog->showDialog();
}

void QorConfigurationDataController::btn_pivraControlSetAndCloseClick()
{
    if (m_controlTypeWarningDialog)
        m_controlTypeWarningDialog->close();
    // Has to be read before btn_pivraControlCloseClick at the end, which sets the detected type
    // back to NA.
    const Display::ControlType detected = detectedControlType();
    if (detected != Display::ControlType::NA)
        if (auto* combo = control<QComboBox>("remoteControlTypeComboBox")) {
            // Selecting the item fires currentIndexChanged within the call, so the flag is raised
            // around it to mark the change as made by code.
            m_isControlTypeChangedDynamically = true;
            // A detected RING_DIGITAL selects RING, since the combo has no item of its own for it;
            // any other type, such as MODE, is looked up as it is.
            const Display::ControlType shown = detected == Display::ControlType::RING_DIGITAL ? Display::ControlType::RING
                                                                                              : detected;
            combo->setCurrentIndex(combo->findData(static_cast<int>(shown)));
            m_isControlTypeChangedDynamically = false;
        }
    btn_pivraControlCloseClick();
}

void QorConfigurationDataController::btn_pivraControlCloseClick()
{
    if (m_controlTypeWarningDialog)
        m_controlTypeWarningDialog->close();
    // Forgets the detection and empties the serial number field, so that the next detection starts
    // afresh and an old result can't be applied by a later click.
    if (m_reactions)
        m_reactions->setDetectedControlType(Display::ControlType::NA);
    if (auto* f = field("txtFldControlTypeSN"))
        f->clear();
}

// ---- writing, clock and export ----

QorConfigurationParameterSets::Inputs QorConfigurationDataController::configurationInputs() const
{
    // Takes a snapshot of the page's fields, which the write sets for motor and display are both
    // built from. It reads the widgets at the time of the call, so it reflects unsaved edits and
    // not what the modules last reported.
    QorConfigurationParameterSets::Inputs in;
    in.role = role();
    in.settings = getSettings();
    // A missing field reads as empty text and a missing box, below, as not ticked, so the snapshot
    // is complete whatever the view contains.
    auto text = [this](const char* n) {
        auto* f = field(n);
        return f ? f->text() : QString();
    };
    auto on = [this](const char* n) {
        auto* c = toggle(n);
        return c && c->isChecked();
    };
    in.wheelCircumference = text("txtFldWheelCircumference");
    in.wheelCircumferenceOEM = text("txtFldWheelCircumferenceOEM");
    in.wheelCircumferenceMaxAdjustment = text("txtFldWheelCircumferenceMaxAdjustment");
    in.maxMotorRPMNoSS = text("txtFldMaxMotorRPMNoSS");
    // The speeds are passed on as the text on screen, without conversion here. The settings travel
    // in the same snapshot for whoever has to interpret that text.
    in.bikeMaxSpeed = text("txtFldBikeMaxSpeed");
    in.bikeMaxSpeedOEM = text("txtFldBikeMaxSpeedOEM");
    in.bleBondingKey = text("txtFldBleBondigKey");
    // Allows 1 to 18 digits and nothing else: "000123" passes, while an empty key or "12 34" does
    // not. The largest 18-digit number, 999999999999999999, still fits in a signed 64-bit integer,
    // whereas some 19-digit numbers do not.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,18}$"));
    // The field is tested for existence first, because the next condition puts its pointer into
    // the list to be checked.
    in.bleBondingKeyValid = field("txtFldBleBondigKey") && validateTextFields({field("txtFldBleBondigKey")})
                            && digits.match(in.bleBondingKey).hasMatch();
    in.digitalLock = on("chkbxDigitalLockEnabled");
    in.iot = on("chkbxIoTEnabled");
    in.lightInstalled = on("chkbxLightInstalled");
    in.batteryInstalled = on("chkbxBatteryModeEnabled");
    in.gearSensor = on("chkbxGearSensorEnabled");
    in.lightsOn = on("chkbxLightsOn");
    in.overrun = on("chkbxOverrunEnabled");
    if (m_powerProfile)
        in.support = m_powerProfile->getSettings();
    in.gearRatio = calculateGearRatios();
    // Without a selection the control type, like the mapping below, keeps the default value of the
    // Inputs structure and is not built from an item that does not exist.
    if (auto* c = control<QComboBox>("remoteControlTypeComboBox"); c && c->currentIndex() >= 0)
        in.controlType = static_cast<Display::ControlType>(c->currentData().toInt());
    if (auto* c = control<QComboBox>("remoteControlLayoutComboBox"); c && c->currentIndex() >= 0)
        in.controlMapping = static_cast<Display::ControlMapping>(c->currentData().toInt());
    return in;
}

Parameters QorConfigurationDataController::generateMotorParametersToWrite(bool allParameters) const
{
    // The version decides with the snapshot what goes into the set; without a motor it is 0.
    // allParameters is handed on unchanged.
    return QorConfigurationParameterSets::motorWriteSet(configurationInputs(), m_motor ? m_motor->getRawFWVersion() : 0,
                                                        allParameters);
}

Parameters QorConfigurationDataController::generateDisplayParametersToWrite(bool allParameters) const
{
    return QorConfigurationParameterSets::displayWriteSet(configurationInputs(),
                                                          m_display ? m_display->getRawFWVersion() : 0, allParameters);
}

std::optional<QString> QorConfigurationDataController::chooseExportFile(const QString& defaultName)
{
    core::helpers::CustomFileChooser chooser;
    chooser.setInitialDirectory();
    chooser.setTitle(core::helpers::Utilities::getLocalizedString(
        m_bundle, QStringLiteral("qor_config.conf_file_export_title"), QStringLiteral("Export Config File")));
    chooser.getExtensionFilters().append(
        core::helpers::CustomFileChooser::ExtensionFilter(QStringLiteral("XML"), {QStringLiteral("*.xml")}));
    // Proposes defaultName in the save dialog; the result is empty if no file was chosen.
    return chooser.showSaveDialog(getPrimaryStage(), defaultName);
}

QorConfigurationWriteSequence& QorConfigurationDataController::writeSequence()
{
    // Writing, setting the clock and exporting are handled by one helper that works on this
    // controller, so these methods hold no state or checks of their own.
    return QorConfigurationWriting::writeSequence(*this);
}

void QorConfigurationDataController::showWriteOutcome(const QStringList& errors, bool written)
{
    QorConfigurationWriting::showWriteOutcome(*this, errors, written);
}

void QorConfigurationDataController::btnWriteClick()
{
    QorConfigurationWriting::btnWriteClick(*this);
}

void QorConfigurationDataController::btnSetTimeClick()
{
    QorConfigurationWriting::btnSetTimeClick(*this);
}

void QorConfigurationDataController::exportConfigurationFileClick()
{
    QorConfigurationWriting::exportConfigurationFileClick(*this);
}

void QorConfigurationDataController::dialog_extra_config_input_accept()
{
    QorConfigurationWriting::dialog_extra_config_input_accept(*this);
}

void QorConfigurationDataController::dialog_extra_config_input_skip()
{
    QorConfigurationWriting::dialog_extra_config_input_skip(*this);
}

void QorConfigurationDataController::saveConfigFile(int updateSource, const std::optional<QString>& bikeName,
                                                    const std::optional<QString>& oemFieldName1,
                                                    const std::optional<QString>& oemFieldValue1,
                                                    const std::optional<QString>& oemFieldName2,
                                                    const std::optional<QString>& oemFieldValue2, bool keySerialNumber,
                                                    std::optional<int> productionFacility,
                                                    const std::optional<QString>& iotMinVersion)
{
    // The arguments are passed on in the same order. Five of them are optional texts of the same
    // type, so the compiler would not notice two of them being swapped.
    QorConfigurationWriting::saveConfigFile(*this, updateSource, bikeName, oemFieldName1, oemFieldValue1, oemFieldName2,
                                            oemFieldValue2, keySerialNumber, productionFacility, iotMinVersion);
}

} // namespace gantrel::basic::controllers
