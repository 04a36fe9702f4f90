#pragma once
// The main window's own dialogs, notices and indicators: the two online-update dialogs, the
// multi-panel flash-fix dialog, the session-expired dialog and the CAN set-up dialog (overlay
// dialogs over the main window's root stack, each built when first asked for after a layout of
// the main view and built afresh after the next layout), the
// rule whether a window-wide alert may be shown, the logout confirmation, the about window, the
// contact links, the end of a session and the connection indicator. UI thread, except
// canShowGlobalAlert.

#include "core/auth/AuthRoles.h"
#include "core/helpers/MessageBundle.h"
#include "core/helpers/ProductFamily.h"
#include "core/helpers/ui/MaterialDialog.h"

#include <QObject>
#include <QPointer>
#include <QStackedWidget>

#include <functional>
#include <optional>

class QLabel;

namespace gantrel::core::controllers {

class MainWindowDialogs : public QObject
{
    Q_OBJECT
public:
    // What the dialogs need of the rest of the program; every hook has a working default.
    struct Hooks {
        std::function<bool()> updaterRunning;   // a family's updater (or other job) is running
        std::function<bool()> flashFixRunning;  // the motor flash fix is running
        std::function<void(const QString&)> openUrl;
        std::function<void()> logout;           // the edition's logout
        std::function<void(int)> exitProcess;
        std::function<int()> openWindowCount;   // windows of the program now showing
        // Fills the CAN set-up dialog's body once that dialog is built; `dialog` closes it.
        std::function<void(QWidget* body, helpers::ui::MaterialDialog* dialog)> fillConnectivitySetup;
    };
    struct AlertConditions {
        auth::AuthRoles role = auth::AuthRoles::BASIC;
        bool updaterRunning = false;
        bool flashFixRunning = false;
        int openWindows = 1;
        std::optional<int> activePageFlags; // absent: no active page
    };
    // The motor progress bar runs from 0 to this value (1.0 of the motor's update).
    static constexpr int kMotorBarRange = 1000;
    // Page flag value that forbids window-wide alerts on its page.
    static constexpr int kNoGlobalAlertFlag = 4;

    MainWindowDialogs(QWidget* rootStack, QWidget* mainView, Hooks hooks = {}, QObject* parent = nullptr);
    ~MainWindowDialogs() override;

    // Drops the dialogs of an earlier layout (each of the five is built over the root stack when
    // first asked for) and prepares the connection indicator.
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
    void fixDialogClose();

    // The contact page of the role: the dealer portal for DEALER, the maker's site otherwise;
    // "de" when the bundle's language is German, else "en".
    static QString contactFormUrl(auth::AuthRoles role, const QString& bundleLanguage);
    static QString supportUrl();
    // The two web addresses: deployment settings "web.site" and "web.dealerPortal", with the
    // maker's public addresses as defaults (no trailing slash).
    static QString siteAddress();
    static QString dealerPortalAddress();

    // Each dialog is built when first asked for (null before the first createDialoges).
    helpers::ui::MaterialDialog* onlineDialog();
    helpers::ui::MaterialDialog* onlineWarningDialog();
    helpers::ui::MaterialDialog* fwFlashFixDialog();
    helpers::ui::MaterialDialog* sessionExpiredDialog();
    helpers::ui::MaterialDialog* connectivitySetupDialog();
    QStackedWidget* parentPane();
    // A named widget in any of the five dialogs (all of them built).
    QWidget* body(const QString& objectName);
    // A named control of the flash-fix dialog (panels, sub-panels, labels, indicators).
    QWidget* flashFixWidget(const QString& objectName);
    // Brings a pane of one of the flash-fix dialog's inner stacks to the front; a widget that is
    // not such a pane changes nothing.
    static void bringToFront(QWidget* pane);
    QWidget* connectedLed() const { return m_connectedLed; }
    QWidget* notConnectedLed() const { return m_notConnectedLed; }
    QLabel* connectedLabel() const { return m_connectedLabel; }

signals:
    // Button actions that the online check, the flash fix and the CAN set-up handle.
    void fwUpdateClicked();
    void skipFwUpdateClicked();
    void flashFixConsentClicked();
    void flashFixNoConsentClicked();
    void continueToBundleUpdateClicked();

private:
    QWidget* buildOnlineDialogBox();
    QWidget* buildOnlineWarningConfirmBox();
    QWidget* buildFlashFixDialogBox();
    QWidget* buildSessionExpiredVbox();
    QWidget* buildConnectivitySetupDialogBox();
    void buildIndicator();
    // Puts a built dialog over the root stack.
    helpers::ui::MaterialDialog* overRootStack(helpers::ui::MaterialDialog* dialog) const;

    QPointer<QWidget> m_rootStack;
    QPointer<QWidget> m_mainView;
    Hooks m_hooks;
    bool m_laidOut = false; // createDialoges has run: the dialogs may be built
    QPointer<helpers::ui::MaterialDialog> m_onlineDialog;
    QPointer<helpers::ui::MaterialDialog> m_onlineWarningDialog;
    QPointer<helpers::ui::MaterialDialog> m_fwFlashFixDialog;
    QPointer<helpers::ui::MaterialDialog> m_sessionExpiredDialog;
    QPointer<helpers::ui::MaterialDialog> m_connectivitySetupDialog;
    QPointer<QStackedWidget> m_parentPane;
    QPointer<QWidget> m_connectedLed;
    QPointer<QWidget> m_notConnectedLed;
    QPointer<QLabel> m_connectedLabel;
};

} // namespace gantrel::core::controllers
