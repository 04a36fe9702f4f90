#include "core/controllers/MainWindowDialogs.h"
#include "utility/OutputConsole.h"

#include "core/controllers/AboutDialogController.h"
#include "core/controllers/DialogBoxParts.h"
#include "core/helpers/Utilities.h"
#include "core/helpers/popups/Confirmation.h"
#include "core/helpers/ui/MaterialIcon.h"
#include "utility/NativeUtils.h"
#include "utility/Secrets.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace gantrel::core::controllers {

using helpers::Utilities;
using helpers::ui::MaterialDialog;
using helpers::ui::MaterialIcon;
using Parts = DialogBoxParts;

namespace {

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
    if (!m_hooks.familyJobRunning)
        m_hooks.familyJobRunning = [] { return false; };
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
    for (auto* dialog : {m_sessionExpiredDialog.data(), m_connectivitySetupDialog.data()}) {
        if (dialog != nullptr)
            dialog->deleteLater();
    }
    m_sessionExpiredDialog = nullptr;
    m_connectivitySetupDialog = nullptr;
    // The first window shows none of the dialogs: each is built when first asked for.
    m_laidOut = true;
    buildIndicator();
}

MaterialDialog* MainWindowDialogs::overRootStack(MaterialDialog* dialog) const
{
    dialog->setDialogContainer(m_rootStack);
    return dialog;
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

QWidget* MainWindowDialogs::body(const QString& objectName)
{
    return Parts::find({sessionExpiredDialog(), connectivitySetupDialog()}, objectName);
}

QWidget* MainWindowDialogs::buildSessionExpiredVbox()
{
    QWidget* box = Parts::panel(nullptr, QStringLiteral("sessionExpiredVbox"));
    Parts::heading(box, QString(), QStringLiteral("SESSION EXPIRED"), QStringLiteral("CANCEL"), Parts::red());
    Parts::line(box, QString(), QStringLiteral("Session is expired please try to log in again"));
    connect(Parts::button(Parts::buttonRow(box), QString(), QStringLiteral("CLOSE"),
                          QStringLiteral("sessionExpiredCloseButton")),
            &QPushButton::clicked, this, &MainWindowDialogs::sessionExpiredCloseClick);
    return box;
}

QWidget* MainWindowDialogs::buildConnectivitySetupDialogBox()
{
    // The CAN set-up fills this body; it keeps a section for virtual interfaces.
    QWidget* box = Parts::panel(nullptr, QStringLiteral("connectivitySetupDialogBox"));
    auto* vCan = new QWidget(box);
    vCan->setObjectName(QStringLiteral("vCANStack"));
    new QVBoxLayout(vCan);
    box->layout()->addWidget(vCan);
    return box;
}

// ---- alerts, logout, about, links, session end ----------------------------------------------

bool MainWindowDialogs::canShowGlobalAlert(const AlertConditions& c)
{
    return (c.role == auth::AuthRoles::BASIC || c.role == auth::AuthRoles::DEALER) && !c.familyJobRunning
           && c.openWindows == 1 && c.activePageFlags.has_value() && (*c.activePageFlags & kNoGlobalAlertFlag) == 0;
}

bool MainWindowDialogs::canShowGlobalAlert(auth::AuthRoles role, std::optional<int> activePageFlags) const
{
    AlertConditions c;
    c.role = role;
    c.familyJobRunning = m_hooks.familyJobRunning();
    c.openWindows = m_hooks.openWindowCount();
    c.activePageFlags = activePageFlags;
    return canShowGlobalAlert(c);
}

void MainWindowDialogs::confirmLogout()
{
    auto logout = m_hooks.logout;
    helpers::popups::Confirmation::show(
        m_rootStack, QStringLiteral("logout.dialog.heading"), QStringLiteral("logout.dialog.body"),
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
    m_connectedLed = makeLed(QStringLiteral("connectedLed"), QColor(QStringLiteral("#76B72A")),
                             QStringLiteral("CHECK_CIRCLE"));
    if (m_connectedLabel == nullptr)
        m_connectedLabel = new QLabel;
    m_connectedLabel->setParent(m_connectedLed);
    m_connectedLabel->setObjectName(QStringLiteral("connectedLabel"));
    m_connectedLabel->setTextFormat(Qt::PlainText);
    m_connectedLabel->setProperty("styleClass", QStringLiteral("connected-disconnected-label bold"));
    m_connectedLed->layout()->addWidget(m_connectedLabel);

    m_notConnectedLed = makeLed(QStringLiteral("notConnectedLed"), QColor(QStringLiteral("#d13030")),
                                QStringLiteral("CANCEL"));
    auto* notConnected =
        new QLabel(Utilities::getLocalizedString(QStringLiteral("led.not_connected"), QStringLiteral("NOT CONNECTED")),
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
        m_connectedLabel->setText(
            helpers::name(family) + u' '
            + Utilities::getLocalizedString(QStringLiteral("led.connected"), QStringLiteral("CONNECTED")));
    m_connectedLed->setVisible(connected);
    m_notConnectedLed->setVisible(!connected);
}

void MainWindowDialogs::setNotConnectedNote(const QString& note)
{
    auto* label = m_notConnectedLed ? m_notConnectedLed->findChild<QLabel*>(QStringLiteral("notConnectedLabel"))
                                    : nullptr;
    if (label == nullptr)
        return;
    label->setText(note.isEmpty() ? Utilities::getLocalizedString(QStringLiteral("led.not_connected"),
                                                                  QStringLiteral("NOT CONNECTED"))
                                  : note);
}

} // namespace gantrel::core::controllers
