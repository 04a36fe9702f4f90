/*
 * Drives the bundle update window from the choice of an online or local bundle, through the module
 * selection and the run, to the result overview. The panels lie in one stack, and
 * selectProminentContainer decides which is in front, giving way to the busy notice while another
 * caller's run is active. Slow work, the online check and the reading of a local file, runs on
 * threads that post their outcome back to the window. Updater reports come back the same way
 * through the caller object and end in handleUpdateState. What rows, cards and states look like is
 * decided by the rules classes; the code here gathers their inputs and applies their answers to
 * the widgets.
 */
#include "core/controllers/quorra/QorFirmwareBundleUpdateController.h"

#include "connectivity/uart2can/UART2CAN.h"
#include "core/ServiceGantrelApp.h"
#include "core/controllers/ChosenFileRead.h"
#include "core/controllers/quorra/QorBundleCardRules.h"
#include "core/controllers/quorra/QorBundleProgressListener.h"
#include "core/controllers/quorra/QorBundleRunRules.h"
#include "core/controllers/quorra/QorBundleUpdateCaller.h"
#include "core/helpers/IconFont.h"
#include "core/helpers/Utilities.h"
#include "core/process/quorra/FWUpdate/QorFirmwareUpdateCaller.h"
#include "quorra/FirmwareBundle.h"
#include "quorra/QorSystem.h"
#include "quorra/battery/Battery.h"
#include "quorra/display/Display.h"
#include "quorra/motor/Motor.h"
#include "quorra/rangeextender/RangeExtender.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "utility/InterruptedError.h"
#include "utility/OutputConsole.h"

#include "assets/views/ui_QorFirmwareBundleUpdateView.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace gantrel::core::controllers {

using process::FWUpdate::QorFWUpdater;
using quorra::DeviceRole;
using quorra::FirmwareType;
using quorra::ModuleState;
using quorra::ModuleType;
using Rules = QorBundleSelectionRules;

namespace {

// The constructor makes one progress listener for each of these roles. A role absent here would
// have its progress and result reports dropped by the caller, which looks listeners up by role.
constexpr DeviceRole kRowRoles[] = {DeviceRole::MOTOR, DeviceRole::TS, DeviceRole::BATTERY, DeviceRole::RANGE_EXTENDER,
                                    DeviceRole::DISPLAY};

// Glyphs of the icon font the window uses beyond the kit's table (Material Icons code points).
QString glyphText(const QString& name)
{
    static const QHash<QString, char16_t> extra{
        {QStringLiteral("REPORT_PROBLEM"), 0xe8b2},
        {QStringLiteral("CLOUD_DOWNLOAD"), 0xe2c0},
        {QStringLiteral("HOURGLASS_EMPTY"), 0xe88b},
        {QStringLiteral("DONE"), 0xe876},
        {QStringLiteral("CLOSE"), 0xe5cd},
        {QStringLiteral("EAST"), 0xf1df},
        {QStringLiteral("CACHED"), 0xe86a},
        {QStringLiteral("COMPUTER"), 0xe30a},
        {QStringLiteral("FILE_UPLOAD"), 0xe2c6},
        {QStringLiteral("ERROR"), 0xe000},
        {QStringLiteral("RADIO_BUTTON_CHECKED"), 0xe837},
        {QStringLiteral("RADIO_BUTTON_UNCHECKED"), 0xe836},
    };
    // The kit's table is asked first, so a name known to both takes the kit's glyph.
    const QString known = helpers::IconFont::glyph(name);
    if (!known.isEmpty())
        return known;
    // A trailing "_O" is dropped for the lookup: "CLOUD_DOWNLOAD_O" finds the entry
    // "CLOUD_DOWNLOAD" and gives the character 0xe2c0. A name found in neither table gives an
    // empty string, which leaves the label blank.
    QString key = name.toUpper();
    if (key.endsWith(QLatin1String("_O")))
        key.chop(2);
    const auto it = extra.constFind(key);
    return it == extra.constEnd() ? QString() : QString(QChar(*it));
}

// The icon font in a control's own style sheet, which wins over the program's text font.
QString iconStyle(int size)
{
    return helpers::IconFont::styleSheet(size);
}

// Style classes are kept as a space-separated list in the "styleClass" property.
void setStyleClass(QWidget* widget, const QString& name, bool on)
{
    if (widget == nullptr)
        return;
    QStringList classes = widget->property("styleClass").toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Removed before it is added, so switching the same class on twice leaves a single entry in
    // the list.
    classes.removeAll(name);
    if (on)
        classes.append(name);
    widget->setProperty("styleClass", classes.join(QLatin1Char(' ')));
    // Qt does not evaluate style sheet selectors again when a dynamic property changes. Without
    // unpolish and polish the widget would keep its old look.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

// Hover and click of a source card.
class CardFilter : public QObject
{
public:
    CardFilter(QObject* parent, std::function<void(QEvent::Type)> action) : QObject(parent), m_action(std::move(action))
    {
    }
    // The event is only observed: the base class returns false, so the card still receives it
    // after the action has run.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        if (t == QEvent::Enter || t == QEvent::Leave || t == QEvent::MouseButtonRelease)
            m_action(t);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QEvent::Type)> m_action;
};

// Stands for a fetch or read that brought nothing. The card rules and refreshLocalCard then have
// an object to judge, while a null slot keeps the meaning that no bundle is there yet.
std::shared_ptr<const quorra::FirmwareBundle> emptyBundle()
{
    return std::make_shared<const quorra::FirmwareBundle>(std::nullopt, QDateTime::currentDateTime(), false,
                                                          quorra::FirmwareBundle::ModuleFirmwareMap{});
}

QString versionText(const quorra::FirmwareBundle& bundle)
{
    // A bundle without a name is shown as the word "null" on the cards and labels, and is named so
    // in the run's closing line too.
    return bundle.getName().value_or(QStringLiteral("null"));
}

} // namespace

// ---- construction ---------------------------------------------------------------------------------

std::int64_t QorFirmwareBundleUpdateController::batterySOCCalibrationVersion()
{
    return QorBundleRunRules::batterySOCCalibrationVersion();
}

// Without an injected updater the shared instance is used, so several windows can meet on one
// updater. The caller is built from m_updater, and members are initialised in their declaration
// order, so m_updater has to stay declared ahead of m_caller.
QorFirmwareBundleUpdateController::QorFirmwareBundleUpdateController(std::shared_ptr<QorFWUpdater> updater,
                                                                     std::shared_ptr<quorra::QorSystem> system)
    : m_updater(updater ? std::move(updater) : QorFWUpdater::getInstance())
    , m_injectedSystem(std::move(system))
    , m_caller(std::make_shared<Caller>(this, m_updater))
    , m_locale(ServiceGantrelApp::getLocale())
{
    m_fileDialog = [](helpers::CustomFileChooser& chooser, QWidget* owner) { return chooser.showOpenDialog(owner); };
    for (DeviceRole role : kRowRoles)
        m_notifiers.emplace(role, std::make_shared<Listener>(*m_caller, role));
    m_downloadNotifier = std::make_shared<Listener>(*m_caller, std::nullopt);
    // Done here, before a run can be started, because the caller reads its listeners without a
    // lock.
    m_caller->setListeners(m_notifiers, m_downloadNotifier);
}

// The order matters. Detaching comes first, so that reports still arriving are dropped instead of
// queued to a window being torn down. The updater and the modules then let go of this object, and
// the worker threads, which hold this pointer, are joined last but before the members go. A run in
// progress is not stopped here; the updater carries it on.
QorFirmwareBundleUpdateController::~QorFirmwareBundleUpdateController()
{
    m_caller->detach();
    m_updater->removePropertyChangeListener(m_caller.get());
    for (quorra::QuorraModule* module : {moduleOf(Row::MOTOR), moduleOf(Row::TS), moduleOf(Row::DISPLAY),
                                         moduleOf(Row::BATTERY), moduleOf(Row::RANGE_EXTENDER)})
        if (module)
            module->removeAllSubscribers(this);
    // All threads are asked to stop before the first join, so they wind down side by side and the
    // wait is not the sum of their times.
    for (auto& check : m_checks)
        check.requestStop();
    m_checks.clear(); // joins
}

QWidget* QorFirmwareBundleUpdateController::buildView()
{
    return ViewLoader::formView<Ui::QorFirmwareBundleUpdateView>();
}

void QorFirmwareBundleUpdateController::bindView(QWidget* root)
{
    BaseController::bindView(root);
    // The widget type is taken from the member pointer, so a child of the right name but another
    // class counts as missing too. Throwing here makes a mismatch with the form show at binding
    // time and not as a null pointer in the middle of a run.
    const auto find = [root](auto& pointer, const char* name) {
        using T = std::remove_pointer_t<decltype(pointer.data())>;
        pointer = root->findChild<T*>(QString::fromLatin1(name));
        if (!pointer)
            throw std::runtime_error(std::string("QorFirmwareBundleUpdateView lacks ") + name);
    };
    find(m_parentPane, "parentPane");
    find(m_updaterBusyBox, "updaterBusyBox");
    find(m_blConfirmBox, "blConfirmBox");
    find(m_batteryNeededDialogBox, "batteryNeededDialogBox");
    find(m_batteryNeedsChargeDialogBox, "batteryNeedsChargeDialogBox");
    find(m_selectionBox, "selectionBox");
    find(m_updateLogBox, "updateLogBox");
    find(m_flashingBox, "flashingBox");
    find(m_startBox, "startBox");
    find(m_onlineBundleBox, "onlineBundleBox");
    find(m_localBundleBox, "localBundleBox");
    find(m_onlineBundleTimeLbl, "onlineBundleTimeLbl");
    find(m_onlineBundleVersionLbl, "onlineBundleVersionLbl");
    find(m_localBundleFilePathLbl, "localBundleFilePathLbl");
    find(m_localBundleVersionLbl, "localBundleVersionLbl");
    find(m_onlineBundleLineStack, "onlineBundleBoxLineStack");
    find(m_onlineBundleLine, "onlineBundleBoxLine");
    find(m_onlineBundleProgressPane, "onlineBundleProgressPane");
    find(m_onlineBundleProgressBar, "onlineBundleProgressBar");
    find(m_download, "download");
    find(m_onlineBundleRefreshBtn, "onlineBundleRefreshBtn");
    find(m_localBundleBrowseBtn, "localBundleBrowseBtn");
    find(m_selectionDetailsBox, "selectionDetailsBox");
    find(m_selectionBundleLbl, "selectionBundleLbl");
    find(m_selectComponentLbl, "selectComponentLbl");
    find(m_flashingBundleLbl, "flashingBundleLbl");
    find(m_batteryNeedsChargingLbl, "batteryNeedsChargingLbl");
    find(m_selectionStartBtn, "selectionStartBtn");
    find(m_stopFlashingBtn, "stopFlashingBtn");
    find(m_stopFlashingRow, "stopFlashingRow");
    find(m_flashingDetailsStack, "flashingDetailsStack");
    find(m_downloadingDetails, "downloadingDetails");
    find(m_flasingDetails, "flasingDetails");
    find(m_updateLogContainer, "updateLogContainer");
    find(m_batteryUpdateWarningContainer, "batteryUpdateWarningContainer");
    find(m_errorLogContainer, "errorLogContainer");
    // Layouts are not widgets, so they are looked up apart from the lambda and tested together.
    m_updateLogAndErrorBox = root->findChild<QBoxLayout*>(QStringLiteral("updateLogAndErrorBox"));
    m_updateLog = root->findChild<QGridLayout*>(QStringLiteral("updateLog"));
    m_errorLog = root->findChild<QGridLayout*>(QStringLiteral("errorLog"));
    if (!m_updateLogAndErrorBox || !m_updateLog || !m_errorLog)
        throw std::runtime_error("QorFirmwareBundleUpdateView lacks its overview grids");

    struct Names
    {
        Row row;
        const char *name, *current, *arrow, *available, *check, *flashName, *status, *icon, *bar;
    };
    // Ties each row to the object names of its controls in the selection and flashing grids. The
    // strings follow the field order of Names, and since all of them are plain text, a swapped
    // pair compiles and goes wrong only at run time. The order of the rows does not matter,
    // because rowOf searches by role.
    const Names names[] = {
        {Row::DISPLAY, "displayNameLbl", "lblDisplayCurrentVersion", "displayArrow", "lblDisplayAvailableVersion",
         "displayCheck", "displayLabel", "displayFlashingStatusLbl", "displayStatus", "displayProgbar"},
        {Row::BATTERY, "batteryLbl", "lblBatteryCurrentVersion", "batteryArrow", "lblBatteryAvailableVersion",
         "batteryCheck", "batteryLabel", "batteryFlashingStatusLbl", "batteryStatus", "batteryProgbar"},
        {Row::MOTOR, "motorLbl", "lblMotorCurrentVersion", "motorArrow", "lblMotorAvailableVersion", "motorCheck",
         "motorLabel", "motorFlashingStatusLbl", "motorStatus", "motorProgbar"},
        {Row::TS, "tsLbl", "lblTSCurrentVersion", "tsArrow", "lblTSAvailableVersion", "tsCheck", "tsLabel",
         "tsFlashingStatusLbl", "tsStatus", "tsProgbar"},
        {Row::RANGE_EXTENDER, "rangeExtenderLbl", "lblRangeExtenderCurrentVersion", "rangeExtenderArrow",
         "lblRangeExtenderAvailableVersion", "rangeExtenderCheck", "rangeExtenderLabel",
         "rangeExtenderFlashingStatusLbl", "rangeExtenderStatus", "rangeExtenderProgbar"},
    };
    m_rows.clear();
    for (const Names& n : names) {
        RowControls r;
        r.row = n.row;
        r.role = Rules::roleOf(n.row);
        find(r.name, n.name);
        find(r.current, n.current);
        find(r.arrow, n.arrow);
        find(r.available, n.available);
        find(r.check, n.check);
        find(r.flashName, n.flashName);
        find(r.status, n.status);
        find(r.statusIcon, n.icon);
        find(r.bar, n.bar);
        m_rows.push_back(r);
    }

    // The stack in view order: the busy notice at the bottom, the source cards on top.
    m_stack = {m_updaterBusyBox,
               m_blConfirmBox,
               m_batteryNeededDialogBox,
               m_batteryNeedsChargeDialogBox,
               m_selectionBox,
               m_updateLogBox,
               m_flashingBox,
               m_startBox};

    // The handler is kept as a member pointer, and the connection has this window as its context,
    // so Qt drops it when the window is destroyed.
    const auto connectButton = [&](const char* name, void (QorFirmwareBundleUpdateController::*handler)()) {
        QPushButton* button = root->findChild<QPushButton*>(QString::fromLatin1(name));
        if (!button)
            throw std::runtime_error(std::string("QorFirmwareBundleUpdateView lacks ") + name);
        connect(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    connectButton("updaterBusyExitBtn", &QorFirmwareBundleUpdateController::exit);
    connectButton("selectionCancelBtn", &QorFirmwareBundleUpdateController::exit);
    connectButton("exitUpdateFinishedBtn", &QorFirmwareBundleUpdateController::exit);
    connectButton("selectionBackBtn", &QorFirmwareBundleUpdateController::selectionBack);
    connectButton("selectionStartBtn", &QorFirmwareBundleUpdateController::selectionStart);
    connectButton("continueBLWriteBtn", &QorFirmwareBundleUpdateController::continueBLWrite);
    connectButton("cancelBLWriteBtn", &QorFirmwareBundleUpdateController::cancelBLWrite);
    connectButton("batteryNeededBtn", &QorFirmwareBundleUpdateController::batteryNeededCancel);
    connectButton("batteryNeedsChargingBtn", &QorFirmwareBundleUpdateController::batteryNeedsChargingCancel);
    connectButton("stopFlashingBtn", &QorFirmwareBundleUpdateController::stopFlashing);
    connectButton("onlineBundleRefreshBtn", &QorFirmwareBundleUpdateController::checkOnlineBundle);
    connectButton("localBundleBrowseBtn", &QorFirmwareBundleUpdateController::browseLocalBundle);

    // Entering highlights only a card that is on offer, while leaving removes the highlight in
    // each case. A release is passed on regardless, as clickOnlineCard tests the offer itself.
    m_onlineBundleBox->installEventFilter(new CardFilter(this, [this](QEvent::Type t) {
        if (t == QEvent::MouseButtonRelease)
            clickOnlineCard();
        else
            setCardHighlighted(m_onlineBundleBox, t == QEvent::Enter && m_onlineOffered);
    }));
    m_localBundleBox->installEventFilter(new CardFilter(this, [this](QEvent::Type t) {
        if (t == QEvent::MouseButtonRelease)
            clickLocalCard();
        else
            setCardHighlighted(m_localBundleBox, t == QEvent::Enter && m_localOffered);
    }));

    // Icons are decoration: a label missing from the form is passed over here, where a missing
    // control makes the binding throw.
    const auto putIcon = [&](const char* name, const char* glyph, const char* colour, int size) {
        if (auto* label = root->findChild<QLabel*>(QString::fromLatin1(name)))
            setIcon(label, glyph, colour, size);
    };
    putIcon("updaterBusyIcon", "REPORT_PROBLEM_O", "#F39200", 70);
    putIcon("blConfirmIcon", "WARNING", "#D32F2F", 70);
    putIcon("batteryNeededIcon", "WARNING", "#F39200", 70);
    putIcon("batteryNeedsChargeIcon", "WARNING", "#F39200", 70);
    putIcon("batteryUpdateWarningIcon", "INFO", "#F39200", 28);
    putIcon("onlineBundleIcon", "CLOUD_DOWNLOAD_O", "#0A1119", 34);
    putIcon("localBundleIcon", "COMPUTER_O", "#0A1119", 34);
    for (RowControls& r : m_rows)
        setIcon(r.arrow, "EAST_O", "#0A1119", 22);
    m_onlineBundleRefreshBtn->setText(glyphText(QStringLiteral("CACHED")));
    m_localBundleBrowseBtn->setText(glyphText(QStringLiteral("FILE_UPLOAD_O")));
    for (QPushButton* button : {m_onlineBundleRefreshBtn.data(), m_localBundleBrowseBtn.data()})
        button->setStyleSheet(iconStyle(26) + QStringLiteral(" color: #0A1119;"));
    m_parentPane->setCurrentWidget(m_startBox);
}

// ---- set-up ---------------------------------------------------------------------------------------

quorra::QuorraModule* QorFirmwareBundleUpdateController::moduleOf(Row row) const
{
    switch (row) {
    case Row::DISPLAY:
        return m_display.get();
    case Row::BATTERY:
        return m_battery.get();
    case Row::MOTOR:
        return m_motor.get();
    case Row::TS:
        return m_torqueSensor.get();
    case Row::RANGE_EXTENDER:
        return m_rangeExtender.get();
    }
    return nullptr;
}

QorFirmwareBundleUpdateController::RowControls* QorFirmwareBundleUpdateController::rowOf(DeviceRole role)
{
    for (RowControls& r : m_rows)
        if (r.role == role)
            return &r;
    return nullptr;
}

void QorFirmwareBundleUpdateController::onLoad()
{
    // An injected system replaces the modules set so far; without one, the members are used as
    // they stand. This comes before the subscriptions below, which need the final module pointers.
    if (m_injectedSystem) {
        m_qorSystem = m_injectedSystem;
        m_motor = m_qorSystem->getMotor();
        m_display = m_qorSystem->getDisplay();
        m_battery = m_qorSystem->getBattery();
        m_torqueSensor = m_qorSystem->getTorqueSensor();
        m_rangeExtender = m_qorSystem->getRangeExtender();
    }
    // A second load must not register the listener and the subscribers again, or one change would
    // be handled twice.
    if (m_subscribed)
        return;
    m_subscribed = true;
    m_updater->addPropertyChangeListener(m_caller);
    // A module that comes, goes or changes mode refreshes its own row (queued to this window).
    for (Row row : {Row::DISPLAY, Row::MOTOR, Row::TS, Row::BATTERY, Row::RANGE_EXTENDER}) {
        quorra::QuorraModule* module = moduleOf(row);
        if (!module)
            continue;
        const DeviceRole role = Rules::roleOf(row);
        // The callback carries the role and looks the row up when it runs. It does nothing while
        // no bundle is selected or a run is active, since updateSelection returns early then.
        module->registerSubscriber<ModuleState>(
            this, module->getConnectivityProperty(), [this, role](const ModuleState&) { updateSelection({role}); }, this);
    }
}

// Connections are made on the first call only, whereas resetView runs on each call. During the
// first reset m_prepared is still false, so setSelectedBundle stores the null bundle and returns
// before its reaction.
void QorFirmwareBundleUpdateController::prepareView()
{
    if (!m_prepared) {
        // The toggled signal also fires when refreshRow sets a box from code, so the start button
        // follows preselected rows as well as clicks. It is usable while at least one box is
        // ticked.
        for (RowControls& r : m_rows)
            connect(r.check, &QCheckBox::toggled, this, [this] {
                const bool any = std::any_of(m_rows.begin(), m_rows.end(),
                                             [](const RowControls& c) { return c.check->isChecked(); });
                m_selectionStartBtn->setDisabled(!any);
            });
        m_selectionStartBtn->setDisabled(true);
        if (canCustomize()) {
            // The clicked signal comes from the user alone and not from setChecked. With toggled
            // here, each refresh would mark its rows as edited and freeze their ticks.
            for (RowControls& r : m_rows)
                connect(r.check, &QCheckBox::clicked, this, [this, row = r.row] { checkClicked(row); });
        } else {
            // Later refreshes keep these boxes disabled, because canCustomize is also an input of
            // the row rules.
            for (RowControls& r : m_rows)
                r.check->setEnabled(false);
            if (QLayout* layout = m_selectionDetailsBox->layout())
                layout->removeWidget(m_selectComponentLbl);
            m_selectComponentLbl->hide();
        }
    }
    resetView();
    if (!m_prepared) {
        m_prepared = true; // the selected-bundle reaction runs from here on
        // Taken out of the layout until showResult inserts it again for a run that calls for the
        // battery notice.
        m_updateLogAndErrorBox->removeWidget(m_batteryUpdateWarningContainer);
        m_batteryUpdateWarningContainer->hide();
    }
}

void QorFirmwareBundleUpdateController::selectProminentContainer(QWidget* container)
{
    if (!container)
        return;
    const auto raise = [this](QWidget* c) {
        c->setEnabled(true);
        // The container is removed before it is appended, so the stack keeps its size and holds no
        // panel twice. Raising C in A, C, B gives A, B, C.
        m_stack.erase(std::remove(m_stack.begin(), m_stack.end(), QPointer<QWidget>(c)), m_stack.end());
        m_stack.emplace_back(c);
    };
    raise(container);
    // Everything below the two topmost is put away; the one directly below the top stays as it
    // is, to come back to when the busy notice is lifted.
    for (std::size_t i = 0; i + 2 < m_stack.size(); ++i)
        m_stack[i]->setEnabled(false);
    // Another caller's run blocks the window: the wanted panel is disabled but stays directly
    // below the notice, where busyNoticeReaction finds it again.
    if (m_updater->isRunning() && m_updater->getCaller() != m_caller) {
        container->setEnabled(false);
        raise(m_updaterBusyBox);
    }
    m_parentPane->setCurrentWidget(m_stack.back());
}

QWidget* QorFirmwareBundleUpdateController::prominentContainer() const
{
    return m_stack.empty() ? nullptr : m_stack.back().data();
}

QWidget* QorFirmwareBundleUpdateController::containerBelow() const
{
    return m_stack.size() < 2 ? nullptr : m_stack[m_stack.size() - 2].data();
}

// Runs after each change of the updater. While another caller's run lasts, repeated calls leave
// the notice on top and the order as it is. Once it ends, the panel below is raised: selection,
// busy becomes busy, selection. Raising enables that panel again. If the notice is not in front,
// nothing happens.
void QorFirmwareBundleUpdateController::busyNoticeReaction()
{
    if (m_updater->isRunning() && m_updater->getCaller() != m_caller)
        selectProminentContainer(prominentContainer());
    else if (prominentContainer() == m_updaterBusyBox)
        selectProminentContainer(containerBelow());
}

void QorFirmwareBundleUpdateController::resetView()
{
    selectProminentContainer(m_startBox);
    const Bundle online = m_updater->getOnlineBundle();
    // A valid bundle the updater already holds is shown at once, without asking the server again.
    if (online && online->isValid())
        setOnlineBundleSlot(online);
    else
        checkOnlineBundle();
    // Forgets the previous choice; once the view is prepared this also clears the edited marks and
    // brings the source cards to the front.
    setSelectedBundle(nullptr);
}

// Starts the check on a thread of its own and returns at once. The slot is emptied first, so the
// card cannot be chosen until finishOnlineCheck fills it again.
void QorFirmwareBundleUpdateController::checkOnlineBundle()
{
    joinFinishedChecks();
    // A range from 0 to 0 makes Qt show a busy bar without a percentage, as the length of the
    // check is unknown.
    m_onlineBundleProgressBar->setRange(0, 0);
    m_onlineBundleLineStack->setCurrentWidget(m_onlineBundleProgressPane);
    m_onlineUnreachable.reset();
    setOnlineBundleSlot(nullptr);
    // Shared by the thread and the window. It lets joinFinishedChecks see which threads have ended
    // without blocking on one that is still working.
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_checks.emplace_back("QorBundleCheck", [this, updater = m_updater, done] {
        // The destructor sets the flag on each way out of the lambda, including the early return
        // on an interruption. It is declared first and so destroyed last, when the result has
        // already been posted and little is left to wait for in a join.
        struct Done
        {
            std::atomic<bool>& flag;
            ~Done() { flag.store(true); }
        } mark{*done};
        Bundle bundle;
        std::optional<QString> failure;
        std::optional<QString> unreachable;
        try {
            // This may wait on the network, which is why it is kept off the UI thread. The web
            // service's own explanation is asked for only if no valid bundle came back.
            updater->checkForFWUpdate();
            bundle = updater->getOnlineBundle();
            if (!bundle || !bundle->isValid())
                unreachable = updater->webServiceProblem();
        } catch (const utility::InterruptedError&) {
            return; // the window is going
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
        // The pointer still holds at this point because the destructor joins this thread. The
        // queued call itself is dropped by Qt if the window is destroyed before it runs.
        QMetaObject::invokeMethod(
            this,
            [this, bundle, failure, unreachable] {
                // Set before finishOnlineCheck, which redraws the card and reads this text. For
                // the console a caught exception takes precedence over the web service's
                // explanation.
                m_onlineUnreachable = unreachable;
                finishOnlineCheck(bundle, failure ? failure : unreachable);
            },
            Qt::QueuedConnection);
    });
    m_checkDone.push_back(std::move(done));
}

// m_checks and m_checkDone are parallel lists: entry i of one belongs to entry i of the other, so
// both are erased together. After an erase the next entry has moved to i, and i stays. With flags
// true, false the first pair goes, the second becomes index 0 and is kept. Threads still working
// are left alone, so the UI thread is not held up by them.
void QorFirmwareBundleUpdateController::joinFinishedChecks()
{
    for (std::size_t i = 0; i < m_checks.size();) {
        if (m_checkDone[i]->load()) {
            m_checks.erase(m_checks.begin() + static_cast<std::ptrdiff_t>(i)); // joins an ended thread
            m_checkDone.erase(m_checkDone.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void QorFirmwareBundleUpdateController::finishOnlineCheck(Bundle bundle, std::optional<QString> failure)
{
    // A missing bundle becomes an empty one, so the card is judged as a finished check and not as
    // one still waiting.
    setOnlineBundleSlot(bundle ? bundle : emptyBundle());
    if (failure && m_console)
        m_console->printError(*failure);
    m_onlineBundleLineStack->setCurrentWidget(m_onlineBundleLine);
    m_onlineBundleProgressBar->setRange(0, 1000);
    m_onlineBundleProgressBar->setValue(0);
}

QString QorFirmwareBundleUpdateController::formatDate(const QDateTime& time) const
{
    // Long date with a medium time (hours, minutes and seconds, no zone).
    QString timeFormat = m_locale.timeFormat(QLocale::LongFormat);
    // In Qt's format the letter t stands for the time zone, and a plain time has none. "h:mm:ss AP
    // t" becomes "h:mm:ss AP " and, trimmed, "h:mm:ss AP".
    timeFormat.remove(QLatin1Char('t'));
    timeFormat = timeFormat.trimmed();
    return m_locale.toString(time.date(), QLocale::LongFormat) + QStringLiteral(", ")
           + m_locale.toString(time.time(), timeFormat);
}

QString QorFirmwareBundleUpdateController::text(const char* key, const QString& fallback) const
{
    return helpers::Utilities::getLocalizedString(getBundle(), QString::fromLatin1(key), fallback);
}

void QorFirmwareBundleUpdateController::setCardHighlighted(QFrame* card, bool highlighted)
{
    // The two border classes exclude each other, so both are set on each call.
    setStyleClass(card, QStringLiteral("bordered-box-black-2px"), !highlighted);
    setStyleClass(card, QStringLiteral("bordered-box-blue-2px"), highlighted);
}

void QorFirmwareBundleUpdateController::setOnlineBundleSlot(Bundle bundle)
{
    m_onlineBundle = std::move(bundle);
    refreshOnlineCard();
}

void QorFirmwareBundleUpdateController::refreshOnlineCard()
{
    using Message = QorBundleCardRules::Message;
    const QorBundleCardRules::Card card = QorBundleCardRules::online(m_onlineBundle.get());
    setStyleClass(m_onlineBundleTimeLbl, QStringLiteral("red-text"), card.red);
    // LAST_CHECKED reads the bundle's date, and the version line below reads its name. Both depend
    // on the card rules choosing them only when the slot holds a bundle, because the slot is null
    // during a check.
    switch (card.message) {
    case Message::NONE:
        m_onlineBundleTimeLbl->setText(QString(""));
        break;
    case Message::LAST_CHECKED:
        m_onlineBundleTimeLbl->setText(text("qor_fw_bundle_upd.online_last_checked", QStringLiteral("Last checked"))
                                       + QStringLiteral(": ") + formatDate(m_onlineBundle->getDate()));
        break;
    case Message::ONLINE_NOT_DOWNLOADED:
        // A web service that was never configured is no failed connection: the card names the
        // missing setting instead.
        m_onlineBundleTimeLbl->setText(
            m_onlineUnreachable
                ? *m_onlineUnreachable
                : text(QorBundleCardRules::key(card.message),
                       QStringLiteral("Error fetching latest Firmware Bundle from server. Check your internet connection "
                                      "and make sure you use the latest Gantrel version")));
        break;
    default:
        m_onlineBundleTimeLbl->setText(text(QorBundleCardRules::key(card.message), QString()));
        break;
    }
    m_onlineBundleVersionLbl->setText(card.versionShown ? QStringLiteral("Version: ") + versionText(*m_onlineBundle)
                                                        : QString(""));
    m_onlineBundleVersionLbl->setVisible(card.versionShown);
    m_onlineOffered = card.offered;
    m_onlineBundleBox->setCursor(card.offered ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // If the pointer already rests on the card when it becomes available, no Enter event follows,
    // so the highlight is set from the pointer's position here.
    setCardHighlighted(m_onlineBundleBox, card.offered && m_onlineBundleBox->underMouse());
}

void QorFirmwareBundleUpdateController::setLocalBundleSlot(Bundle bundle)
{
    m_localBundle = std::move(bundle);
    // refreshLocalCard dereferences the bundle, so a null slot is stored without a redraw.
    if (m_localBundle)
        refreshLocalCard();
}

void QorFirmwareBundleUpdateController::refreshLocalCard()
{
    using Message = QorBundleCardRules::Message;
    const QorBundleCardRules::Card card = QorBundleCardRules::local(*m_localBundle, role());
    setStyleClass(m_localBundleFilePathLbl, QStringLiteral("red-text"), card.red);
    // For PATH the label keeps its text: browseLocalBundle has already put the chosen file's path
    // there.
    if (card.message != Message::PATH)
        m_localBundleFilePathLbl->setText(text(QorBundleCardRules::key(card.message), QString()));
    m_localBundleVersionLbl->setText(card.versionShown ? QStringLiteral("Version: ") + versionText(*m_localBundle)
                                                       : QString(""));
    m_localBundleVersionLbl->setVisible(card.versionShown);
    m_localOffered = card.offered;
    m_localBundleBox->setCursor(card.offered ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Unlike the online card, this one is highlighted as soon as it is on offer, wherever the
    // pointer is, and loses the highlight when the pointer leaves it.
    setCardHighlighted(m_localBundleBox, card.offered);
}

void QorFirmwareBundleUpdateController::clickOnlineCard()
{
    if (m_onlineOffered && m_onlineBundle)
        setSelectedBundle(m_onlineBundle);
}

void QorFirmwareBundleUpdateController::clickLocalCard()
{
    if (m_localOffered && m_localBundle)
        setSelectedBundle(m_localBundle);
}

void QorFirmwareBundleUpdateController::browseLocalBundle()
{
    try {
        helpers::CustomFileChooser chooser;
        chooser.setTitle(text("firmware_update.dialog.select_software_binary", QStringLiteral("Select Software Bundle")));
        chooser.getExtensionFilters().append(
            helpers::CustomFileChooser::ExtensionFilter(QStringLiteral("Bundle"), {QStringLiteral("*.bundle")}));
        QWidget* owner = viewRoot() ? viewRoot()->window() : nullptr;
        std::optional<QString> file;
        // A failed first attempt is repeated after the initial directory has been set anew. A
        // second failure goes to the outer handler and is reported.
        try {
            file = m_fileDialog(chooser, owner);
        } catch (const std::exception&) {
            chooser.setInitialDirectory();
            file = m_fileDialog(chooser, owner);
        }
        // Cancelling the dialog changes nothing: the bundle read earlier, its card and its path
        // stay.
        if (!file)
            return;
        const QString path = QFileInfo(*file).absoluteFilePath();
        // Set before the read, because the card keeps this text if the bundle turns out usable.
        m_localBundleFilePathLbl->setText(path);
        readLocalBundle(path);
    } catch (const std::exception& e) {
        const QString message = QStringLiteral("There was an exception opening the File Chooser");
        // The detail goes to the debug output and the user gets the general message. The window
        // may have no console, so standard error receives the message in either case.
        if (m_console) {
            m_console->debugError(QString::fromLocal8Bit(e.what()));
            m_console->printError(message);
        }
        utility::OutputConsole::toStandardError(message);
    }
}

void QorFirmwareBundleUpdateController::readLocalBundle(const QString& path)
{
    // Read and deciphered off the UI thread (a large file, the key derivation); the card waits
    // meanwhile and offers nothing.
    joinFinishedChecks();
    m_readingLocalBundle = true;
    // Together with the disabled browse button this keeps one read going at a time, and a click on
    // the card cannot choose the bundle about to be replaced.
    m_localOffered = false;
    m_localBundleBrowseBtn->setEnabled(false);
    m_localBundleBox->setCursor(Qt::BusyCursor);
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_checks.emplace_back("QorBundleRead", [this, path, done] {
        struct Done
        {
            std::atomic<bool>& flag;
            ~Done() { flag.store(true); }
        } mark{*done};
        // The size limit is the bundle format's own, handed to the reader along with the path.
        ChosenFileRead::Result read =
            ChosenFileRead::read(path, static_cast<qint64>(quorra::FirmwareBundle::Limits().maxFileSize));
        // A file that cannot be deciphered or checked gives an invalid bundle.
        Bundle bundle = read.bytes ? std::make_shared<const quorra::FirmwareBundle>(*read.bytes) : emptyBundle();
        // The outcome is captured by value, since the thread's locals are gone when the window
        // gets round to it. The bundle is shared as a constant object, so both threads can hold it
        // without a lock.
        QMetaObject::invokeMethod(
            this, [this, bundle, failure = read.failure] { finishLocalRead(bundle, failure); }, Qt::QueuedConnection);
    });
    m_checkDone.push_back(std::move(done));
}

void QorFirmwareBundleUpdateController::finishLocalRead(Bundle bundle, const QString& failure)
{
    m_readingLocalBundle = false;
    m_localBundleBrowseBtn->setEnabled(true);
    // The bundle is never null here, so the card is redrawn, which also replaces the waiting
    // cursor and decides anew whether it is on offer. The failure message comes after that, over a
    // card already up to date.
    setLocalBundleSlot(std::move(bundle));
    if (!failure.isEmpty())
        ChosenFileRead::showFailure(m_parentPane, getBundle(), failure);
}

// Null means back to the source cards; a bundle means on to the module selection. The rows are
// refreshed before the selection panel is raised, so it does not appear with the texts and ticks
// of an earlier choice.
void QorFirmwareBundleUpdateController::setSelectedBundle(Bundle bundle)
{
    m_selectedBundle = std::move(bundle);
    if (!m_prepared)
        return;
    if (!m_selectedBundle) {
        // The next bundle starts from the preselection rules; marks left over would carry ticks
        // made for another bundle into it.
        for (RowControls& r : m_rows)
            r.edited = false;
        selectProminentContainer(m_startBox);
        m_selectionBundleLbl->setText(QString(""));
        m_flashingBundleLbl->setText(QString(""));
        return;
    }
    updateSelection();
    const QString label = QStringLiteral("Bundle Version ") + versionText(*m_selectedBundle);
    m_selectionBundleLbl->setText(label);
    // An incompatible bundle fills the rows and the label but does not bring the selection to the
    // front, so the source cards stay where they are.
    if (m_selectedBundle->isNotCompatible())
        return;
    selectProminentContainer(m_selectionBox);
    m_flashingBundleLbl->setText(label);
    m_selectionStartBtn->setFocus();
}

// ---- module selection -----------------------------------------------------------------------------

void QorFirmwareBundleUpdateController::updateSelection(std::initializer_list<DeviceRole> roles)
{
    updateSelection(std::vector<DeviceRole>(roles));
}

void QorFirmwareBundleUpdateController::updateSelection(const std::vector<DeviceRole>& roles)
{
    // During a run the rows are left as they were at its start, although modules change state as
    // they restart for flashing.
    if (!m_selectedBundle || m_updater->isRunning())
        return;
    for (const quorra::DeviceRoleRow& entry : quorra::DeviceRoleTable) {
        // An empty list stands for all rows. Roles of the table that have no row in this window
        // are passed over by the lookup below.
        if (!roles.empty() && std::find(roles.begin(), roles.end(), entry.value) == roles.end())
            continue;
        if (RowControls* row = rowOf(entry.value))
            refreshRow(*row);
    }
}

// Works in three steps: gather the inputs from module and bundle, let the rules turn them into a
// view, write that view to the widgets. A bundle must be selected, which updateSelection has
// tested. A missing module leaves the defaults in place: disconnected, no text, version 0.
void QorFirmwareBundleUpdateController::refreshRow(RowControls& r)
{
    const quorra::FirmwareBundle& bundle = *m_selectedBundle;
    quorra::QuorraModule* module = moduleOf(r.row);
    Rules::Input in;
    in.row = r.row;
    in.canCustomize = canCustomize();
    in.edited = r.edited;
    // The present tick is an input as well, since an edited row gets it back unchanged.
    in.selected = r.check->isChecked();
    if (module) {
        in.state = module->getState();
        in.runningVersionText = module->getFWVersion().value_or(QString(""));
        in.runningVersion = static_cast<std::int64_t>(module->getRawFWVersion());
    }
    const bool present = Rules::isPresent(in.state);
    // An absent module, or one that does not tell its type, is looked up under an assumed type, so
    // the row can still show what the bundle holds for it.
    const ModuleType type = present && module && module->getType() ? *module->getType()
                                                                   : Rules::assumedType(r.row, false);
    if (r.row == Row::MOTOR) {
        const auto* firmware = bundle.getModuleFirmware(type);
        // For the motor any image counts as an entry. A bundle with motor firmware but no
        // application image gives entry true with empty version fields, so the box shows and the
        // bundle text stays empty.
        in.entry = firmware != nullptr;
        if (firmware && firmware->getAppEntry()) {
            in.entryVersionText = firmware->getAppEntry()->getVersionString();
            in.entryVersion = firmware->getAppEntry()->getVersion();
        }
        in.canBeFlashed = module && module->canBeFlashedWith(bundle);
        in.canBeUpdated = module && module->canBeUpdatedWith(bundle);
    } else if (const auto* entry = bundle.getFirmware(type, FirmwareType::APP)) {
        in.entry = true;
        in.entryVersionText = entry->getVersionString();
        in.entryVersion = entry->getVersion();
    }
    if (r.row == Row::DISPLAY) {
        const auto* interface = m_qorSystem ? m_qorSystem->getCANIf().get() : nullptr;
        // Either way in is enough: the display's bootloader answers, or the bus is reached through
        // the UART2CAN interface. The cast gives null for other interfaces and for none.
        in.displayReachable = (m_display && m_display->isBootloaderConnected())
                              || dynamic_cast<const connectivity::uart2can::UART2CAN*>(interface) != nullptr;
    }
    const Rules::View v = Rules::rowView(in);
    r.current->setText(v.currentText);
    r.available->setText(v.bundleText);
    r.check->setChecked(v.selected);
    r.check->setEnabled(v.checkEnabled);
    r.check->setVisible(v.checkVisible);
    r.arrow->setVisible(v.arrowVisible);
    // Box and arrow already follow the rules above; the labels, including the one in the flashing
    // grid, have to be hidden with them or an empty row would remain.
    if (r.row == Row::RANGE_EXTENDER) {
        for (QWidget* w : std::initializer_list<QWidget*>{r.name, r.current, r.available, r.flashName})
            w->setVisible(v.rowVisible);
    }
}

// Qt has already flipped the box when clicked arrives, so isChecked gives the new state.
void QorFirmwareBundleUpdateController::checkClicked(Row row)
{
    RowControls* r = rowOf(Rules::roleOf(row));
    if (!r || !r->check->isEnabled() || !m_selectedBundle)
        return;
    // From now on refreshes keep this row's tick as far as the module can be flashed at all, until
    // the selection is cleared.
    r->edited = true;
    quorra::QuorraModule* module = moduleOf(row);
    const bool present = module && Rules::isPresent(module->getState());
    const ModuleType type = present && module->getType() ? *module->getType() : Rules::assumedType(row, true);
    const auto* image = m_selectedBundle->getFirmware(type, FirmwareType::APP);
    // Without a module object the running version counts as 0, so an image with a version above 0
    // is newer: unticking turns the text red and ticking it again turns it black.
    const auto red = Rules::leftOutNewer(r->check->isChecked(),
                                         image ? std::optional<std::int64_t>(image->getVersion()) : std::nullopt,
                                         module ? static_cast<std::int64_t>(module->getRawFWVersion()) : 0);
    // No value means the bundle has nothing newer for this row, and the colour stays as it was.
    if (red)
        r->current->setStyleSheet(QStringLiteral("color: ") + (*red ? FAILED_PAINT : BLACK_PAINT) + QStringLiteral(";"));
}

bool QorFirmwareBundleUpdateController::isEdited(Row row) const
{
    for (const RowControls& r : m_rows)
        if (r.row == row)
            return r.edited;
    return false;
}

// Raises the flashing panel, clears the bars and names the bundle before it calls start, because
// the updater may report as soon as the run begins. With a run already active nothing is started.
void QorFirmwareBundleUpdateController::selectionStart()
{
    if (m_updater->isRunning()) {
        // A second click during this window's own run is ignored; another caller's run brings up
        // the busy notice.
        if (m_updater->getCaller() != m_caller)
            selectProminentContainer(m_updaterBusyBox);
        return;
    }
    if (!m_selectedBundle)
        return;
    selectProminentContainer(m_flashingBox);
    resetNotifiers();
    m_caller->setRun(versionText(*m_selectedBundle));
    if (canCustomize()) {
        const RowControls* motor = rowOf(DeviceRole::MOTOR);
        std::optional<std::int64_t> appVersion;
        // These defaults hold when there is no motor, and motorDowngrade then answers false
        // because the state is not an application.
        ModuleState state = ModuleState::DISCONNECTED;
        std::int64_t running = 0;
        if (m_motor) {
            state = m_motor->getState();
            running = static_cast<std::int64_t>(m_motor->getRawFWVersion());
            if (const auto type = m_motor->getType())
                if (const auto* app = m_selectedBundle->getFirmware(*type, FirmwareType::APP))
                    appVersion = app->getVersion();
        }
        // With a ticked motor running application 120 and an image of 100 this is true. If the
        // motor's type is unknown or the bundle has no application for it, there is no version to
        // compare and it is false.
        const bool downgrade = Rules::motorDowngrade(motor->check->isChecked(), state, appVersion, running);
        const auto checked = [this](DeviceRole role) { return rowOf(role)->check->isChecked(); };
        // The ticks go by position: display, motor, torque sensor, battery, range extender. All
        // are booleans, so a swapped pair would compile and flash the wrong modules. The role
        // argument is false for VELKO_SUPERUSER and true for VELKO_PRODUCTION, the two roles that
        // get here.
        m_updater->start(m_caller, m_selectedBundle, checked(DeviceRole::DISPLAY), checked(DeviceRole::MOTOR),
                         checked(DeviceRole::TS), checked(DeviceRole::BATTERY), checked(DeviceRole::RANGE_EXTENDER),
                         role() != auth::AuthRoles::VELKO_SUPERUSER, downgrade);
    } else {
        // Users who may not choose modules pass no ticks, so the choice is left to the updater.
        m_updater->start(m_caller, m_selectedBundle, false);
    }
}

// ---- the run ----------------------------------------------------------------------------------------

std::shared_ptr<process::FWUpdate::QorFirmwareUpdateCaller> QorFirmwareBundleUpdateController::caller() const
{
    return m_caller;
}

// Both halves are needed: the updater may be idle, or busy for another caller. The dialog and stop
// buttons ask this first, so a click cannot answer or end somebody else's run.
bool QorFirmwareBundleUpdateController::ownsRun() const
{
    return m_updater->isRunning() && m_updater->getCaller() == m_caller;
}

void QorFirmwareBundleUpdateController::resetNotifiers()
{
    // Goes through the listeners, the same way real progress takes, so bars left full by an
    // earlier run start from zero.
    for (auto& [role, listener] : m_notifiers)
        listener->updateProgress(0.0);
    m_downloadNotifier->updateProgress(0.0);
}

void QorFirmwareBundleUpdateController::setBar(QProgressBar* bar, double fraction)
{
    // Values outside 0 to 1 are clamped and the rest is rounded to the nearest step: 0.4567 on a
    // bar with maximum 1000 gives 457, and 1.2 gives 1000.
    if (bar)
        bar->setValue(static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * bar->maximum())));
}

void QorFirmwareBundleUpdateController::setIcon(QLabel* label, const char* glyph, const char* colour, int size)
{
    if (!label)
        return;
    label->setText(glyphText(QString::fromLatin1(glyph)));
    label->setProperty("glyph", QString::fromLatin1(glyph));
    label->setStyleSheet(iconStyle(size) + QStringLiteral(" color: ") + QString::fromLatin1(colour) + QStringLiteral(";"));
}

void QorFirmwareBundleUpdateController::setStopRowEnabled(bool enabled)
{
    m_stopFlashingRow->setEnabled(enabled);
}

// Runs on the UI thread from a queued task. The state is the one reported, but isRunning and
// getResults are read now, when the updater may have moved on already. The steps are ordered so
// that later ones can cover earlier ones: the flashing panel, then the result or a dialog.
void QorFirmwareBundleUpdateController::handleUpdateState(State state)
{
    using Action = QorBundleRunRules;
    const Action::StateAction a = Action::actionFor(state);
    // Raised before a dialog, so the flashing panel lies directly below it and stays enabled. Once
    // the run is over the panel is not raised again.
    if (m_updater->isRunning()) {
        selectProminentContainer(m_flashingBox);
        m_flashingDetailsStack->setCurrentWidget(a.downloading ? m_downloadingDetails : m_flasingDetails);
    }
    // The download's bar shows while the bundle is fetched.
    if (a.downloading)
        m_download->show();
    if (a.showResult)
        showResult();
    switch (a.dialog) {
    case Action::Dialog::BATTERY_NEEDED:
        selectProminentContainer(m_batteryNeededDialogBox);
        break;
    case Action::Dialog::BATTERY_CHARGE:
        selectProminentContainer(m_batteryNeedsChargeDialogBox);
        // Without a battery object the sentence is made for a charge of 0.
        m_batteryNeedsChargingLbl->setText(
            Action::chargeSentence(m_battery ? m_battery->getBatteryChargeHealth().getBatterySoC() : 0));
        break;
    case Action::Dialog::BL_CONFIRM:
        selectProminentContainer(m_blConfirmBox);
        break;
    case Action::Dialog::NONE:
        break;
    }
    // UNCHANGED matches neither branch and leaves the stop row as the previous state set it.
    if (a.stop == Action::StopRow::DISABLED)
        setStopRowEnabled(false);
    else if (a.stop == Action::StopRow::BY_ROLE)
        setStopRowEnabled(Action::stopByRole(role()));
    if (a.motorText != Action::MotorText::NONE) {
        const QString waiting = text("qor_fw_bundle_upd.waitingForBootloader",
                                     QStringLiteral("Waiting for bootloader..."));
        rowOf(DeviceRole::MOTOR)->status->setText(Action::motorText(a.motorText, waiting));
    }
    // The waiting text and the bar take turns in the row: WAITING shows the text and hides the
    // bar, FLASHING the reverse. With NONE both stay as they are.
    if (a.row && a.mode != Action::RowMode::NONE) {
        RowControls* row = rowOf(*a.row);
        row->status->setVisible(a.mode == Action::RowMode::WAITING);
        row->bar->setVisible(a.mode == Action::RowMode::FLASHING);
    }
    const QorFWUpdater::Results results = m_updater->getResults();
    for (DeviceRole role :
         {DeviceRole::DISPLAY, DeviceRole::MOTOR, DeviceRole::TS, DeviceRole::BATTERY, DeviceRole::RANGE_EXTENDER}) {
        const auto it = results.find(role);
        // A module without a result keeps the icon it has.
        if (it == results.end())
            continue;
        const Action::Icon icon = Action::iconFor(it->second);
        RowControls* row = rowOf(role);
        setIcon(row->statusIcon, icon.glyph, icon.colour, 26);
        // Without a value the icon changes its glyph and colour but stays shown or hidden as
        // before.
        if (icon.shown)
            row->statusIcon->setVisible(*icon.shown);
    }
}

void QorFirmwareBundleUpdateController::continueBLWrite()
{
    // Handing over the caller tells the updater whose answer this is. The test avoids answering
    // once the run has ended or belongs to another caller.
    if (ownsRun())
        m_updater->answerBootloaderWrite(m_caller.get(), true);
}

void QorFirmwareBundleUpdateController::cancelBLWrite()
{
    if (ownsRun())
        m_updater->answerBootloaderWrite(m_caller.get(), false);
}

void QorFirmwareBundleUpdateController::batteryNeededCancel()
{
    if (ownsRun())
        stop();
}

void QorFirmwareBundleUpdateController::batteryNeedsChargingCancel()
{
    if (ownsRun())
        stop();
}

void QorFirmwareBundleUpdateController::stopFlashing()
{
    if (ownsRun())
        stop();
}

void QorFirmwareBundleUpdateController::stop()
{
    // The stop request; during a bootloader wait the updater also stops its process at once.
    m_updater->requestStop();
}

// Closes the window and ends its subscriptions, but does not ask the updater to stop: a run
// already started goes on, and its caller object still prints the closing line.
void QorFirmwareBundleUpdateController::exit()
{
    if (viewRoot() && viewRoot()->window())
        viewRoot()->window()->close();
    m_updater->removePropertyChangeListener(m_caller.get());
    for (quorra::QuorraModule* module : {moduleOf(Row::MOTOR), moduleOf(Row::TS), moduleOf(Row::DISPLAY),
                                         moduleOf(Row::BATTERY), moduleOf(Row::RANGE_EXTENDER)})
        if (module)
            module->removeAllSubscribers(this);
}

void QorFirmwareBundleUpdateController::removeOverviewRows(QGridLayout* grid)
{
    // Goes backwards because takeAt moves the later items down; counting upwards would skip the
    // item after each one removed.
    for (int i = grid->count() - 1; i >= 0; --i) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        // Rows 0 and 1 belong to the form and stay. The overview writes its entries from row 2 on,
        // so both places must agree on this number.
        if (row < 2)
            continue;
        // The layout gives up the item, which has to be deleted here. The widget is not owned by
        // the item and is deleted separately, once control is back in the event loop.
        QLayoutItem* item = grid->takeAt(i);
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}

// Builds the overview afresh each time: the containers leave the layout, old entries are removed,
// and only parts with content are put back. It can therefore run again for a later run in the same
// window.
void QorFirmwareBundleUpdateController::showResult()
{
    for (QWidget* c : {m_updateLogContainer.data(), m_batteryUpdateWarningContainer.data(), m_errorLogContainer.data()}) {
        m_updateLogAndErrorBox->removeWidget(c);
        c->hide();
    }
    removeOverviewRows(m_updateLog);
    removeOverviewRows(m_errorLog);
    const std::vector<QorFWUpdater::UpdateLog> records = m_updater->getUpdateLog();
    const std::vector<process::ProcessError> errors = m_updater->getAllErrors();
    QWidget* logParent = m_updateLogContainer;
    QWidget* errorParent = m_errorLogContainer;
    const auto cell = [](QWidget* parent, const QString& text) {
        auto* label = new QLabel(text, parent);
        label->setWordWrap(true);
        return label;
    };
    if (!errors.empty()) {
        // Errors go in at position 0 first, and the update log later takes position 0 and pushes
        // them down. The battery notice then goes in at 1, which gives the order log, notice,
        // errors.
        m_updateLogAndErrorBox->insertWidget(0, m_errorLogContainer);
        m_errorLogContainer->show();
        int row = 2;
        for (const QorBundleRunRules::ErrorRow& e : QorBundleRunRules::errorRows(errors)) {
            m_errorLog->addWidget(cell(errorParent, e.code), row, 0);
            m_errorLog->addWidget(cell(errorParent, e.level), row, 1);
            m_errorLog->addWidget(cell(errorParent, e.description), row, 2);
            ++row;
        }
    }
    if (!records.empty()) {
        m_updateLogAndErrorBox->insertWidget(0, m_updateLogContainer);
        m_updateLogContainer->show();
        int row = 2;
        for (const QorBundleRunRules::LogRow& r : QorBundleRunRules::logRows(records)) {
            m_updateLog->addWidget(cell(logParent, r.component), row, 0);
            m_updateLog->addWidget(cell(logParent, r.fromVersion), row, 1);
            m_updateLog->addWidget(cell(logParent, r.toVersion), row, 2);
            auto* icon = new QLabel(logParent);
            setIcon(icon, r.succeeded ? "DONE_O" : "CLOSE_O", r.succeeded ? PASSED_PAINT : FAILED_PAINT, 30);
            m_updateLog->addWidget(icon, row, 3);
            ++row;
        }
        // Tested inside the branch for records because position 1 counts on the log standing at 0.
        if (QorBundleRunRules::batteryNotice(records)) {
            m_updateLogAndErrorBox->insertWidget(1, m_batteryUpdateWarningContainer);
            m_batteryUpdateWarningContainer->show();
        }
    }
    // Raised last, when the content is complete. If another caller's run has begun meanwhile, the
    // busy notice covers the overview and gives it back afterwards.
    selectProminentContainer(m_updateLogBox);
}

} // namespace gantrel::core::controllers
