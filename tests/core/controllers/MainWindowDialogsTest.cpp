// The main window's dialogs, the window-wide alert rule, contact links, logout and the
// connection indicator.
#include "core/controllers/MainWindowDialogs.h"

#include "core/helpers/Utilities.h"
#include "core/helpers/popups/PopUp.h"

#include "support/core/RestoredSources.h"
#include "support/utility/Eventually.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace gantrel::core;
using controllers::MainWindowDialogs;
using helpers::ui::MaterialDialog;

namespace {

using ::gantrel::test::eventually;

// A shown window with a root stack for the dialogs and a status row that holds the connectedLabel
// under the object names the dialogs use. Tests declare it before their MainWindowDialogs, so the
// dialogs object is destroyed first and never outlives the widgets it was given.
struct MainView
{
    // Must stay the first member: members are initialised in declaration order, and the two
    // initialisers below already use it as a parent. Its destructor deletes the child widgets, so
    // the raw pointers need no delete.
    QWidget window;
    QWidget* rootStack = new QWidget(&window);
    QWidget* status = new QWidget(rootStack);
    MainView()
    {
        window.resize(1000, 700);
        rootStack->resize(1000, 700);
        status->setObjectName(QStringLiteral("connectionStatus"));
        auto* layout = new QHBoxLayout(status);
        auto* label = new QLabel(QStringLiteral("%main.not_connected"), status);
        label->setObjectName(QStringLiteral("connectedLabel"));
        layout->addWidget(label);
        // isVisible() is true only when every ancestor is shown too, so without this the indicator
        // test could never see a lit LED.
        window.show();
    }
};

TEST(MainWindowDialogsTest, GlobalAlertRule)
{
    using C = MainWindowDialogs::AlertConditions;
    const auto basic = auth::AuthRoles::BASIC;
    // The fields are role, running family job, number of open windows and flag of the active page.
    // Each refused row differs from the first allowed row in exactly one field, so a failing row
    // points at the condition that broke.
    struct Case
    {
        C conditions;
        bool expected;
    } cases[] = {
        {C{basic, false, 1, 0}, true},
        {C{auth::AuthRoles::DEALER, false, 1, 1}, true},
        {C{auth::AuthRoles::VELKO_SERVICE, false, 1, 0}, false},
        {C{basic, true, 1, 0}, false},  // a family's updater or fix running
        {C{basic, false, 2, 0}, false}, // an update or calibration window is open
        {C{basic, false, 1, 4}, false}, // page flag 4
        {C{basic, false, 1, 5}, false},
        {C{basic, false, 1, std::nullopt}, false}, // no active page
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainWindowDialogs::canShowGlobalAlert(c.conditions), c.expected);

    // From here on the conditions come through the hooks and not from a struct. Two open windows
    // are enough for a refusal, although role and page flag alone would allow the alert.
    MainWindowDialogs::Hooks hooks;
    hooks.openWindowCount = [] { return 2; };
    MainWindowDialogs dialogs(nullptr, nullptr, hooks);
    EXPECT_FALSE(dialogs.canShowGlobalAlert(basic, 0));
    // The hooks are asked at each call.
    bool jobRunning = true;
    hooks.openWindowCount = [] { return 1; };
    // The flag is captured by reference, so flipping it below reaches the object already built:
    // the same call answers false while it is true and true once it is cleared. An answer
    // remembered from the first call would fail here.
    hooks.familyJobRunning = [&] { return jobRunning; };
    MainWindowDialogs asking(nullptr, nullptr, hooks);
    EXPECT_FALSE(asking.canShowGlobalAlert(basic, 0));
    jobRunning = false;
    EXPECT_TRUE(asking.canShowGlobalAlert(basic, 0));
}

TEST(MainWindowDialogsTest, ContactLinks)
{
    // The dealer's language appears twice in the result, in the login path and in the path to
    // continue to after the login; both have to change together.
    const QString dealer = MainWindowDialogs::contactFormUrl(auth::AuthRoles::DEALER, QStringLiteral("de"));
    EXPECT_EQ(dealer,
              MainWindowDialogs::dealerPortalAddress() + "/de/account/login/?next=/de/support-and-downloads/contact/");
    // A basic user's zh falls back to the English page, while the de used further down is kept.
    EXPECT_EQ(MainWindowDialogs::contactFormUrl(auth::AuthRoles::BASIC, QStringLiteral("zh")),
              MainWindowDialogs::siteAddress() + "/en/support/contact/");
    EXPECT_EQ(MainWindowDialogs::supportUrl(), MainWindowDialogs::siteAddress() + "/support/contact/");

    QStringList opened;
    MainWindowDialogs::Hooks hooks;
    // Collects the addresses in the order of the calls, so that no browser is started and one
    // comparison checks both openers.
    hooks.openUrl = [&](const QString& url) { opened << url; };
    MainWindowDialogs dialogs(nullptr, nullptr, hooks);
    // The bundle has no texts; only its language matters here, and it selects the German page.
    dialogs.openContactForm(auth::AuthRoles::BASIC, helpers::MessageBundle::parse("", QStringLiteral("de")));
    dialogs.openVelkoSupport();
    EXPECT_EQ(opened,
              (QStringList{MainWindowDialogs::siteAddress() + "/de/support/contact/", MainWindowDialogs::supportUrl()}));
}

TEST(MainWindowDialogsTest, DialogsOverTheRootStack)
{
    // Set on the class and not on a single dialog, so it comes before the first dialog is built.
    MaterialDialog::setDefaultTimings({0});
    MainView view;
    MainWindowDialogs dialogs(view.rootStack, &view.window);
    dialogs.createDialoges();
    for (MaterialDialog* d : {dialogs.sessionExpiredDialog(), dialogs.connectivitySetupDialog()}) {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->dialogContainer(), view.rootStack);
        EXPECT_FALSE(d->overlayClose());
        EXPECT_EQ(d->transition(), MaterialDialog::Transition::Center);
    }
    EXPECT_NE(dialogs.body(QStringLiteral("vCANStack")), nullptr); // kept on Linux
    EXPECT_NE(dialogs.body(QStringLiteral("sessionExpiredCloseButton")), nullptr);
    EXPECT_EQ(dialogs.rootStack(), view.rootStack);
}

TEST(MainWindowDialogsTest, EachDialogIsBuiltWhenFirstAskedForAndAfreshAfterALayout)
{
    MainView view;
    int fills = 0;
    QWidget* filledBody = nullptr;
    MainWindowDialogs::Hooks hooks;
    // Runs while the setup dialog is being built. The body has to be the dialog's content already
    // at that moment, and the counter tells a new build from a repeated ask.
    hooks.fillConnectivitySetup = [&](QWidget* body, MaterialDialog* dialog) {
        ++fills;
        filledBody = body;
        EXPECT_EQ(dialog->content(), body);
    };
    MainWindowDialogs dialogs(view.rootStack, &view.window, hooks);
    EXPECT_EQ(dialogs.sessionExpiredDialog(), nullptr); // no layout yet
    dialogs.createDialoges();
    // findChildren searches the whole tree below the root stack, so an empty list shows that the
    // layout by itself built no dialog at any depth.
    EXPECT_TRUE(view.rootStack->findChildren<MaterialDialog*>().isEmpty());
    EXPECT_NE(dialogs.connectedLed(), nullptr); // the indicator is part of the first window

    MaterialDialog* setup = dialogs.connectivitySetupDialog();
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->parentWidget(), view.rootStack);
    EXPECT_FALSE(setup->isVisible());
    EXPECT_EQ(filledBody, setup->content());
    // A second ask returns the same dialog and does not fill it again, which would double the
    // contents of its body.
    EXPECT_EQ(dialogs.connectivitySetupDialog(), setup);
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(view.rootStack->findChildren<MaterialDialog*>().size(), 1); // the others wait

    // The next layout drops the dialogs built so far; the next ask builds and fills a new one.
    QPointer<MaterialDialog> old = setup;
    dialogs.createDialoges();
    // The old dialog need not be gone when the layout call returns, hence the wait. QPointer
    // becomes null when its object is destroyed; comparing the old and new addresses would prove
    // nothing, since a new dialog can be given the freed address.
    ASSERT_TRUE(eventually([&] { return old.isNull(); }));
    MaterialDialog* again = dialogs.connectivitySetupDialog();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(fills, 2);
    EXPECT_EQ(filledBody, again->content());
}

TEST(MainWindowDialogsTest, ConnectionIndicator)
{
    MainView view;
    MainWindowDialogs dialogs(view.rootStack, &view.window);
    dialogs.createDialoges();
    // The view supplies only the label, so the LED found here was made by createDialoges.
    ASSERT_NE(dialogs.connectedLed(), nullptr);
    dialogs.updateDeviceConnectedIndicator(helpers::ProductFamily::BRENNA, true);
    EXPECT_EQ(dialogs.connectedLabel()->text(), "BRENNA CONNECTED");
    EXPECT_TRUE(dialogs.connectedLed()->isVisible());
    EXPECT_FALSE(dialogs.notConnectedLed()->isVisible());
    // The indicator shows the last report and keeps no state per family: QUORRA reported as gone
    // turns it off although BRENNA was reported as connected just before.
    dialogs.updateDeviceConnectedIndicator(helpers::ProductFamily::QUORRA, false);
    EXPECT_FALSE(dialogs.connectedLed()->isVisible());
    EXPECT_TRUE(dialogs.notConnectedLed()->isVisible());
}

TEST(MainWindowDialogsTest, LogoutConfirmation)
{
    const gantrel::test::RestoredSources restored;
    MaterialDialog::setDefaultTimings({0});
    helpers::BundlePtr bundle = helpers::MessageBundle::parse(
        "logout.dialog.heading=Logout and Exit\nlogout.dialog.body=Are you sure you want to log out and exit the program?\n"
        "logout.dialog.yes=YES\nlogout.dialog.cancel=CANCEL\n");
    // The sources are static on Utilities and so reach beyond this test. Both lambdas hold the
    // bundle by value and do not depend on the local variable; the heading and button texts
    // checked below come from it.
    helpers::Utilities::setBundleSources([bundle] { return bundle; }, [bundle] { return bundle; });
    MainView view;
    int logouts = 0;
    MainWindowDialogs::Hooks hooks;
    hooks.logout = [&] { ++logouts; };
    MainWindowDialogs dialogs(view.rootStack, &view.window, hooks);
    dialogs.confirmLogout();
    helpers::popups::PopUp* popUp = nullptr;
    // The predicate stores the pop-up it finds, as there may be none at the first poll. The click
    // waits until the dialog is fully open, so it does not fall into the opening transition.
    ASSERT_TRUE(eventually([&] {
        popUp = view.rootStack->findChild<helpers::popups::PopUp*>();
        return popUp != nullptr && popUp->materialDialog()->isFullyOpen();
    }));
    EXPECT_EQ(popUp->headerLabel()->text(), "Logout and Exit");
    EXPECT_EQ(popUp->leftButton()->text(), "CANCEL");
    // The right button confirms and the left one cancels, so swapping them would leave the counter
    // at 0.
    popUp->rightButton()->click();
    EXPECT_EQ(logouts, 1);
}

TEST(MainWindowDialogsTest, SessionEndPrintsAndExitsWithZero)
{
    // Starts at -1 so that an exit with 0 can be told from a hook that was never called. The hook
    // also keeps the test process alive.
    int status = -1;
    MainWindowDialogs::Hooks hooks;
    hooks.exitProcess = [&](int s) { status = s; };
    MainWindowDialogs dialogs(nullptr, nullptr, hooks);
    // Capturing starts right before the call, so that the exact comparison sees nothing but its
    // output; reading the captured text also ends the capture.
    testing::internal::CaptureStdout();
    dialogs.sessionExpiredCloseClick();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "App shutdown triggered\n");
    EXPECT_EQ(status, 0);
}

} // namespace
