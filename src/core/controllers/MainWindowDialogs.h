#pragma once
// The main window's own dialogs, notices and indicators, those every family shares: the
// session-expired dialog and the CAN set-up dialog (overlay dialogs over the main window's root
// stack, each built when first asked for after a layout of the main view and built afresh after
// the next layout; a family builds its own over the same root stack), the rule whether a
// window-wide alert may be shown, the logout confirmation, the about window, the contact and
// support links, the end of a session and the connection indicator. UI thread, except
// canShowGlobalAlert.

#include "core/auth/AuthRoles.h"
#include "core/helpers/MessageBundle.h"
#include "core/helpers/ProductFamily.h"
#include "core/helpers/ui/MaterialDialog.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;

namespace gantrel::core::controllers {

class MainWindowDialogs : public QObject
{
    Q_OBJECT
public:
    // What the dialogs need of the rest of the program; every hook has a working default.
    struct Hooks
    {
        std::function<bool()> familyJobRunning; // a family's job (an updater run, a fix) is running
        std::function<void(const QString&)> openUrl;
        std::function<void()> logout; // the edition's logout
        std::function<void(int)> exitProcess;
        std::function<int()> openWindowCount; // windows of the program now showing
        // Fills the CAN set-up dialog's body once that dialog is built; `dialog` closes it.
        std::function<void(QWidget* body, helpers::ui::MaterialDialog* dialog)> fillConnectivitySetup;
    };
    struct AlertConditions
    {
        auth::AuthRoles role = auth::AuthRoles::BASIC;
        bool familyJobRunning = false;
        int openWindows = 1;
        std::optional<int> activePageFlags; // absent: no active page
    };
    // Page flag value that forbids window-wide alerts on its page.
    static constexpr int kNoGlobalAlertFlag = 4;

    MainWindowDialogs(QWidget* rootStack, QWidget* mainView, Hooks hooks = {}, QObject* parent = nullptr);
    ~MainWindowDialogs() override;

    // Drops the dialogs of an earlier layout (each is built over the root stack when first asked
    // for) and prepares the connection indicator.
    void createDialoges();

    static bool canShowGlobalAlert(const AlertConditions& conditions);
    bool canShowGlobalAlert(auth::AuthRoles role, std::optional<int> activePageFlags) const;

    void confirmLogout();
    void menuItemHelpAboutClick();
    void openContactForm(auth::AuthRoles role, const helpers::BundlePtr& bundle);
    void openVelkoSupport();
    void sessionExpiredCloseClick();
    void updateDeviceConnectedIndicator(helpers::ProductFamily family, bool connected);
    // A note shown in place of "NOT CONNECTED" while a unit is present but not usable (waiting
    // in its bootloader); empty: the plain text again.
    void setNotConnectedNote(const QString& note);

    // The contact page of the role: the dealer portal for DEALER, the maker's site otherwise;
    // "de" when the bundle's language is German, else "en".
    static QString contactFormUrl(auth::AuthRoles role, const QString& bundleLanguage);
    static QString supportUrl();
    // The two web addresses: deployment settings "web.site" and "web.dealerPortal", with the
    // maker's public addresses as defaults (no trailing slash).
    static QString siteAddress();
    static QString dealerPortalAddress();

    // Each dialog is built when first asked for (null before the first createDialoges).
    helpers::ui::MaterialDialog* sessionExpiredDialog();
    helpers::ui::MaterialDialog* connectivitySetupDialog();
    // A named widget in either dialog (both of them built).
    QWidget* body(const QString& objectName);
    // The stack the dialogs lie over, where a family puts its own.
    QWidget* rootStack() const { return m_rootStack; }
    QWidget* connectedLed() const { return m_connectedLed; }
    QWidget* notConnectedLed() const { return m_notConnectedLed; }
    QLabel* connectedLabel() const { return m_connectedLabel; }

private:
    QWidget* buildSessionExpiredVbox();
    QWidget* buildConnectivitySetupDialogBox();
    void buildIndicator();
    // Puts a built dialog over the root stack.
    helpers::ui::MaterialDialog* overRootStack(helpers::ui::MaterialDialog* dialog) const;

    QPointer<QWidget> m_rootStack;
    QPointer<QWidget> m_mainView;
    Hooks m_hooks;
    bool m_laidOut = false; // createDialoges has run: the dialogs may be built
    QPointer<helpers::ui::MaterialDialog> m_sessionExpiredDialog;
    QPointer<helpers::ui::MaterialDialog> m_connectivitySetupDialog;
    QPointer<QWidget> m_connectedLed;
    QPointer<QWidget> m_notConnectedLed;
    QPointer<QLabel> m_connectedLabel;
};

} // namespace gantrel::core::controllers
