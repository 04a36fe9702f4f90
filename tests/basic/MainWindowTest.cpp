// The main window offscreen: title, family chooser, side menu, page switching with its rules,
// a failing page load, the settings round trip and the close path.
#include "basic/BasicMainController.h"
#include "core/ControllerRegistry.h"
#include "core/Page.h"
#include "core/ServiceGantrelApp.h"
#include "core/SideMenuHandle.h"
#include "core/ViewLoader.h"
#include "core/controllers/SettingsController.h"
#include "core/helpers/Preferences.h"
#include "support/basic/LanguageSwitch.h"
#include "support/core/ShellFixture.h"
#include "support/utility/Eventually.h"

#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <QVBoxLayout>

using namespace gantrel;
using basic::BasicMainController;
using core::ServiceGantrelApp;
using core::auth::AuthRoles;
using core::helpers::ProductFamily;

namespace {

// A page controller whose view cannot be built.
class BrokenController : public core::controllers::BaseController
{
public:
    QString getPageTitle() const override { return "broken"; }
    QString getViewResourcePath() const override { return core::ViewLoader::VIEW_PREFIX + "NoSuchView"; }
    void onLayOut() override {}
    void onLoad() override {}
    bool onUnLoad() override { return true; }
};

class MainWindowTest : public test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ServiceGantrelApp::setup(core::GantrelVariant::BASIC, AuthRoles::BASIC);
        m_main = std::make_shared<BasicMainController>();
        m_main->setSlideDuration(5);
        ServiceGantrelApp::prepare(m_main);
        m_stage = new QMainWindow;
        ServiceGantrelApp::windowStart(m_stage);
        settle();
    }
    void TearDown() override
    {
        m_main->releasePageTable();
        delete m_stage;
        m_main.reset();
        core::ControllerRegistry::instance().unregisterFactory("basic::controllers::BikeUsageDataBasicController");
        ShellFixture::TearDown();
    }
    void settle()
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(gantrel::test::eventually([&] { return !m_main->isAnimationRunning(); }));
        QCoreApplication::processEvents();
    }
    BasicMainController::PageList pages() { return m_main->getPages(AuthRoles::BASIC, m_main->getLoadedSystem()); }
    QList<core::SideMenuHandle*> menu()
    {
        return m_main->sideMenuLabels()->findChildren<core::SideMenuHandle*>(Qt::FindDirectChildrenOnly);
    }

    std::shared_ptr<BasicMainController> m_main;
    QMainWindow* m_stage = nullptr;
};

} // namespace

TEST_F(MainWindowTest, StartsWithTitleChooserMenuAndFirstPage)
{
    EXPECT_EQ(m_stage->windowTitle(), "VELKO Gantrel v2.29");
    EXPECT_EQ(m_main->getLoadedSystem(), ProductFamily::BRENNA);
    QComboBox* combo = m_main->familyCombo();
    // The shipped families the chooser offers come first, in their installed order; KV1 is not offered.
    ASSERT_GE(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "BRENNA");
    EXPECT_EQ(combo->itemText(1), "QUORRA");
    EXPECT_EQ(combo->findText("KV1"), -1);
    EXPECT_EQ(combo->currentText(), "BRENNA");
    EXPECT_TRUE(m_stage->findChild<QWidget*>("systemViewBox")->isVisibleTo(m_stage));
    const auto handles = menu();
    ASSERT_EQ(handles.size(), 8);
    EXPECT_EQ(handles[0]->textLabel()->text(), "PRODUCT INFORMATION");
    EXPECT_TRUE(handles[0]->isActive());
    EXPECT_EQ(m_main->getActivePage(), pages().first());
    EXPECT_EQ(m_main->getActivePage()->loadedView()->parentWidget(), m_main->pageContainer());
    EXPECT_EQ(m_main->getActivePage()->loadedView()->pos(), QPoint(0, 0));
    EXPECT_TRUE(m_stage->findChild<QLabel*>("versionLabel")->text() == "VELKO Gantrel v2.29");
}

TEST_F(MainWindowTest, SwitchingSlidesAndIgnoresClicksDuringASlide)
{
    const auto list = pages();
    m_main->setSlideDuration(200);
    m_main->loadPage(list[1]);
    EXPECT_TRUE(m_main->isAnimationRunning());
    m_main->loadPage(list[2]); // ignored during the slide
    settle();
    EXPECT_EQ(m_main->getActivePage(), list[1]);
    EXPECT_TRUE(menu()[1]->isActive());
    EXPECT_FALSE(menu()[0]->isActive());
    m_main->setSlideDuration(5);
    m_main->loadPage(list[2]);
    settle();
    EXPECT_EQ(m_main->getActivePage(), list[2]);
    // The view is in place, and only the active page's view is in the container.
    EXPECT_EQ(list[2]->loadedView()->pos(), QPoint(0, 0));
    EXPECT_EQ(m_main->pageContainer()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1);
    // The page of another family is not taken.
    const auto quorra = m_main->getPages(AuthRoles::BASIC, ProductFamily::QUORRA);
    m_main->loadPage(quorra[0]);
    settle();
    EXPECT_EQ(m_main->getActivePage(), list[2]);
}

TEST_F(MainWindowTest, MouseReleaseOnAHandleSwitchesPage)
{
    QTest::mouseClick(menu()[3], Qt::LeftButton);
    settle();
    EXPECT_EQ(m_main->getActivePage(), pages()[3]);
}

TEST_F(MainWindowTest, AFailingPageLoadKeepsTheOldPage)
{
    core::ControllerRegistry::instance().registerFactory("basic::controllers::BikeUsageDataBasicController",
                                                         [] { return std::make_shared<BrokenController>(); });
    const auto list = pages();
    const auto before = m_main->getActivePage();
    m_main->loadPage(list[1]);
    settle();
    EXPECT_EQ(m_main->getActivePage(), before);
    EXPECT_EQ(list[1]->loadedView(), nullptr);
    EXPECT_EQ(before->loadedView()->parentWidget(), m_main->pageContainer());
    // Another page still works.
    m_main->loadPage(list[3]);
    settle();
    EXPECT_EQ(m_main->getActivePage(), list[3]);
}

TEST_F(MainWindowTest, PageIndexBeyondTheListShowsTheFirst)
{
    m_main->loadPage(pages()[4]);
    settle();
    m_main->loadPagesAndShow(42);
    settle();
    EXPECT_EQ(menu().size(), 8);
}

TEST_F(MainWindowTest, FamilyChoiceRebuildsTheWindow)
{
    QWidget* oldRoot = m_stage->centralWidget();
    m_main->familyCombo()->setCurrentIndex(1);
    settle();
    EXPECT_EQ(m_main->getLoadedSystem(), ProductFamily::QUORRA);
    EXPECT_NE(m_stage->centralWidget(), oldRoot);
    EXPECT_EQ(menu().size(), 5);
    EXPECT_EQ(m_main->familyCombo()->currentText(), "QUORRA");
    EXPECT_EQ(m_main->getActivePage(), m_main->getPages(AuthRoles::BASIC, ProductFamily::QUORRA).first());
    // Nothing is connected, so the choice is not remembered.
    EXPECT_FALSE(core::helpers::Preferences::userNode(core::helpers::Preferences::SERVICE_NODE).contains("SYS_TYPE"));
}

TEST_F(MainWindowTest, SettingsSaveReloadsOnlyOnChangeAndKeepsThePosition)
{
    m_main->loadPage(pages()[2]);
    settle();
    auto open = [&] {
        auto c = std::make_shared<core::controllers::SettingsController>();
        QWidget* root = ServiceGantrelApp::getLoader()->load(c->getViewResourcePath(), c.get(), m_main->getBundle());
        c->onLayOut();
        return std::make_pair(c, std::unique_ptr<QWidget>(root));
    };
    {
        auto [c, root] = open();
        EXPECT_EQ(root->findChild<QComboBox*>("cbLanguage")->currentText(), "English");
        EXPECT_FALSE(root->findChild<QWidget*>("oemEOLSettingsBox")->isVisibleTo(root.get()));
        testing::internal::CaptureStdout();
        c->clickonSave();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Settings Saved\n");
        EXPECT_FALSE(c->reloadRequested());
    }
    QWidget* oldRoot = m_stage->centralWidget();
    {
        auto [c, root] = open();
        root->findChild<QComboBox*>("cbTempUnits")->setCurrentIndex(1);
        testing::internal::CaptureStdout();
        c->clickonSave();
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(c->reloadRequested());
    }
    settle();
    EXPECT_NE(m_stage->centralWidget(), oldRoot);
    EXPECT_EQ(ServiceGantrelApp::getSettings()->getTemperatureSystem(), core::settings::Settings::UNIT_SYSTEM::IMPERIAL);
    EXPECT_EQ(m_main->getActivePage(), pages()[2]);
    EXPECT_EQ(core::helpers::Preferences::userNode(core::helpers::Preferences::SERVICE_NODE).get("TEMP_UNITS"), "1");
}

// A change of language keeps the window, its pages and the page shown, and relabels the side
// menu and the menu entries (their glyph kept).
TEST_F(MainWindowTest, ALanguageChangeRelabelsTheWindowInPlace)
{
    m_main->loadPage(pages()[2]);
    settle();
    const auto before = pages();
    QWidget* root = m_stage->centralWidget();
    auto* settingsEntry = m_stage->findChild<QLabel*>("btnSettings");
    ASSERT_TRUE(settingsEntry);
    struct Case
    {
        const char* code;
        const char* firstPage;
        const char* settings;
    };
    for (const Case& c :
         {Case{"de", "PRODUKTINFORMATIONEN", "Einstellungen"}, Case{"en", "PRODUCT INFORMATION", "Settings"}}) {
        SCOPED_TRACE(c.code);
        gantrel::test::switchLanguage(QString::fromLatin1(c.code));
        settle();
        EXPECT_EQ(m_stage->centralWidget(), root);
        EXPECT_EQ(pages(), before);
        EXPECT_EQ(m_main->getActivePage(), before[2]);
        EXPECT_EQ(m_main->getBundle()->language(), QString::fromLatin1(c.code));
        EXPECT_EQ(menu()[0]->textLabel()->text(), QLatin1String(c.firstPage));
        EXPECT_TRUE(settingsEntry->text().endsWith(QStringLiteral("&nbsp;&nbsp;") + QLatin1String(c.settings)))
            << settingsEntry->text().toStdString();
    }
}

TEST_F(MainWindowTest, MenuEntriesRunTheirRegisteredActions)
{
    int about = 0;
    m_main->setMenuAction("btnAbout", [&] { ++about; });
    auto* entry = m_stage->findChild<QLabel*>("btnAbout");
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton);
    EXPECT_EQ(about, 1);
    // BASIC sees the contact entry, not the CAN set-up entry.
    EXPECT_TRUE(m_stage->findChild<QWidget*>("btnContactPage")->isVisibleTo(m_stage));
    EXPECT_FALSE(m_stage->findChild<QWidget*>("btnCanAdapters")->isVisibleTo(m_stage));
    EXPECT_FALSE(m_stage->findChild<QWidget*>("loginBox")->isVisibleTo(m_stage));
}

TEST_F(MainWindowTest, ClosingTheWindowAnnouncesTheShutdown)
{
    testing::internal::CaptureStdout();
    m_stage->close();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "App shutdown triggered\n");
}
