#include "core/controllers/MainWindowDialogs.h"
#include "utility/OutputConsole.h"

#include "core/controllers/AboutDialogController.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/popups/Confirmation.h"
#include "core/helpers/ui/MaterialIcon.h"
#include "utility/NativeUtils.h"
#include "utility/Secrets.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace gantrel::core::controllers {

using helpers::Utilities;
using helpers::ui::MaterialDialog;
using helpers::ui::MaterialIcon;

namespace {

const QColor kOrange(QStringLiteral("#f39200"));
const QColor kRed(QStringLiteral("#d32f2f"));
const QColor kGreen(QStringLiteral("#76B72A"));

// A spinning indicator that stands at 0 while disabled and spins again once enabled.
void followEnabledState(QProgressBar* indicator)
{
    class Follower : public QObject
    {
    public:
        using QObject::QObject;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::EnabledChange) {
                auto* bar = static_cast<QProgressBar*>(watched);
                if (bar->isEnabled())
                    bar->setRange(0, 0);
                else {
                    bar->setRange(0, 1);
                    bar->setValue(0);
                }
            }
            return false;
        }
    };
    indicator->installEventFilter(new Follower(indicator));
}

QWidget* panel(QWidget* parent, const QString& name, int padding = 24)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(10);
    return w;
}

QLabel* line(QWidget* parent, const QString& key, const QString& english, const QString& name = QString())
{
    auto* label = new QLabel(key.isEmpty() ? english : Utilities::getLocalizedString(key, english), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    parent->layout()->addWidget(label);
    return label;
}

QLabel* heading(QWidget* parent, const QString& key, const QString& english, const QString& glyph,
                const QColor& colour, const QString& name = QString())
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(key.isEmpty() ? english : Utilities::getLocalizedString(key, english), row);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    if (!name.isEmpty())
        label->setObjectName(name);
    layout->addWidget(label, 1);
    if (!glyph.isEmpty())
        layout->addWidget(new MaterialIcon(glyph, colour, 30, row));
    parent->layout()->addWidget(row);
    return label;
}

QWidget* buttonRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 15, 0, 0);
    layout->addStretch(1);
    parent->layout()->addWidget(row);
    return row;
}

QPushButton* button(QWidget* row, const QString& key, const QString& english, const QString& name)
{
    auto* b = new QPushButton(key.isEmpty() ? english : Utilities::getLocalizedString(key, english), row);
    b->setObjectName(name);
    b->setAutoDefault(false);
    // The dialog card greys every button; ours keep the window's colours: the answers that
    // decline (SKIP, CANCEL) white with blue text, the others blue.
    const bool declines = english == QLatin1String("SKIP") || english == QLatin1String("CANCEL");
    b->setStyleSheet(declines ? QStringLiteral("QPushButton { background: #FFFFFF; color: #007FFF; border: 1px solid #007FFF; }")
                              : QStringLiteral("QPushButton { background: #007FFF; color: #FFFFFF; border: 1px solid #007FFF; }"
                                               "QPushButton:hover { background: #1A8CFF; }"));
    row->layout()->addWidget(b);
    return b;
}

int defaultWindowCount()
{
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = w->windowType();
        if (w->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            ++count;
    }
    return count;
}

QString setting(const QString& name, const QString& fallback)
{
    try {
        if (auto value = utility::Secrets::instance().findSetting(name))
            return value->endsWith(u'/') ? value->chopped(1) : *value;
    } catch (...) {
    }
    return fallback;
}

} // namespace

MainWindowDialogs::MainWindowDialogs(QWidget* rootStack, QWidget* mainView, Hooks hooks, QObject* parent)
    : QObject(parent), m_rootStack(rootStack), m_mainView(mainView), m_hooks(std::move(hooks))
{
    if (!m_hooks.updaterRunning)
        m_hooks.updaterRunning = [] { return false; };
    if (!m_hooks.flashFixRunning)
        m_hooks.flashFixRunning = [] { return false; };
    if (!m_hooks.openUrl)
        m_hooks.openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
    if (!m_hooks.exitProcess)
        m_hooks.exitProcess = [](int status) {
            QCoreApplication::exit(status);
            std::exit(status);
        };
    if (!m_hooks.openWindowCount)
        m_hooks.openWindowCount = defaultWindowCount;
}

MainWindowDialogs::~MainWindowDialogs() = default;

// ---- dialogs -------------------------------------------------------------------------------

void MainWindowDialogs::createDialoges()
{
    // The bodies are built afresh with each main view; an open dialog of the old view goes with it.
    for (auto* dialog : {m_onlineDialog.data(), m_onlineWarningDialog.data(), m_fwFlashFixDialog.data(),
                         m_sessionExpiredDialog.data(), m_connectivitySetupDialog.data()}) {
        if (dialog != nullptr)
            dialog->deleteLater();
    }
    m_onlineDialog = nullptr;
    m_onlineWarningDialog = nullptr;
    m_fwFlashFixDialog = nullptr;
    m_sessionExpiredDialog = nullptr;
    m_connectivitySetupDialog = nullptr;
    m_parentPane = nullptr;
    // The first window shows none of the dialogs: each is built when first asked for.
    m_laidOut = true;
    buildIndicator();
}

MaterialDialog* MainWindowDialogs::overRootStack(MaterialDialog* dialog) const
{
    dialog->setDialogContainer(m_rootStack);
    return dialog;
}

MaterialDialog* MainWindowDialogs::onlineDialog()
{
    if (!m_onlineDialog && m_laidOut)
        m_onlineDialog = overRootStack(Utilities::createDialog(buildOnlineDialogBox(), false, 0));
    return m_onlineDialog;
}

MaterialDialog* MainWindowDialogs::onlineWarningDialog()
{
    if (!m_onlineWarningDialog && m_laidOut)
        m_onlineWarningDialog = overRootStack(Utilities::createDialog(buildOnlineWarningConfirmBox(), false, 0));
    return m_onlineWarningDialog;
}

MaterialDialog* MainWindowDialogs::fwFlashFixDialog()
{
    if (!m_fwFlashFixDialog && m_laidOut) {
        m_fwFlashFixDialog = overRootStack(Utilities::createDialogNoPadding(buildFlashFixDialogBox(), false));
        // The flash-fix dialog is enabled whenever it opens.
        QPointer<MaterialDialog> flashFix = m_fwFlashFixDialog;
        connect(m_fwFlashFixDialog, &MaterialDialog::opened, m_fwFlashFixDialog, [flashFix] {
            if (flashFix)
                flashFix->setEnabled(true);
        });
    }
    return m_fwFlashFixDialog;
}

MaterialDialog* MainWindowDialogs::sessionExpiredDialog()
{
    if (!m_sessionExpiredDialog && m_laidOut)
        m_sessionExpiredDialog = overRootStack(Utilities::createDialogNoPadding(buildSessionExpiredVbox(), false));
    return m_sessionExpiredDialog;
}

MaterialDialog* MainWindowDialogs::connectivitySetupDialog()
{
    if (!m_connectivitySetupDialog && m_laidOut) {
        QWidget* box = buildConnectivitySetupDialogBox();
        m_connectivitySetupDialog = overRootStack(Utilities::createDialogNoPadding(box, false));
        // The virtual-interface section exists on Linux only.
        if (utility::NativeUtils::platform().os != utility::NativeUtils::OS::LINUX) {
            if (QWidget* vCan = box->findChild<QWidget*>(QStringLiteral("vCANStack")))
                delete vCan;
        }
        if (m_hooks.fillConnectivitySetup)
            m_hooks.fillConnectivitySetup(box, m_connectivitySetupDialog);
    }
    return m_connectivitySetupDialog;
}

QStackedWidget* MainWindowDialogs::parentPane()
{
    fwFlashFixDialog(); // the pane is part of the flash-fix dialog's body
    return m_parentPane;
}

QWidget* MainWindowDialogs::flashFixWidget(const QString& objectName)
{
    MaterialDialog* dialog = fwFlashFixDialog();
    if (!dialog || !dialog->content())
        return nullptr;
    QWidget* box = dialog->content();
    return box->objectName() == objectName ? box : box->findChild<QWidget*>(objectName);
}

void MainWindowDialogs::bringToFront(QWidget* pane)
{
    if (auto* stack = pane ? qobject_cast<QStackedWidget*>(pane->parentWidget()) : nullptr)
        stack->setCurrentWidget(pane);
}

QWidget* MainWindowDialogs::body(const QString& objectName)
{
    for (auto* dialog : {onlineDialog(), onlineWarningDialog(), fwFlashFixDialog(), sessionExpiredDialog(),
                         connectivitySetupDialog()}) {
        if (dialog == nullptr)
            continue;
        if (dialog->content() && dialog->content()->objectName() == objectName)
            return dialog->content();
        if (auto* found = dialog->findChild<QWidget*>(objectName))
            return found;
    }
    return nullptr;
}

QWidget* MainWindowDialogs::buildOnlineDialogBox()
{
    QWidget* box = panel(nullptr, QStringLiteral("onlineDialogBox"));
    heading(box, QStringLiteral("main_view.online_dial.heading"), QStringLiteral("UPDATE AVAILABLE"), QStringLiteral("INFO"), kOrange);
    line(box, QStringLiteral("main_view.online_dial.msg1"),
         QStringLiteral("A free online Update is available for the connected QUORRA drive system."));
    line(box, QStringLiteral("main_view.online_dial.msg2"), QStringLiteral("For best product experience, please update now!"),
         QStringLiteral("updateMsgLbl2"));
    QWidget* row = buttonRow(box);
    QPushButton* skip = button(row, QStringLiteral("main_view.online_dial.skip_btn"), QStringLiteral("SKIP"), QStringLiteral("skipFwUpdateButton"));
    QPushButton* update = button(row, QStringLiteral("main_view.online_dial.update_btn"), QStringLiteral("UPDATE"), QStringLiteral("fwUpdateButton"));
    update->setDefault(true);
    connect(skip, &QPushButton::clicked, this, &MainWindowDialogs::skipFwUpdateClicked);
    connect(update, &QPushButton::clicked, this, &MainWindowDialogs::fwUpdateClicked);
    return box;
}

QWidget* MainWindowDialogs::buildOnlineWarningConfirmBox()
{
    QWidget* box = panel(nullptr, QStringLiteral("onlineWarningConfirmBox"));
    heading(box, QStringLiteral("main_view.online_warning_dial.heading"), QStringLiteral("WARNING"), QStringLiteral("INFO"), kOrange);
    line(box, QStringLiteral("main_view.online_warning_dial.msg1"),
         QStringLiteral("To obtain the best functionality of your drive system, it should always be operated with the latest Firmware."));
    line(box, QStringLiteral("main_view.online_warning_dial.msg2"),
         QStringLiteral("We therefore highly recommend to update the drive system right away!"));
    QWidget* row = buttonRow(box);
    QPushButton* skip = button(row, QStringLiteral("main_view.online_warning_dial.skip_btn"), QStringLiteral("SKIP"), QStringLiteral("skipFwUpdate1Button"));
    QPushButton* update = button(row, QStringLiteral("main_view.online_warning_dial.update_btn"), QStringLiteral("UPDATE"), QStringLiteral("fwUpdateButton1"));
    connect(skip, &QPushButton::clicked, this, [this] {
        if (m_onlineWarningDialog)
            m_onlineWarningDialog->close(); // skipFwUpdate1
    });
    connect(update, &QPushButton::clicked, this, &MainWindowDialogs::fwUpdateClicked);
    return box;
}

QWidget* MainWindowDialogs::buildFlashFixDialogBox()
{
    QWidget* box = panel(nullptr, QStringLiteral("flashFixDialogBox"), 0);
    m_parentPane = new QStackedWidget(box);
    m_parentPane->setObjectName(QStringLiteral("parentPane"));
    m_parentPane->setFixedWidth(550);
    box->layout()->addWidget(m_parentPane);
    auto closeButton = [this](QWidget* row, const QString& key, const QString& name) {
        connect(button(row, key, QStringLiteral("CLOSE"), name), &QPushButton::clicked, this, &MainWindowDialogs::fixDialogClose);
    };
    auto furtherUpdateButtons = [this](QWidget* row, const QString& cancelKey, const QString& continueKey, const QString& suffix) {
        connect(button(row, cancelKey, QStringLiteral("CANCEL"), QStringLiteral("cancel") + suffix), &QPushButton::clicked, this,
                &MainWindowDialogs::fixDialogClose);
        connect(button(row, continueKey, QStringLiteral("CONTINUE"), QStringLiteral("continue") + suffix), &QPushButton::clicked,
                this, &MainWindowDialogs::continueToBundleUpdateClicked);
    };
    const QString furtherText = QStringLiteral(
        "A firmware update is available for additional components of the connected bike.\nTo ensure to always get the "
        "best performance out of the drive system, perform also this update.");

    QWidget* disabled = panel(m_parentPane, QStringLiteral("driveSystemDisabledBox"));
    heading(disabled, QStringLiteral("main_view.drive_system_disabled_dial.heading"), QStringLiteral("UPDATE PROCESS INCOMPLETE"), QStringLiteral("CANCEL"), kRed);
    line(disabled, QStringLiteral("main_view.drive_system_disabled_dial.msg1"),
         QStringLiteral("As the mandatory motor firmware update process could not be completed, the drive system has been disabled."));
    line(disabled, QStringLiteral("main_view.drive_system_disabled_dial.msg2"),
         QStringLiteral("To re-enable the drive system, reconnect the bike to the Gantrel and follow the instructions for the update process."));
    closeButton(buttonRow(disabled), QStringLiteral("main_view.drive_system_disabled_dial.button_close"), QStringLiteral("closeDisabled"));
    m_parentPane->addWidget(disabled);

    QWidget* patch = panel(m_parentPane, QStringLiteral("securityPatchNeededBox"));
    heading(patch, QStringLiteral("main_view.patch_needed_dial.heading"), QStringLiteral("MANDATORY FIRMWARE UPDATE"), QStringLiteral("REFRESH"), kOrange);
    line(patch, QStringLiteral("main_view.patch_needed_dial.msg1"),
         QStringLiteral("Please follow the instructions carefully and do not disconnect the bike at any time while the update is in progress."));
    line(patch, QStringLiteral("main_view.patch_needed_dial.msg2"),
         QStringLiteral("If the update is not installed, the drive system will be disabled until the update has been completed."));
    QWidget* patchRow = buttonRow(patch);
    connect(button(patchRow, QStringLiteral("main_view.patch_needed_dial.button_cancel"), QStringLiteral("CANCEL"), QStringLiteral("flashFixNoConsentButton")),
            &QPushButton::clicked, this, &MainWindowDialogs::flashFixNoConsentClicked);
    connect(button(patchRow, QStringLiteral("main_view.patch_needed_dial.button_continue"), QStringLiteral("CONTINUE"), QStringLiteral("flashFixConsentButton")),
            &QPushButton::clicked, this, &MainWindowDialogs::flashFixConsentClicked);
    m_parentPane->addWidget(patch);

    QWidget* wait = panel(m_parentPane, QStringLiteral("waitBox"));
    heading(wait, QStringLiteral("main_view.wait_dial.heading"), QStringLiteral("UPDATE IN PROGRESS"), QString(), {});
    line(wait, QStringLiteral("main_view.wait_dial.msg1"), QStringLiteral("Motor firmware update in progress."));
    line(wait, QStringLiteral("main_view.wait_dial.msg2"), QStringLiteral("This can take up to 2 minutes."));
    line(wait, QStringLiteral("main_view.wait_dial.msg3"), QStringLiteral("Please do not disconnect the bike."));
    // The indicator and the motor's bar share one place; the flash fix brings one to the front.
    auto* waitPanes = new QStackedWidget(wait);
    waitPanes->setObjectName(QStringLiteral("waitPanes"));
    QWidget* indicatorPane = panel(waitPanes, QStringLiteral("waitFixProgressIndicatorPane"), 0);
    auto* spinner = new QProgressBar(indicatorPane);
    spinner->setObjectName(QStringLiteral("waitFixProgressIndicator"));
    spinner->setRange(0, 0);
    spinner->setFixedSize(100, 100);
    spinner->setTextVisible(false);
    indicatorPane->layout()->addWidget(spinner);
    indicatorPane->layout()->setAlignment(spinner, Qt::AlignHCenter);
    followEnabledState(spinner);
    QWidget* barPane = panel(waitPanes, QStringLiteral("motorProgressBarPane"), 0);
    auto* motorBar = new QProgressBar(barPane);
    motorBar->setObjectName(QStringLiteral("motorProgressBar"));
    motorBar->setFixedWidth(350);
    motorBar->setRange(0, kMotorBarRange);
    motorBar->setValue(0);
    motorBar->hide(); // hidden while its progress is 0
    connect(motorBar, &QProgressBar::valueChanged, motorBar, [motorBar](int v) { motorBar->setVisible(v > 0); });
    barPane->layout()->addWidget(motorBar);
    barPane->layout()->setAlignment(motorBar, Qt::AlignHCenter);
    waitPanes->addWidget(indicatorPane);
    waitPanes->addWidget(barPane);
    wait->layout()->addWidget(waitPanes);
    m_parentPane->addWidget(wait);

    QWidget* settings = panel(m_parentPane, QStringLiteral("waitUpdateSettingsBox"));
    heading(settings, QStringLiteral("main_view.wait2_dial.heading"), QStringLiteral("UPDATING SETTINGS"), QString(), {});
    line(settings, QStringLiteral("main_view.wait2_dial.msg1"), QStringLiteral("The configuration of the bike is being updated."));
    line(settings, QStringLiteral("main_view.wait2_dial.msg2"), QStringLiteral("Please do not disconnect the bike!"));
    auto* settingsSpinner = new QProgressBar(settings);
    settingsSpinner->setObjectName(QStringLiteral("waitUpdateSettingsProgressIndicator"));
    settingsSpinner->setRange(0, 0);
    settingsSpinner->setFixedSize(100, 100);
    settingsSpinner->setTextVisible(false);
    followEnabledState(settingsSpinner);
    settings->layout()->addWidget(settingsSpinner);
    m_parentPane->addWidget(settings);

    QWidget* interrupted = panel(m_parentPane, QStringLiteral("recoveryInterruptedBox"));
    heading(interrupted, QStringLiteral("main_view.recovery_interrupted.heading"), QStringLiteral("CONFIGURATION INCOMPLETE"), QStringLiteral("CANCEL"), kRed);
    line(interrupted, QStringLiteral("main_view.recovery_interrupted.msg1"),
         QStringLiteral("By canceling the process, the configuration of the bike could not be updated."));
    line(interrupted, QStringLiteral("main_view.recovery_interrupted.msg2"), QStringLiteral("Please repeat the process by reconnecting the bike."));
    line(interrupted, QStringLiteral("main_view.recovery_interrupted.msg3"), QStringLiteral("If you need help, contact a VELKO dealer."),
         QStringLiteral("lblInterruptedContactDealer"));
    closeButton(buttonRow(interrupted), QStringLiteral("main_view.recovery_interrupted_close"), QStringLiteral("closeInterrupted"));
    m_parentPane->addWidget(interrupted);

    QWidget* success = panel(m_parentPane, QStringLiteral("successBox"), 0);
    struct Variant {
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
    for (bool further : {false, true}) {
        const QString suffix = further ? QString() : QStringLiteral("NoFurtherUpdate");
        QWidget* sub = panel(successStack, further ? QStringLiteral("furtherUpdate") : QStringLiteral("noFurtherUpdate"));
        heading(sub, QStringLiteral("main_view.result_dial.heading"), QStringLiteral("UPDATE COMPLETED"), QStringLiteral("CHECK_CIRCLE"), kGreen,
                further ? QStringLiteral("lblSuccessFurtherUpdateHeader") : QStringLiteral("lblSuccessNoFurtherUpdateHeader"));
        auto* variantStack = new QStackedWidget(sub);
        variantStack->setObjectName(QStringLiteral("variantStack") + suffix);
        for (const auto& v : variants) {
            QWidget* variant = panel(variantStack, QString::fromLatin1(v.name) + suffix, 0);
            line(variant, QString::fromLatin1(v.key), QString::fromLatin1(v.english));
            if (further)
                line(variant, QStringLiteral("main_view.result_dial.further_update"), furtherText);
            qobject_cast<QVBoxLayout*>(variant->layout())->addStretch(1);
            variantStack->addWidget(variant);
        }
        sub->layout()->addWidget(variantStack);
        QWidget* row = buttonRow(sub);
        if (further)
            furtherUpdateButtons(row, QStringLiteral("main_view.result_dial.button_cancel"), QStringLiteral("main_view.result_dial.button_continue"), QStringLiteral("FurtherUpdate"));
        else
            closeButton(row, QStringLiteral("main_view.result_dial.button_close"), QStringLiteral("closeNoFurtherUpdate"));
        successStack->addWidget(sub);
    }
    m_parentPane->addWidget(success);

    QWidget* lost = panel(m_parentPane, QStringLiteral("configurationLostBox"), 0);
    auto* lostStack = new QStackedWidget(lost);
    lostStack->setObjectName(QStringLiteral("configurationLostStack"));
    lost->layout()->addWidget(lostStack);
    for (bool further : {true, false}) {
        QWidget* sub = panel(lostStack, further ? QStringLiteral("configurationLostFurtherUpdate") : QStringLiteral("configurationLostNoFurtherUpdate"));
        heading(sub, QStringLiteral("main_view.configuration_incomplete_dial.heading"), QStringLiteral("CONFIGURATION INCOMPLETE"), QStringLiteral("INFO"), kOrange);
        line(sub, QStringLiteral("main_view.configuration_incomplete_dial.msg1"),
             QStringLiteral("Unfortunately, the update of the configuration of your bike could not be completed. There is no need to "
                            "worry, the bike is still safe to ride and roadworthy."));
        auto* flow = new QWidget(sub);
        auto* flowLayout = new QHBoxLayout(flow);
        flowLayout->setContentsMargins(0, 0, 0, 0);
        auto* text = new QLabel(Utilities::getLocalizedString(QStringLiteral("main_view.configuration_incomplete_dial.msg2"),
                                                              QStringLiteral("To complete the configuration and get the best performance, please contact the")) +
                                    u' ',
                                flow);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        auto* link = new QPushButton(Utilities::getLocalizedString(QStringLiteral("main_view.configuration_incomplete_dial.msg3"),
                                                                   QStringLiteral("VELKO support.")),
                                     flow);
        link->setFlat(true);
        link->setStyleSheet(QStringLiteral(
            "QPushButton { background: transparent; border: none; color: #007FFF; text-decoration: underline; padding: 0; }"));
        link->setCursor(Qt::PointingHandCursor);
        link->setObjectName(QStringLiteral("velkoSupportLink"));
        connect(link, &QPushButton::clicked, this, &MainWindowDialogs::openVelkoSupport);
        flowLayout->addWidget(text, 1);
        flowLayout->addWidget(link);
        sub->layout()->addWidget(flow);
        if (further)
            line(sub, QStringLiteral("main_view.result_dial.further_update"), furtherText);
        QWidget* row = buttonRow(sub);
        if (further)
            furtherUpdateButtons(row, QStringLiteral("main_view.result_dial.button_cancel"), QStringLiteral("main_view.result_dial.button_continue"), QStringLiteral("ConfigurationLost"));
        else
            closeButton(row, QStringLiteral("main_view.configuration_incomplete_dial.button_close"), QStringLiteral("closeConfigurationLost"));
        lostStack->addWidget(sub);
    }
    m_parentPane->addWidget(lost);
    return box;
}

QWidget* MainWindowDialogs::buildSessionExpiredVbox()
{
    QWidget* box = panel(nullptr, QStringLiteral("sessionExpiredVbox"));
    heading(box, QString(), QStringLiteral("SESSION EXPIRED"), QStringLiteral("CANCEL"), kRed);
    line(box, QString(), QStringLiteral("Session is expired please try to log in again"));
    connect(button(buttonRow(box), QString(), QStringLiteral("CLOSE"), QStringLiteral("sessionExpiredCloseButton")),
            &QPushButton::clicked, this, &MainWindowDialogs::sessionExpiredCloseClick);
    return box;
}

QWidget* MainWindowDialogs::buildConnectivitySetupDialogBox()
{
    // The CAN set-up fills this body; it keeps a section for virtual interfaces.
    QWidget* box = panel(nullptr, QStringLiteral("connectivitySetupDialogBox"));
    auto* vCan = new QWidget(box);
    vCan->setObjectName(QStringLiteral("vCANStack"));
    new QVBoxLayout(vCan);
    box->layout()->addWidget(vCan);
    return box;
}

// ---- alerts, logout, about, links, session end ----------------------------------------------

bool MainWindowDialogs::canShowGlobalAlert(const AlertConditions& c)
{
    return (c.role == auth::AuthRoles::BASIC || c.role == auth::AuthRoles::DEALER) && !c.updaterRunning
        && !c.flashFixRunning && c.openWindows == 1 && c.activePageFlags.has_value()
        && (*c.activePageFlags & kNoGlobalAlertFlag) == 0;
}

bool MainWindowDialogs::canShowGlobalAlert(auth::AuthRoles role, std::optional<int> activePageFlags) const
{
    AlertConditions c;
    c.role = role;
    c.updaterRunning = m_hooks.updaterRunning();
    c.flashFixRunning = m_hooks.flashFixRunning();
    c.openWindows = m_hooks.openWindowCount();
    c.activePageFlags = activePageFlags;
    return canShowGlobalAlert(c);
}

void MainWindowDialogs::confirmLogout()
{
    auto logout = m_hooks.logout;
    helpers::popups::Confirmation::show(m_rootStack, QStringLiteral("logout.dialog.heading"), QStringLiteral("logout.dialog.body"),
                                        QStringLiteral("logout.dialog.yes"),
                                        [logout] {
                                            if (logout)
                                                logout();
                                        },
                                        QStringLiteral("logout.dialog.cancel"), [] {});
}

void MainWindowDialogs::menuItemHelpAboutClick()
{
    QWidget* owner = m_mainView ? m_mainView->window() : nullptr;
    AboutDialogController::openWindow(owner, owner != nullptr ? QStringList{owner->styleSheet()} : QStringList{});
}

QString MainWindowDialogs::siteAddress()
{
    return setting(QStringLiteral("web.site"), QStringLiteral("https://www.velko.com"));
}

QString MainWindowDialogs::dealerPortalAddress()
{
    return setting(QStringLiteral("web.dealerPortal"), QStringLiteral("https://dealer.velko.com"));
}

QString MainWindowDialogs::contactFormUrl(auth::AuthRoles role, const QString& bundleLanguage)
{
    const QString language = bundleLanguage == QStringLiteral("de") ? QStringLiteral("de") : QStringLiteral("en");
    if (role == auth::AuthRoles::DEALER)
        return dealerPortalAddress() + u'/' + language + QStringLiteral("/account/login/?next=/") + language
            + QStringLiteral("/support-and-downloads/contact/");
    return siteAddress() + u'/' + language + QStringLiteral("/support/contact/");
}

QString MainWindowDialogs::supportUrl()
{
    return siteAddress() + QStringLiteral("/support/contact/");
}

void MainWindowDialogs::openContactForm(auth::AuthRoles role, const helpers::BundlePtr& bundle)
{
    m_hooks.openUrl(contactFormUrl(role, bundle ? bundle->language() : QString()));
}

void MainWindowDialogs::openVelkoSupport()
{
    m_hooks.openUrl(supportUrl());
}

void MainWindowDialogs::sessionExpiredCloseClick()
{
    utility::OutputConsole::toStandardOutput(QStringLiteral("App shutdown triggered"));
    m_hooks.exitProcess(0);
}

void MainWindowDialogs::fixDialogClose()
{
    if (m_fwFlashFixDialog)
        m_fwFlashFixDialog->close();
}

// ---- connection indicator ------------------------------------------------------------------

void MainWindowDialogs::buildIndicator()
{
    QWidget* status = m_mainView ? m_mainView->findChild<QWidget*>(QStringLiteral("connectionStatus")) : nullptr;
    if (status == nullptr || status->findChild<QWidget*>(QStringLiteral("connectedLed")) != nullptr)
        return;
    QLayout* layout = status->layout();
    if (layout == nullptr)
        layout = new QHBoxLayout(status);
    m_connectedLabel = status->findChild<QLabel*>(QStringLiteral("connectedLabel"));

    auto makeLed = [status, layout](const QString& name, const QColor& colour, const QString& glyph) {
        auto* led = new QWidget(status);
        led->setObjectName(name);
        auto* row = new QHBoxLayout(led);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new MaterialIcon(glyph, colour, 20, led));
        layout->addWidget(led);
        return led;
    };
    m_connectedLed = makeLed(QStringLiteral("connectedLed"), QColor(QStringLiteral("#76B72A")), QStringLiteral("CHECK_CIRCLE"));
    if (m_connectedLabel == nullptr)
        m_connectedLabel = new QLabel;
    m_connectedLabel->setParent(m_connectedLed);
    m_connectedLabel->setObjectName(QStringLiteral("connectedLabel"));
    m_connectedLabel->setTextFormat(Qt::PlainText);
    m_connectedLabel->setProperty("styleClass", QStringLiteral("connected-disconnected-label bold"));
    m_connectedLed->layout()->addWidget(m_connectedLabel);

    m_notConnectedLed = makeLed(QStringLiteral("notConnectedLed"), QColor(QStringLiteral("#d13030")), QStringLiteral("CANCEL"));
    auto* notConnected = new QLabel(Utilities::getLocalizedString(QStringLiteral("led.not_connected"), QStringLiteral("NOT CONNECTED")),
                                    m_notConnectedLed);
    notConnected->setObjectName(QStringLiteral("notConnectedLabel"));
    notConnected->setProperty("styleClass", QStringLiteral("red-text bold"));
    m_notConnectedLed->layout()->addWidget(notConnected);
    // The indicator sits at the left of its band.
    if (auto* box = qobject_cast<QBoxLayout*>(layout))
        box->addStretch(1);
    m_connectedLed->hide();
}

void MainWindowDialogs::updateDeviceConnectedIndicator(helpers::ProductFamily family, bool connected)
{
    if (!m_connectedLed || !m_notConnectedLed)
        return;
    if (connected)
        m_connectedLabel->setText(helpers::name(family) + u' '
                                  + Utilities::getLocalizedString(QStringLiteral("led.connected"), QStringLiteral("CONNECTED")));
    m_connectedLed->setVisible(connected);
    m_notConnectedLed->setVisible(!connected);
}

void MainWindowDialogs::setNotConnectedNote(const QString& note)
{
    auto* label = m_notConnectedLed ? m_notConnectedLed->findChild<QLabel*>(QStringLiteral("notConnectedLabel")) : nullptr;
    if (label == nullptr)
        return;
    label->setText(note.isEmpty() ? Utilities::getLocalizedString(QStringLiteral("led.not_connected"), QStringLiteral("NOT CONNECTED"))
                                  : note);
}

} // namespace gantrel::core::controllers
