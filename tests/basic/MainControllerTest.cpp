// The main window's own dialogs as the shell wires them: the About window from its three
// entries, the logout confirmation, the window-wide alert rule on the live window, the
// connection indicator following the family.
#include "arvion/torvel/Torvel.h"
#include "basic/BasicMainController.h"
#include "core/Page.h"
#include "core/ServiceGantrelApp.h"
#include "core/controllers/MainWindowDialogs.h"
#include "core/helpers/brenna/ValueFormatter.h"
#include "core/helpers/popups/PopUp.h"
#include "core/helpers/popups/PopUpHost.h"
#include "core/settings/Settings.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "support/core/ShellFixture.h"
#include "support/utility/Eventually.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <thread>

using namespace gantrel;
using basic::BasicMainController;
using core::ServiceGantrelApp;
using core::auth::AuthRoles;
using core::helpers::ProductFamily;

namespace {

// The edition's controller with a counted logout and one extra Brenna page whose flags forbid
// window-wide alerts.
class TestMainController : public BasicMainController
{
public:
    // A virtual call made while the base class is being constructed cannot reach the reload()
    // override below, so the constructor adds the extra page itself.
    TestMainController() { addNoAlertPage(); }
    void logout() override { ++logouts; }
    // The base rebuilds the page table first and the extra page is appended afterwards. In the
    // other order the page would not be last, or would be lost with the old table.
    void reload() override
    {
        BasicMainController::reload();
        addNoAlertPage();
    }
    // Relies on the extra page being the last Brenna entry, and on the list not being empty, which
    // constLast() requires. The returned shared pointer keeps the page alive after the temporary
    // list copy is gone.
    std::shared_ptr<core::Page> noAlertPage() const { return m_pages.value(ProductFamily::BRENNA).constLast(); }
    // Counts calls in place of the real logout: the override does not call the base class, so
    // confirming the dialog leaves the test program running its course.
    int logouts = 0;

private:
    void addNoAlertPage()
    {
        // Listed for the two roles that may show alerts on an ordinary page, so that a refusal on
        // this page comes from its flags and not from the role.
        m_pages[ProductFamily::BRENNA].append(std::make_shared<core::Page>(
            "test::NoAlertController", "no alerts", "TUNE", core::controllers::MainWindowDialogs::kNoGlobalAlertFlag,
            QList<AuthRoles>{AuthRoles::BASIC, AuthRoles::DEALER}, m_bundle));
    }
};

class MainControllerTest : public test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // These defaults are shared by all dialogs rather than held by this fixture, so TearDown()
        // sets them back for the tests that follow.
        core::helpers::ui::MaterialDialog::setDefaultTimings({0});
        ServiceGantrelApp::setup(core::GantrelVariant::BASIC, AuthRoles::BASIC);
        m_main = std::make_shared<TestMainController>();
        // Set before the window starts, so the first page's slide is already short.
        m_main->setSlideDuration(1);
        ServiceGantrelApp::prepare(m_main);
        m_stage = new QMainWindow;
        ServiceGantrelApp::windowStart(m_stage);
        settle();
    }
    void TearDown() override
    {
        // A failed assertion can end a test before it deletes its About window. Left open, that
        // window would be found by aboutWindow() in the next test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w))
                delete w;
        // The page table is released while both the window and the controller still exist. The
        // window has no parent, so it is deleted here by hand, ahead of the controller.
        m_main->releasePageTable();
        delete m_stage;
        m_main.reset();
        core::helpers::ui::MaterialDialog::setDefaultTimings({});
        ShellFixture::TearDown();
    }
    // Events run before the wait so that a queued page change can start its slide, and again
    // afterwards for what the end of the slide has posted. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    void settle()
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(gantrel::test::eventually([&] { return !m_main->isAnimationRunning(); }));
        QCoreApplication::processEvents();
    }
    // Returns the first visible top-level dialog, whatever its title, or null when there is none.
    // Callers may delete the result unchecked, since deleting null does nothing.
    QDialog* aboutWindow() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                return d;
        return nullptr;
    }
    // Pop-ups live inside the root stack and are not top-level windows, so aboutWindow() does not
    // serve for them. One that is still opening, or already closing, counts as none, which lets
    // tests wait for both states with the same call.
    core::helpers::popups::PopUp* openPopUp() const
    {
        auto* popUp = m_main->getRootStack()->findChild<core::helpers::popups::PopUp*>();
        return popUp && popUp->materialDialog() && popUp->materialDialog()->isFullyOpen() ? popUp : nullptr;
    }

    std::shared_ptr<TestMainController> m_main;
    QMainWindow* m_stage = nullptr;
};

} // namespace

TEST_F(MainControllerTest, TheUiKitReadsRootStackAnimationAndRoleFromTheApplication)
{
    EXPECT_EQ(core::helpers::popups::PopUpHost::rootStack(), m_main->getRootStack());
    EXPECT_TRUE(core::helpers::popups::PopUpHost::animationsOn());
    // The preference is only stored here; loadSettings() then brings it into the running
    // application, where the pop-up host reads it.
    core::helpers::Preferences::userNode(core::helpers::Preferences::SERVICE_NODE)
        .putBoolean(core::settings::Settings::ANIMATION, false);
    ServiceGantrelApp::loadSettings();
    EXPECT_FALSE(core::helpers::popups::PopUpHost::animationsOn());
    ServiceGantrelApp::setRole(AuthRoles::DEALER);
    EXPECT_EQ(core::helpers::ValueFormatter::currentRole(), AuthRoles::DEALER);
    // The role is held by the application and not by this test's controller, so it is put back.
    ServiceGantrelApp::setRole(AuthRoles::BASIC);
}

TEST_F(MainControllerTest, AboutOpensFromTheMenuTheVersionLineAndTheSystemViewLabel)
{
    for (const char* entry : {"btnAbout", "versionLabel", "systemViewLabel"}) {
        auto* label = m_stage->findChild<QLabel*>(entry);
        ASSERT_NE(label, nullptr) << entry;
        // The click returns while the dialog is still open. A dialog run with exec() would hold
        // the test here until someone closed it.
        QTest::mouseClick(label, Qt::LeftButton);
        QDialog* about = nullptr;
        // The condition also stores the dialog it finds, so the pointer is set once the wait
        // succeeds.
        ASSERT_TRUE(gantrel::test::eventually([&] { return (about = aboutWindow()) != nullptr; })) << entry;
        EXPECT_EQ(about->windowTitle(), "About") << entry;
        EXPECT_EQ(about->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(about->parentWidget(), m_stage);
        EXPECT_EQ(about->minimumSize(), about->maximumSize()); // not resizable
        // Deleted before the next entry is clicked; otherwise aboutWindow() would return this
        // dialog again and the next entry would pass without opening anything.
        delete about;
    }
}

TEST_F(MainControllerTest, LogoutAsksFirstAndOnlyConfirmLogsOut)
{
    auto* logout = m_stage->findChild<QPushButton*>("btnLogout");
    ASSERT_NE(logout, nullptr);
    logout->click();
    core::helpers::popups::PopUp* popUp = nullptr;
    ASSERT_TRUE(gantrel::test::eventually([&] { return (popUp = openPopUp()) != nullptr; }));
    EXPECT_EQ(popUp->headerLabel()->text(), "Logout and Exit");
    EXPECT_EQ(popUp->contentLabel()->text(), "Are you sure you want to log out and exit the program?");
    EXPECT_EQ(popUp->rightButton()->text(), "YES");
    EXPECT_EQ(popUp->leftButton()->text(), "CANCEL");
    popUp->leftButton()->click();
    // Waits for the cancelled pop-up to go before asking again. Otherwise the next wait could pick
    // up the old one and press its button.
    ASSERT_TRUE(gantrel::test::eventually([&] { return openPopUp() == nullptr; }));
    EXPECT_EQ(m_main->logouts, 0);

    logout->click();
    ASSERT_TRUE(gantrel::test::eventually([&] { return (popUp = openPopUp()) != nullptr; }));
    popUp->rightButton()->click();
    // Read straight after the click with no wait, so the logout has to run inside the button's
    // click handling.
    EXPECT_EQ(m_main->logouts, 1);
}

// An alert needs three things at once: a role that may see it, a page whose flags allow it, and no
// second window. Each refused row breaks just one of them: VELKO_SERVICE fails on the role alone,
// DEALER with the extra page on the flags alone.
TEST_F(MainControllerTest, GlobalAlertFollowsRolePageAndOpenWindows)
{
    ASSERT_EQ(m_main->getLoadedSystem(), ProductFamily::BRENNA);
    ASSERT_NE(m_main->getActivePage(), nullptr);
    struct Case
    {
        AuthRoles role;
        bool noAlertPage;
        bool aboutOpen;
        bool expected;
    } cases[] = {
        {AuthRoles::BASIC, false, false, true},
        {AuthRoles::DEALER, false, false, true},
        {AuthRoles::VELKO_SERVICE, false, false, false},
        {AuthRoles::OEM_PRODUCTION, false, false, false},
        {AuthRoles::BASIC, true, false, false}, // the page's flags hold 4
        {AuthRoles::DEALER, true, false, false},
        {AuthRoles::BASIC, false, true, false}, // a second window is showing
    };
    // Kept because the rows change the active page. Loading it again undoes the extra page of an
    // earlier row.
    const auto firstPage = m_main->getActivePage();
    for (const auto& c : cases) {
        m_main->setRole(c.role);
        m_main->loadPage(c.noAlertPage ? m_main->noAlertPage() : firstPage);
        settle();
        if (c.aboutOpen)
            m_main->menuItemHelpAboutClick();
        EXPECT_EQ(m_main->canShowGlobalAlert(), c.expected)
            << core::auth::toString(c.role).toStdString() << " " << c.noAlertPage << " " << c.aboutOpen;
        // An About window left open would turn the following rows false. In rows that opened none
        // this deletes null.
        delete aboutWindow();
        m_main->setRole(AuthRoles::BASIC);
    }

    // A worker thread gets the answer taken on the UI thread.
    std::atomic<int> answer{-1};
    // The value -1 means no answer yet. The last row has left the BASIC role, an ordinary page and
    // no second window, so the answer must be 1.
    std::thread worker([&] { answer = m_main->canShowGlobalAlert() ? 1 : 0; });
    ASSERT_TRUE(gantrel::test::eventually([&] { return answer.load() != -1; }));
    // Joined only after the answer has arrived: an earlier join would block the UI thread, which
    // has to produce that answer.
    worker.join();
    EXPECT_EQ(answer.load(), 1);
}

TEST_F(MainControllerTest, ConnectionIndicatorFollowsTheFamily)
{
    // Looks the widget up anew on each call, because a family taking over the window has it
    // rebuilt and a stored pointer would be left dangling.
    auto led = [this](const char* name) { return m_stage->findChild<QWidget*>(name); };
    ASSERT_NE(led("connectedLed"), nullptr);
    EXPECT_FALSE(led("connectedLed")->isVisible());
    EXPECT_TRUE(led("notConnectedLed")->isVisible());

    m_main->addConnectedSystem(ProductFamily::QUORRA); // takes over the window, which is rebuilt
    settle();
    EXPECT_EQ(m_main->getLoadedSystem(), ProductFamily::QUORRA);
    EXPECT_TRUE(led("connectedLed")->isVisible());
    EXPECT_FALSE(led("notConnectedLed")->isVisible());
    EXPECT_EQ(m_stage->findChild<QLabel*>("connectedLabel")->text(), "QUORRA CONNECTED");

    m_main->removeConnectedSystem(ProductFamily::QUORRA);
    settle();
    EXPECT_FALSE(led("connectedLed")->isVisible());
    EXPECT_TRUE(led("notConnectedLed")->isVisible());
    // Exactly one of the two in the whole window.
    EXPECT_EQ(m_stage->findChildren<QWidget*>("connectedLed").size(), 1);
}

// A Brenna unit that waits in its bootloader is named in the footer in place of "NOT
// CONNECTED", through another family's coming and going, until it leaves the bootloader.
TEST_F(MainControllerTest, FooterNamesAUnitWaitingInItsBootloader)
{
    // Searched again on each call, since the Quorra connection below rebuilds the window and its
    // labels.
    auto label = [this] { return m_stage->findChild<QLabel*>("notConnectedLabel"); };
    ASSERT_NE(label(), nullptr);
    EXPECT_EQ(label()->text(), "NOT CONNECTED");
    auto& status = m_main->root<arvion::torvel::Torvel>()->getStatus();
    // Set from another thread, and joined at once: the setter must not wait for the UI thread,
    // which is blocked in join(). The footer changes only when events run again, hence the wait
    // that follows.
    std::thread([&status] { status.setBootloaderUSBConnected(true); }).join();
    ASSERT_TRUE(gantrel::test::eventually(
        [&] { return label()->text() == QLatin1String("BRENNA UNIT IN BOOTLOADER - UPDATE THE FIRMWARE"); }));
    EXPECT_TRUE(m_stage->findChild<QWidget*>("notConnectedLed")->isVisible());

    // Sends the window through a takeover by Quorra and its departure. The footer must then take
    // its text from the unit's status again and not fall back to NOT CONNECTED.
    m_main->addConnectedSystem(ProductFamily::QUORRA);
    settle();
    m_main->removeConnectedSystem(ProductFamily::QUORRA);
    settle();
    EXPECT_EQ(label()->text(), "BRENNA UNIT IN BOOTLOADER - UPDATE THE FIRMWARE");

    std::thread([&status] { status.setBootloaderUSBConnected(false); }).join();
    EXPECT_TRUE(gantrel::test::eventually([&] { return label()->text() == QLatin1String("NOT CONNECTED"); }));
}
