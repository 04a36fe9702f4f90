/*
 * Builds the two online-update boxes and the multi-panel flash-fix box in code and wraps each in
 * an overlay dialog over the root stack. createDialoges has to run first: it stores the root stack
 * and opens the gate that the lazy getters check, and until then they return null. Later calls
 * reach widgets by object name, so the names set in the builders are keys that callers depend on.
 * Clicks leave as this object's signals, apart from closing the flash-fix dialog and skipping the
 * warning, which are handled here. The dialog pointers are QPointers, so a dialog destroyed
 * elsewhere reads as null and is built again on the next request.
 */
#include "core/controllers/quorra/QorMainWindowDialogs.h"

#include "core/controllers/DialogBoxParts.h"
#include "core/helpers/Utilities.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace gantrel::core::controllers {

using helpers::Utilities;
using helpers::ui::MaterialDialog;
using Parts = DialogBoxParts;

namespace {

// A spinning indicator that stands at 0 while disabled and spins again once enabled.
void followEnabledState(QProgressBar* indicator)
{
    // A local class cannot carry Q_OBJECT, and none is needed here: overriding the virtual
    // eventFilter takes no signals or slots of its own.
    class Follower : public QObject
    {
    public:
        using QObject::QObject;

    protected:
        // Qt also sends EnabledChange to children whose effective state changes with their
        // parent's. Disabling a whole panel therefore stops the indicator inside it, without a
        // call on the indicator itself.
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // The event arrives after the change, so isEnabled() below already gives the new
            // state. Nothing runs at installation, which is why the builders set the starting
            // range themselves.
            if (event->type() == QEvent::EnabledChange) {
                // The cast holds because the filter is installed on the progress bar alone.
                auto* bar = static_cast<QProgressBar*>(watched);
                if (bar->isEnabled())
                    bar->setRange(0, 0);
                else {
                    // Equal minimum and maximum (0, 0) is Qt's busy mode, which animates. A real
                    // range of 0 to 1 with value 0 gives a still, empty bar instead.
                    bar->setRange(0, 1);
                    bar->setValue(0);
                }
            }
            // False passes the event on, so the bar still does its own handling of the change.
            return false;
        }
    };
    // The filter is a child of the indicator and is deleted with it, so no caller has to keep or
    // remove it.
    indicator->installEventFilter(new Follower(indicator));
}

} // namespace

QorMainWindowDialogs::QorMainWindowDialogs(QObject* parent) : QObject(parent) {}

// The dialogs are children of the root stack and go with it.
QorMainWindowDialogs::~QorMainWindowDialogs() = default;

// Call it again for each new layout, with the new root stack. Panels, labels and buttons fetched
// through an earlier call belong to the old dialogs and must not be kept across this one.
void QorMainWindowDialogs::createDialoges(QWidget* rootStack)
{
    // The bodies are built afresh with each main view; an open dialog of the old view goes with it.
    for (auto* dialog : {m_onlineDialog.data(), m_onlineWarningDialog.data(), m_fwFlashFixDialog.data()}) {
        // Null here means the dialog was never asked for or is already destroyed. deleteLater
        // leaves the destruction to the event loop, so a dialog whose own signal is still being
        // handled survives until that handler has returned.
        if (dialog != nullptr)
            dialog->deleteLater();
    }
    // A QPointer clears itself only when its object is really destroyed, which deleteLater
    // postpones. Without these resets the getters would keep returning the old dialogs until then
    // and build nothing for the new layout.
    m_onlineDialog = nullptr;
    m_onlineWarningDialog = nullptr;
    m_fwFlashFixDialog = nullptr;
    m_parentPane = nullptr;
    m_rootStack = rootStack;
    // The first window shows none of the dialogs: each is built when first asked for.
    m_laidOut = true;
}

// The root stack is held weakly: if it has been destroyed since the last createDialoges, the
// dialog is given a null container. Returning the same dialog lets the getters build, place and
// store it in one expression.
MaterialDialog* QorMainWindowDialogs::overRootStack(MaterialDialog* dialog) const
{
    dialog->setDialogContainer(m_rootStack);
    return dialog;
}

MaterialDialog* QorMainWindowDialogs::onlineDialog()
{
    // Building depends on both conditions. Before the first layout the result is null, so callers
    // must check it; afterwards the same dialog comes back until it is destroyed or a new layout
    // drops it.
    if (!m_onlineDialog && m_laidOut)
        m_onlineDialog = overRootStack(Utilities::createDialog(buildOnlineDialogBox(), false, 0));
    return m_onlineDialog;
}

MaterialDialog* QorMainWindowDialogs::onlineWarningDialog()
{
    if (!m_onlineWarningDialog && m_laidOut)
        m_onlineWarningDialog = overRootStack(Utilities::createDialog(buildOnlineWarningConfirmBox(), false, 0));
    return m_onlineWarningDialog;
}

MaterialDialog* QorMainWindowDialogs::fwFlashFixDialog()
{
    // Building the body also sets m_parentPane, so the dialog and its pane are renewed together.
    if (!m_fwFlashFixDialog && m_laidOut) {
        m_fwFlashFixDialog = overRootStack(Utilities::createDialogNoPadding(buildFlashFixDialogBox(), false));
        // The flash-fix dialog is enabled whenever it opens.
        QPointer<MaterialDialog> flashFix = m_fwFlashFixDialog;
        // The connection is made inside the build branch, once per dialog, so repeated calls of
        // this getter do not stack up handlers. With the dialog as context object it ends when the
        // dialog goes.
        connect(m_fwFlashFixDialog, &MaterialDialog::opened, m_fwFlashFixDialog, [flashFix] {
            if (flashFix)
                flashFix->setEnabled(true);
        });
    }
    return m_fwFlashFixDialog;
}

QStackedWidget* QorMainWindowDialogs::parentPane()
{
    fwFlashFixDialog(); // the pane is part of the flash-fix dialog's body
    // Still null before the first layout, because then the call above builds nothing.
    return m_parentPane;
}

QWidget* QorMainWindowDialogs::flashFixWidget(const QString& objectName)
{
    // Asking for a widget builds the dialog if needed, but does not open it. An unknown name gives
    // null, as does a call before the first layout.
    MaterialDialog* dialog = fwFlashFixDialog();
    if (!dialog || !dialog->content())
        return nullptr;
    QWidget* box = dialog->content();
    // findChild searches descendants and not the object it is called on, so the box's own name is
    // compared first: "flashFixDialogBox" gives the box itself, "motorProgressBar" a widget nested
    // several levels down.
    return box->objectName() == objectName ? box : box->findChild<QWidget*>(objectName);
}

void QorMainWindowDialogs::bringToFront(QWidget* pane)
{
    // QStackedWidget makes each page its direct child, so the parent of a pane is its stack.
    // Passing "motorProgressBarPane" switches waitPanes; passing the bar inside it does nothing,
    // since the bar's parent is the pane and not a stack.
    if (auto* stack = pane ? qobject_cast<QStackedWidget*>(pane->parentWidget()) : nullptr)
        stack->setCurrentWidget(pane);
}

// Takes a direct page of the parent pane, for example "waitBox". Sub-panels such as
// "furtherUpdate" live in inner stacks, have no index here and are ignored; they go through
// bringToFront.
void QorMainWindowDialogs::selectProminentContainer(QWidget* panel)
{
    QStackedWidget* pane = parentPane();
    if (!pane || !panel || pane->indexOf(panel) < 0)
        return;
    // The panel shown so far stays as it is (hidden by the stack); the rest are disabled.
    QWidget* shown = pane->currentWidget();
    // The current panel has to be read before the switch below. Going from securityPatchNeededBox
    // to waitBox leaves the first enabled and disables the other five; going on to successBox then
    // disables securityPatchNeededBox and leaves waitBox enabled, so its spinner stops one switch
    // later. If the panel is already in front, the other six are disabled.
    for (int i = 0; i < pane->count(); ++i) {
        QWidget* other = pane->widget(i);
        if (other != panel && other != shown)
            other->setEnabled(false);
    }
    pane->setCurrentWidget(panel);
    panel->setEnabled(true);
}

void QorMainWindowDialogs::fixDialogClose()
{
    // Reads the member instead of calling fwFlashFixDialog(), so a close request never builds a
    // dialog just to close it.
    if (m_fwFlashFixDialog)
        m_fwFlashFixDialog->close();
}

QWidget* QorMainWindowDialogs::body(const QString& objectName)
{
    // The getters in the list build whatever is missing, so a lookup can create all three dialogs.
    // Names have to stay distinct across the boxes, as with "fwUpdateButton" and
    // "fwUpdateButton1".
    return Parts::find({onlineDialog(), onlineWarningDialog(), fwFlashFixDialog()}, objectName);
}

// The box is made without a parent and handed to createDialog by onlineDialog().
QWidget* QorMainWindowDialogs::buildOnlineDialogBox()
{
    QWidget* box = Parts::panel(nullptr, QStringLiteral("onlineDialogBox"));
    Parts::heading(box, QStringLiteral("main_view.online_dial.heading"), QStringLiteral("UPDATE AVAILABLE"),
                   QStringLiteral("INFO"), Parts::orange());
    Parts::line(box, QStringLiteral("main_view.online_dial.msg1"),
                QStringLiteral("A free online Update is available for the connected QUORRA drive system."));
    Parts::line(box, QStringLiteral("main_view.online_dial.msg2"),
                QStringLiteral("For best product experience, please update now!"), QStringLiteral("updateMsgLbl2"));
    QWidget* row = Parts::buttonRow(box);
    QPushButton* skip = Parts::button(row, QStringLiteral("main_view.online_dial.skip_btn"), QStringLiteral("SKIP"),
                                      QStringLiteral("skipFwUpdateButton"));
    QPushButton* update = Parts::button(row, QStringLiteral("main_view.online_dial.update_btn"),
                                        QStringLiteral("UPDATE"), QStringLiteral("fwUpdateButton"));
    update->setDefault(true);
    // Both buttons are connected signal to signal. Nothing here closes the invitation, so whoever
    // handles the signals must do that.
    connect(skip, &QPushButton::clicked, this, &QorMainWindowDialogs::skipFwUpdateClicked);
    connect(update, &QPushButton::clicked, this, &QorMainWindowDialogs::fwUpdateClicked);
    return box;
}

QWidget* QorMainWindowDialogs::buildOnlineWarningConfirmBox()
{
    QWidget* box = Parts::panel(nullptr, QStringLiteral("onlineWarningConfirmBox"));
    Parts::heading(box, QStringLiteral("main_view.online_warning_dial.heading"), QStringLiteral("WARNING"),
                   QStringLiteral("INFO"), Parts::orange());
    Parts::line(
        box, QStringLiteral("main_view.online_warning_dial.msg1"),
        QStringLiteral(
            "To obtain the best functionality of your drive system, it should always be operated with the latest Firmware."));
    Parts::line(box, QStringLiteral("main_view.online_warning_dial.msg2"),
                QStringLiteral("We therefore highly recommend to update the drive system right away!"));
    QWidget* row = Parts::buttonRow(box);
    QPushButton* skip = Parts::button(row, QStringLiteral("main_view.online_warning_dial.skip_btn"),
                                      QStringLiteral("SKIP"), QStringLiteral("skipFwUpdate1Button"));
    QPushButton* update = Parts::button(row, QStringLiteral("main_view.online_warning_dial.update_btn"),
                                        QStringLiteral("UPDATE"), QStringLiteral("fwUpdateButton1"));
    // The dialog is looked up at click time because it does not exist yet at this point: the
    // member is assigned only after this builder has returned. Unlike the skip button of the
    // invitation, this one sends no signal out.
    connect(skip, &QPushButton::clicked, this, [this] {
        if (m_onlineWarningDialog)
            m_onlineWarningDialog->close(); // skipFwUpdate1
    });
    // The same signal as the invitation's update button, so a receiver cannot tell from it which
    // of the two dialogs was used.
    connect(update, &QPushButton::clicked, this, &QorMainWindowDialogs::fwUpdateClicked);
    return box;
}

// Builds seven panels in one stack, with further stacks inside the wait, success and configuration
// panels. A result is therefore chosen in steps: the panel through selectProminentContainer, then
// each inner page through bringToFront.
QWidget* QorMainWindowDialogs::buildFlashFixDialogBox()
{
    QWidget* box = Parts::panel(nullptr, QStringLiteral("flashFixDialogBox"), 0);
    // Set while the box is being built, before the dialog around it exists. A rebuilt box replaces
    // the pointer.
    m_parentPane = new QStackedWidget(box);
    m_parentPane->setObjectName(QStringLiteral("parentPane"));
    m_parentPane->setFixedWidth(550);
    box->layout()->addWidget(m_parentPane);
    // The helper lambdas run only while this builder runs; what lasts is the connection to this
    // object that each one makes.
    auto closeButton = [this](QWidget* row, const QString& key, const QString& name) {
        connect(Parts::button(row, key, QStringLiteral("CLOSE"), name), &QPushButton::clicked, this,
                &QorMainWindowDialogs::fixDialogClose);
    };
    // The suffix keeps the button names apart where the pair appears twice: "FurtherUpdate" gives
    // "cancelFurtherUpdate" and "continueFurtherUpdate", "ConfigurationLost" gives
    // "cancelConfigurationLost" and "continueConfigurationLost".
    auto furtherUpdateButtons = [this](QWidget* row, const QString& cancelKey, const QString& continueKey,
                                       const QString& suffix) {
        connect(Parts::button(row, cancelKey, QStringLiteral("CANCEL"), QStringLiteral("cancel") + suffix),
                &QPushButton::clicked, this, &QorMainWindowDialogs::fixDialogClose);
        connect(Parts::button(row, continueKey, QStringLiteral("CONTINUE"), QStringLiteral("continue") + suffix),
                &QPushButton::clicked, this, &QorMainWindowDialogs::continueToBundleUpdateClicked);
    };
    const QString furtherText = QStringLiteral(
        "A firmware update is available for additional components of the connected bike.\nTo ensure to always get the "
        "best performance out of the drive system, perform also this update.");

    // As the first page added, this panel is the current one of a freshly built dialog. Select the
    // wanted panel before opening the dialog, or this message is what appears.
    QWidget* disabled = Parts::panel(m_parentPane, QStringLiteral("driveSystemDisabledBox"));
    Parts::heading(disabled, QStringLiteral("main_view.drive_system_disabled_dial.heading"),
                   QStringLiteral("UPDATE PROCESS INCOMPLETE"), QStringLiteral("CANCEL"), Parts::red());
    Parts::line(
        disabled, QStringLiteral("main_view.drive_system_disabled_dial.msg1"),
        QStringLiteral(
            "As the mandatory motor firmware update process could not be completed, the drive system has been disabled."));
    Parts::line(
        disabled, QStringLiteral("main_view.drive_system_disabled_dial.msg2"),
        QStringLiteral(
            "To re-enable the drive system, reconnect the bike to the Gantrel and follow the instructions for the update process."));
    closeButton(Parts::buttonRow(disabled), QStringLiteral("main_view.drive_system_disabled_dial.button_close"),
                QStringLiteral("closeDisabled"));
    // Being a child of the pane does not make a panel a page. Without addWidget its index would be
    // -1 and selectProminentContainer would ignore it.
    m_parentPane->addWidget(disabled);

    QWidget* patch = Parts::panel(m_parentPane, QStringLiteral("securityPatchNeededBox"));
    Parts::heading(patch, QStringLiteral("main_view.patch_needed_dial.heading"),
                   QStringLiteral("MANDATORY FIRMWARE UPDATE"), QStringLiteral("REFRESH"), Parts::orange());
    Parts::line(
        patch, QStringLiteral("main_view.patch_needed_dial.msg1"),
        QStringLiteral(
            "Please follow the instructions carefully and do not disconnect the bike at any time while the update is in progress."));
    Parts::line(
        patch, QStringLiteral("main_view.patch_needed_dial.msg2"),
        QStringLiteral(
            "If the update is not installed, the drive system will be disabled until the update has been completed."));
    QWidget* patchRow = Parts::buttonRow(patch);
    // Neither answer closes the dialog or changes the panel here; both only send a signal, and the
    // receiver decides what is shown next.
    connect(Parts::button(patchRow, QStringLiteral("main_view.patch_needed_dial.button_cancel"),
                          QStringLiteral("CANCEL"), QStringLiteral("flashFixNoConsentButton")),
            &QPushButton::clicked, this, &QorMainWindowDialogs::flashFixNoConsentClicked);
    connect(Parts::button(patchRow, QStringLiteral("main_view.patch_needed_dial.button_continue"),
                          QStringLiteral("CONTINUE"), QStringLiteral("flashFixConsentButton")),
            &QPushButton::clicked, this, &QorMainWindowDialogs::flashFixConsentClicked);
    m_parentPane->addWidget(patch);

    QWidget* wait = Parts::panel(m_parentPane, QStringLiteral("waitBox"));
    Parts::heading(wait, QStringLiteral("main_view.wait_dial.heading"), QStringLiteral("UPDATE IN PROGRESS"), QString(),
                   {});
    Parts::line(wait, QStringLiteral("main_view.wait_dial.msg1"), QStringLiteral("Motor firmware update in progress."));
    Parts::line(wait, QStringLiteral("main_view.wait_dial.msg2"), QStringLiteral("This can take up to 2 minutes."));
    Parts::line(wait, QStringLiteral("main_view.wait_dial.msg3"), QStringLiteral("Please do not disconnect the bike."));
    // The indicator and the motor's bar share one place; the flash fix brings one to the front.
    auto* waitPanes = new QStackedWidget(wait);
    waitPanes->setObjectName(QStringLiteral("waitPanes"));
    // Each indicator sits in a pane of its own, because bringToFront needs a direct page of the
    // stack. Pass it the names ending in "Pane", not those of the bars.
    QWidget* indicatorPane = Parts::panel(waitPanes, QStringLiteral("waitFixProgressIndicatorPane"), 0);
    auto* spinner = new QProgressBar(indicatorPane);
    spinner->setObjectName(QStringLiteral("waitFixProgressIndicator"));
    spinner->setRange(0, 0);
    spinner->setFixedSize(100, 100);
    spinner->setTextVisible(false);
    indicatorPane->layout()->addWidget(spinner);
    indicatorPane->layout()->setAlignment(spinner, Qt::AlignHCenter);
    // From here on the spinner follows the enabled state of waitBox, so selectProminentContainer
    // starts and stops it without knowing about it.
    followEnabledState(spinner);
    QWidget* barPane = Parts::panel(waitPanes, QStringLiteral("motorProgressBarPane"), 0);
    auto* motorBar = new QProgressBar(barPane);
    motorBar->setObjectName(QStringLiteral("motorProgressBar"));
    motorBar->setFixedWidth(350);
    // Progress is set in thousandths: a fraction of 0.25 is the value 250.
    motorBar->setRange(0, kMotorBarRange);
    motorBar->setValue(0);
    motorBar->hide(); // hidden while its progress is 0
    // valueChanged fires only when the value differs from the last one, so the starting 0 would
    // not hide the bar and hide() is called explicitly above. Afterwards 250 shows it and a return
    // to 0 hides it again.
    connect(motorBar, &QProgressBar::valueChanged, motorBar, [motorBar](int v) { motorBar->setVisible(v > 0); });
    barPane->layout()->addWidget(motorBar);
    barPane->layout()->setAlignment(motorBar, Qt::AlignHCenter);
    // Added first, so the spinner is in front until the motor's bar is brought forward.
    waitPanes->addWidget(indicatorPane);
    waitPanes->addWidget(barPane);
    wait->layout()->addWidget(waitPanes);
    m_parentPane->addWidget(wait);

    QWidget* settings = Parts::panel(m_parentPane, QStringLiteral("waitUpdateSettingsBox"));
    Parts::heading(settings, QStringLiteral("main_view.wait2_dial.heading"), QStringLiteral("UPDATING SETTINGS"),
                   QString(), {});
    Parts::line(settings, QStringLiteral("main_view.wait2_dial.msg1"),
                QStringLiteral("The configuration of the bike is being updated."));
    Parts::line(settings, QStringLiteral("main_view.wait2_dial.msg2"),
                QStringLiteral("Please do not disconnect the bike!"));
    auto* settingsSpinner = new QProgressBar(settings);
    settingsSpinner->setObjectName(QStringLiteral("waitUpdateSettingsProgressIndicator"));
    settingsSpinner->setRange(0, 0);
    settingsSpinner->setFixedSize(100, 100);
    settingsSpinner->setTextVisible(false);
    // The same coupling as in waitBox: disabling the settings panel halts its spinner.
    followEnabledState(settingsSpinner);
    settings->layout()->addWidget(settingsSpinner);
    m_parentPane->addWidget(settings);

    QWidget* interrupted = Parts::panel(m_parentPane, QStringLiteral("recoveryInterruptedBox"));
    Parts::heading(interrupted, QStringLiteral("main_view.recovery_interrupted.heading"),
                   QStringLiteral("CONFIGURATION INCOMPLETE"), QStringLiteral("CANCEL"), Parts::red());
    Parts::line(interrupted, QStringLiteral("main_view.recovery_interrupted.msg1"),
                QStringLiteral("By canceling the process, the configuration of the bike could not be updated."));
    Parts::line(interrupted, QStringLiteral("main_view.recovery_interrupted.msg2"),
                QStringLiteral("Please repeat the process by reconnecting the bike."));
    Parts::line(interrupted, QStringLiteral("main_view.recovery_interrupted.msg3"),
                QStringLiteral("If you need help, contact a VELKO dealer."),
                QStringLiteral("lblInterruptedContactDealer"));
    closeButton(Parts::buttonRow(interrupted), QStringLiteral("main_view.recovery_interrupted_close"),
                QStringLiteral("closeInterrupted"));
    m_parentPane->addWidget(interrupted);

    QWidget* success = Parts::panel(m_parentPane, QStringLiteral("successBox"), 0);
    // One success message: the base of its object name, its translation key and its English text.
    // The strings are read with fromLatin1, so a new entry must stay within Latin-1.
    struct Variant
    {
        const char* name;
        const char* key;
        const char* english;
    };
    const Variant variants[] = {
        {"motorUpdated", "main_view.result_dial.fw_updated",
         "The motor update was successfully installed - the bike is ready to ride!"},
        {"motorUpdatedRecovered", "main_view.result_dial.fw_updated_recovered",
         "The motor update was successfully installed and the bike configuration is updated - the bike is ready to ride!"},
        {"onlyRecovered", "main_view.result_dial.conf_recovered",
         "The bike configuration was successfully updated - the bike is ready to ride!"},
    };
    auto* successStack = new QStackedWidget(success);
    successStack->setObjectName(QStringLiteral("successStack"));
    success->layout()->addWidget(successStack);
    // Builds two sub-panels with three messages each, six message panels in total. False comes
    // first, so "noFurtherUpdate" is in front until another page is chosen.
    for (bool further : {false, true}) {
        // The suffix sits on the variant without a further update: "motorUpdated" is the message
        // that also offers one, "motorUpdatedNoFurtherUpdate" the one that does not. The stacks
        // follow suit, as "variantStack" and "variantStackNoFurtherUpdate".
        const QString suffix = further ? QString() : QStringLiteral("NoFurtherUpdate");
        QWidget* sub = Parts::panel(successStack,
                                    further ? QStringLiteral("furtherUpdate") : QStringLiteral("noFurtherUpdate"));
        Parts::heading(sub, QStringLiteral("main_view.result_dial.heading"), QStringLiteral("UPDATE COMPLETED"),
                       QStringLiteral("CHECK_CIRCLE"), Parts::green(),
                       further ? QStringLiteral("lblSuccessFurtherUpdateHeader")
                               : QStringLiteral("lblSuccessNoFurtherUpdateHeader"));
        auto* variantStack = new QStackedWidget(sub);
        variantStack->setObjectName(QStringLiteral("variantStack") + suffix);
        for (const auto& v : variants) {
            QWidget* variant = Parts::panel(variantStack, QString::fromLatin1(v.name) + suffix, 0);
            Parts::line(variant, QString::fromLatin1(v.key), QString::fromLatin1(v.english));
            if (further)
                Parts::line(variant, QStringLiteral("main_view.result_dial.further_update"), furtherText);
            // The stretch takes the spare height, so a short message stays at the top of a stack
            // sized for the longest one. It relies on Parts::panel giving the panel a QVBoxLayout;
            // with another layout type the cast would be null.
            qobject_cast<QVBoxLayout*>(variant->layout())->addStretch(1);
            variantStack->addWidget(variant);
        }
        sub->layout()->addWidget(variantStack);
        // The buttons belong to the sub-panel and not to the messages, so one row serves all three
        // and stays put when the message changes.
        QWidget* row = Parts::buttonRow(sub);
        if (further)
            furtherUpdateButtons(row, QStringLiteral("main_view.result_dial.button_cancel"),
                                 QStringLiteral("main_view.result_dial.button_continue"),
                                 QStringLiteral("FurtherUpdate"));
        else
            closeButton(row, QStringLiteral("main_view.result_dial.button_close"),
                        QStringLiteral("closeNoFurtherUpdate"));
        successStack->addWidget(sub);
    }
    m_parentPane->addWidget(success);

    QWidget* lost = Parts::panel(m_parentPane, QStringLiteral("configurationLostBox"), 0);
    auto* lostStack = new QStackedWidget(lost);
    lostStack->setObjectName(QStringLiteral("configurationLostStack"));
    lost->layout()->addWidget(lostStack);
    // Here true comes first, the reverse of the success panel: "configurationLostFurtherUpdate" is
    // in front by default. Callers should choose the page explicitly instead of relying on the
    // order.
    for (bool further : {true, false}) {
        QWidget* sub = Parts::panel(lostStack, further ? QStringLiteral("configurationLostFurtherUpdate")
                                                       : QStringLiteral("configurationLostNoFurtherUpdate"));
        Parts::heading(sub, QStringLiteral("main_view.configuration_incomplete_dial.heading"),
                       QStringLiteral("CONFIGURATION INCOMPLETE"), QStringLiteral("INFO"), Parts::orange());
        Parts::line(
            sub, QStringLiteral("main_view.configuration_incomplete_dial.msg1"),
            QStringLiteral(
                "Unfortunately, the update of the configuration of your bike could not be completed. There is no need to "
                "worry, the bike is still safe to ride and roadworthy."));
        // The sentence is split into a label and a flat button styled as a link, laid side by
        // side, so that the link's click is an ordinary button signal. The space added after the
        // text separates the two parts.
        auto* flow = new QWidget(sub);
        auto* flowLayout = new QHBoxLayout(flow);
        flowLayout->setContentsMargins(0, 0, 0, 0);
        auto* text = new QLabel(
            Utilities::getLocalizedString(
                QStringLiteral("main_view.configuration_incomplete_dial.msg2"),
                QStringLiteral("To complete the configuration and get the best performance, please contact the"))
                + u' ',
            flow);
        // Plain text shows any markup in a translation literally instead of letting the label
        // interpret it.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        auto* link =
            new QPushButton(Utilities::getLocalizedString(QStringLiteral("main_view.configuration_incomplete_dial.msg3"),
                                                          QStringLiteral("VELKO support.")),
                            flow);
        link->setFlat(true);
        link->setStyleSheet(QStringLiteral(
            "QPushButton { background: transparent; border: none; color: #007FFF; text-decoration: underline; padding: 0; }"));
        link->setCursor(Qt::PointingHandCursor);
        link->setObjectName(QStringLiteral("velkoSupportLink"));
        // Made once for each of the two sub-panels, and both links send the same signal.
        connect(link, &QPushButton::clicked, this, &QorMainWindowDialogs::supportLinkClicked);
        // The stretch factor gives the text the spare width to wrap in, while the link keeps to
        // the width it needs.
        flowLayout->addWidget(text, 1);
        flowLayout->addWidget(link);
        sub->layout()->addWidget(flow);
        // Uses the same key and text as the success panel, so one translation covers both places.
        if (further)
            Parts::line(sub, QStringLiteral("main_view.result_dial.further_update"), furtherText);
        QWidget* row = Parts::buttonRow(sub);
        if (further)
            furtherUpdateButtons(row, QStringLiteral("main_view.result_dial.button_cancel"),
                                 QStringLiteral("main_view.result_dial.button_continue"),
                                 QStringLiteral("ConfigurationLost"));
        else
            closeButton(row, QStringLiteral("main_view.configuration_incomplete_dial.button_close"),
                        QStringLiteral("closeConfigurationLost"));
        lostStack->addWidget(sub);
    }
    m_parentPane->addWidget(lost);
    return box;
}

} // namespace gantrel::core::controllers
