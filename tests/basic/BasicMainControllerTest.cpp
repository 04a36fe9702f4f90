// The BASIC edition's page table per role and family.
#include "basic/BasicMainController.h"
#include "core/ServiceGantrelApp.h"
#include "support/core/ShellFixture.h"

using gantrel::basic::BasicMainController;
using gantrel::core::ServiceGantrelApp;
using gantrel::core::auth::AuthRoles;
using gantrel::core::helpers::ProductFamily;

namespace {

// Reduces a page list to its titles in list order. QStringList equality compares position by
// position, so the checks below catch a wrong order as well as a missing or extra page.
QStringList titles(const BasicMainController::PageList& pages)
{
    QStringList t;
    for (const auto& p : pages)
        t << p->title();
    return t;
}

// The order is part of the expectation, and pick() addresses these entries by row number counted
// from 1: row 4 is the firmware update and row 6 the logs.
const QStringList kQuorraAll{"qor_product_information.heading", "qor_live_data.heading", "qor_configuration.heading",
                             "qor_firmware_update.heading",     "CALIBRATION",           "logs.heading"};
// Rows 3 and 5 are diagnosis and configuration, so pick(kBrennaAll, {1, 2, 4, 6, 7, 8}) is the
// whole list without those two.
const QStringList kBrennaAll{
    "product_information.heading", "bike_usage.heading", "diagnosis.heading",       "live_data.heading",
    "configuration.heading",       "customizer.heading", "firmware_update.heading", "CALIBRATION"};

// Row numbers start at 1 and must not exceed the list's size, since r - 1 is used as the index
// unchecked. The result follows the order of the rows given: pick(kQuorraAll, {4, 5}) yields the
// firmware update, then CALIBRATION.
QStringList pick(const QStringList& all, std::initializer_list<int> rows)
{
    QStringList t;
    for (int r : rows)
        t << all[r - 1];
    return t;
}

class BasicMainControllerTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ServiceGantrelApp::setup(gantrel::core::GantrelVariant::BASIC, AuthRoles::BASIC);
        m_main = std::make_shared<BasicMainController>();
    }
    void TearDown() override
    {
        // Releases the controller before the base fixture is torn down, the reverse of the order
        // in SetUp().
        m_main.reset();
        ShellFixture::TearDown();
    }
    std::shared_ptr<BasicMainController> m_main;
};

} // namespace

TEST_F(BasicMainControllerTest, PagesPerRoleAndFamilyFollowTheTable)
{
    struct Case
    {
        AuthRoles role;
        QStringList quorra;
        QStringList brenna;
    };
    // One line per role, with the titles expected for Quorra and then Brenna. BASIC misses only
    // the Quorra logs, while VELKO_PRODUCTION keeps just firmware update and calibration in both
    // families.
    const Case cases[] = {
        {AuthRoles::BASIC, pick(kQuorraAll, {1, 2, 3, 4, 5}), kBrennaAll},
        {AuthRoles::DEALER, kQuorraAll, pick(kBrennaAll, {1, 2, 4, 6, 7, 8})},
        {AuthRoles::OEM, kQuorraAll, pick(kBrennaAll, {1, 2, 4, 6, 7, 8})},
        {AuthRoles::OEM_PRODUCTION, kQuorraAll, kBrennaAll},
        {AuthRoles::VELKO_SUPERUSER, kQuorraAll, kBrennaAll},
        {AuthRoles::VELKO_SERVICE, kQuorraAll, pick(kBrennaAll, {1, 2, 4, 6, 7, 8})},
        {AuthRoles::VELKO_PRODUCTION, pick(kQuorraAll, {4, 5}), pick(kBrennaAll, {7, 8})},
    };
    for (const Case& c : cases) {
        const QString role = gantrel::core::auth::toString(c.role);
        // The role name goes into the failure message because the loop runs the same line for each
        // role.
        EXPECT_EQ(titles(m_main->getPages(c.role, ProductFamily::QUORRA)), c.quorra) << role.toStdString();
        EXPECT_EQ(titles(m_main->getPages(c.role, ProductFamily::BRENNA)), c.brenna) << role.toStdString();
        // Kovanta is not listed in this edition.
        EXPECT_TRUE(m_main->getPages(c.role, ProductFamily::KOVANTA).isEmpty());
    }
    // Without a role or without a family there is no fallback choice: the list is empty.
    EXPECT_TRUE(m_main->getPages(std::nullopt, ProductFamily::BRENNA).isEmpty());
    EXPECT_TRUE(m_main->getPages(AuthRoles::BASIC, std::nullopt).isEmpty());
}

TEST_F(BasicMainControllerTest, RowsCarryFlagsIconsAndTheBundle)
{
    const auto quorra = m_main->getPages(AuthRoles::VELKO_SUPERUSER, ProductFamily::QUORRA);
    // Has to be an ASSERT, because the lines below index up to entry 5.
    ASSERT_EQ(quorra.size(), 6);
    EXPECT_EQ(quorra[0]->flags(), 3);
    EXPECT_EQ(quorra[1]->flags(), 9);
    EXPECT_EQ(quorra[5]->flags(), 1);
    EXPECT_EQ(quorra[2]->icon(), "CONSTRUCTION_O");
    EXPECT_EQ(quorra[3]->controllerClass(), "basic::controllers::QorFirmwareUpdateController");
    EXPECT_EQ(quorra[0]->bundle(), ServiceGantrelApp::getCoreBundle());
    EXPECT_EQ(BasicMainController::tableOf(ProductFamily::BRENNA).size(), 8);
    // The Kovanta table itself holds five rows although getPages() returns none of them, so the
    // empty list in the test above does not come from an empty table.
    EXPECT_EQ(BasicMainController::tableOf(ProductFamily::KOVANTA).size(), 5);
    EXPECT_EQ(QString::fromLatin1(BasicMainController::tableOf(ProductFamily::KOVANTA)[1].titleKey), "LIVE DATA");
    // Compares page pointers, not titles: the calibration page is the very object that ends the
    // Brenna list.
    EXPECT_EQ(m_main->calibrationPage(), m_main->getPages(AuthRoles::BASIC, ProductFamily::BRENNA).last());
}

TEST_F(BasicMainControllerTest, ListsAreFreshAndReloadMakesNewPages)
{
    auto a = m_main->getPages(AuthRoles::BASIC, ProductFamily::BRENNA);
    const auto b = m_main->getPages(AuthRoles::BASIC, ProductFamily::BRENNA);
    // The lists hold pointers, so equality means that both calls returned the same page objects.
    // Clearing one list must then leave the controller's own eight pages in place.
    EXPECT_EQ(a, b);
    a.clear();
    EXPECT_EQ(m_main->getPages(AuthRoles::BASIC, ProductFamily::BRENNA).size(), 8);
    // Keeps the old pages alive across the reload. Were they freed, a new page could land at an
    // old address and the final comparison would prove nothing.
    const auto before = m_main->getPages(AuthRoles::BASIC, ProductFamily::QUORRA);
    m_main->reload();
    const auto after = m_main->getPages(AuthRoles::BASIC, ProductFamily::QUORRA);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after[0], before[0]);
}

TEST_F(BasicMainControllerTest, FirmwareUpdatePageShowsTheFirmwareNotice)
{
    // This list stays in scope to the end of the test, so the old pages still exist when the
    // second notice is sent.
    const auto quorra = m_main->getPages(AuthRoles::BASIC, ProductFamily::QUORRA);
    auto* handle = quorra[3]->getHandle();
    ServiceGantrelApp::notify(gantrel::core::NotificationType::FIRMWARE_UPDATE_AVAILABLE, true);
    // The handle is not put into a shown window here, so isVisible() would be false. isVisibleTo()
    // asks whether the badge would show if the handle did.
    EXPECT_TRUE(handle->badge()->isVisibleTo(handle));
    // After a rebuild the old page is gone from the listeners; the new one is told.
    m_main->reload();
    const auto fresh = m_main->getPages(AuthRoles::BASIC, ProductFamily::QUORRA);
    auto* newHandle = fresh[3]->getHandle();
    ServiceGantrelApp::notify(gantrel::core::NotificationType::FIRMWARE_UPDATE_AVAILABLE, true);
    EXPECT_TRUE(newHandle->badge()->isVisibleTo(newHandle));
}
