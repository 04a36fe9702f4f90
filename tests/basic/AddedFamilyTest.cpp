// A family added beside the program's own, through the seam the program's families use: it is
// offered in the chooser, its page opens, and it is remembered under its own name.
#include "basic/BasicMainController.h"
#include "core/ControllerRegistry.h"
#include "core/Families.h"
#include "core/Page.h"
#include "core/ServiceGantrelApp.h"
#include "core/helpers/Preferences.h"
#include "core/settings/Settings.h"
#include "support/basic/AddedFamily.h"
#include "support/core/ShellFixture.h"
#include "support/utility/Eventually.h"

#include <QComboBox>
#include <QLabel>
#include <QMainWindow>

using namespace gantrel;
using basic::BasicMainController;
using core::ServiceGantrelApp;
using core::auth::AuthRoles;
using core::helpers::ProductFamily;

namespace {

class AddedFamilyTest : public test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_installed = core::Families::all();
        auto families = m_installed;
        families.append(std::make_shared<test::AddedFamily>());
        core::Families::install(families);
    }
    void TearDown() override
    {
        if (m_main)
            m_main->releasePageTable();
        delete m_stage;
        m_main.reset();
        core::ControllerRegistry::instance().unregisterFactory(test::AddedFamilyPageController::CLASS_NAME);
        core::Families::install(m_installed);
        ShellFixture::TearDown();
    }
    void start()
    {
        ServiceGantrelApp::setup(core::GantrelVariant::BASIC, AuthRoles::BASIC);
        m_main = std::make_shared<BasicMainController>();
        m_main->setSlideDuration(5);
        ServiceGantrelApp::prepare(m_main);
        m_stage = new QMainWindow;
        ServiceGantrelApp::windowStart(m_stage);
        settle();
    }
    void settle()
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(gantrel::test::eventually([&] { return !m_main->isAnimationRunning(); }));
        QCoreApplication::processEvents();
    }

    core::Families::List m_installed;
    std::shared_ptr<BasicMainController> m_main;
    QMainWindow* m_stage = nullptr;
};

} // namespace

TEST_F(AddedFamilyTest, IsOfferedInTheChooserAndItsPageOpens)
{
    start();
    const ProductFamily added = test::AddedFamily::familyId();
    EXPECT_TRUE(ServiceGantrelApp::isSystemSupported(added));
    QComboBox* combo = m_main->familyCombo();
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    EXPECT_EQ(items, (QStringList{"BRENNA", "QUORRA", "ADDED"}));

    const int before = test::AddedFamilyPageController::loads();
    combo->setCurrentIndex(items.indexOf("ADDED"));
    settle();
    EXPECT_EQ(m_main->getLoadedSystem(), added);
    const auto pages = m_main->getPages(AuthRoles::BASIC, added);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(m_main->getActivePage(), pages.first());
    EXPECT_EQ(test::AddedFamilyPageController::loads(), before + 1);
    auto* label = m_stage->findChild<QLabel*>("addedFamilyLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisibleTo(m_stage));
}

TEST_F(AddedFamilyTest, IsRememberedUnderItsOwnNameThroughTheFamilyTable)
{
    ServiceGantrelApp::setup(core::GantrelVariant::BASIC, AuthRoles::BASIC);
    const ProductFamily added = test::AddedFamily::familyId();
    ServiceGantrelApp::saveLastSeenSystem(added);
    auto node = core::helpers::Preferences::userNode(core::helpers::Preferences::SERVICE_NODE);
    EXPECT_EQ(node.get(core::settings::Settings::SYS_TYPE, QString()), "ADDED");

    ServiceGantrelApp::resetForTesting();
    ServiceGantrelApp::setup(core::GantrelVariant::BASIC, AuthRoles::BASIC);
    EXPECT_EQ(ServiceGantrelApp::lastSeenProductFamily(), added);
}
