// The Brenna product information page on a Torvel model linked to a simulated unit: role
// layout, the rows that follow the unit's software and detected components, the connection
// reset, the value forms and the reads a fresh page queues.
#include "basic/controllers/brenna/ProductInformationDataController.h"

#include "arvion/torvel/TorvelFrames.h"
#include "basic/controllers/brenna/BrennaPageLayout.h"
#include "basic/controllers/brenna/BrennaPageTexts.h"
#include "basic/controllers/BrennaPageFixture.h"
#include "support/utility/Eventually.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <thread>

namespace gantrel::test {
namespace {

using basic::controllers::BrennaPageLayout;
using basic::controllers::BrennaPageTexts;
using basic::controllers::ProductInformationDataController;
using MODULE = ::gantrel::arvion::ArvionModule::MODULE;
namespace props = ::gantrel::arvion::torvel::properties;
using Page = BrennaTestPage<ProductInformationDataController>;

class ProductInformationDataPageTest : public BrennaPageFixture
{
protected:
    void SetUp() override
    {
        BrennaPageFixture::SetUp();
        startUnit();
    }
    void TearDown() override
    {
        m_page.reset();
        m_view.reset();
        BrennaPageFixture::TearDown();
    }
    Page& open(Role role)
    {
        m_page = openPage<ProductInformationDataController>(m_view, role);
        // Rows cut by the role layout are deleted later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return *m_page;
    }
    QString text(const char* field) const
    {
        QLineEdit* f = m_page->field(QLatin1String(field));
        return f ? f->text() : QStringLiteral("<gone>");
    }
    // A field is on the page when it still sits in a layout.
    bool fieldShown(const char* name) const
    {
        QLineEdit* f = m_page->field(QLatin1String(name));
        return f && BrennaPageLayout::holderOf(f) != nullptr;
    }
    static props::SystemInfoValues systemInfo(double version, std::optional<bool> detected)
    {
        props::SystemInfoValues v;
        v.torvelSoftwareVersion = version;
        v.remoteVersion = MODULE::REMOTEK;
        v.batteryVersion = MODULE::VESSA_250X;
        v.batteryDetected = detected;
        v.v12ConnectorBoxDetected = detected;
        v.batterySerialNumber = 777123;
        return v;
    }

    std::shared_ptr<Page> m_page;
    std::unique_ptr<QWidget> m_view;
};

TEST_F(ProductInformationDataPageTest, RoleLayoutCutsTheRowsOfTheRoleTable)
{
    struct Case
    {
        Role role;
        bool keySerial, maxCurrent, productionRows, bottomBracketProduction;
    };
    const Case cases[] = {
        {Role::BASIC, false, false, false, false},         {Role::DEALER, true, false, false, false},
        {Role::OEM_PRODUCTION, true, false, false, false}, {Role::OEM, true, false, true, true},
        {Role::VELKO_SERVICE, true, false, true, true},    {Role::VELKO_SUPERUSER, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.role));
        open(c.role);
        EXPECT_EQ(fieldShown("lblOEMBottomBracketBottomKeySerialNumber"), c.keySerial);
        EXPECT_EQ(fieldShown("txtFldOkapiMaxCurrent"), c.maxCurrent);
        for (const char* row : {"txtFldProductionDate", "txtFldProductionTime", "txtFldProductionFacility",
                                "txtFldBikeAsemblyDate", "txtFldBikeAsemblyTime", "txtFldBikeAsemblyFacility"})
            EXPECT_EQ(fieldShown(row), c.productionRows) << row;
        EXPECT_EQ(fieldShown("txtFldBottomBracketProductionDate"), c.bottomBracketProduction);
        // The rows that stay keep their order: what was below a cut row moved up.
        EXPECT_TRUE(fieldShown("txtFldBikeSerialNumber"));
        if (!c.bottomBracketProduction) {
            auto* grid = m_view->findChild<QGridLayout*>(QStringLiteral("bottomBracketCardGrid"));
            ASSERT_NE(grid, nullptr);
            QLayoutItem* first = grid->itemAtPosition(0, 0);
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->widget(), m_view->findChild<QWidget*>(QStringLiteral("bottomBracketOEMCard")));
        }
        m_page.reset();
        m_view.reset();
    }
}

TEST_F(ProductInformationDataPageTest, BatterySerialRowFollowsTheSoftwareAndComesBackInItsPlace)
{
    open(Role::VELKO_SUPERUSER);
    auto* grid = m_view->findChild<QGridLayout*>(QStringLiteral("batteryInfoGrid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(m_page->isBoxShown(QStringLiteral("batterySNBox"))); // a fresh page shows every row

    storeFromLink(m_torvel->getSystemInfoData(), systemInfo(1.16, true));
    ASSERT_TRUE(eventually([&] { return !m_page->isBoxShown(QStringLiteral("batterySNBox")); }));

    storeFromLink(m_torvel->getSystemInfoData(), systemInfo(1.17, true));
    ASSERT_TRUE(eventually([&] { return m_page->isBoxShown(QStringLiteral("batterySNBox")); }));
    QWidget* box = m_view->findChild<QWidget*>(QStringLiteral("batterySNBox"));
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(box), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(columnSpan, 3);
    EXPECT_EQ(text("lblBatterySerialNumber"), "0000777123");
    // Put back once: a second answer does not add the row again.
    const int items = grid->count();
    storeFromLink(m_torvel->getSystemInfoData(), systemInfo(2.21, true));
    ASSERT_TRUE(eventuallyEquals([&] { return text("lblBatterySoftwareVersion"); }, QString()));
    EXPECT_EQ(grid->count(), items);
}

TEST_F(ProductInformationDataPageTest, WithoutDetectedFlagsTheBatteryTypeAndThe12VTileAreHidden)
{
    open(Role::BASIC);
    EXPECT_TRUE(m_page->isBoxShown(QStringLiteral("batteryTypeBox")));
    EXPECT_TRUE(m_page->isBoxShown(QStringLiteral("okapiBox")));
    // Software below 2.02 reports no detected flags, even with a known battery variant.
    storeFromLink(m_torvel->getSystemInfoData(), systemInfo(2.01, std::nullopt));
    ASSERT_TRUE(eventually([&] { return !m_page->isBoxShown(QStringLiteral("okapiBox")); }));
    EXPECT_FALSE(m_page->isBoxShown(QStringLiteral("batteryTypeBox")));
    EXPECT_TRUE(m_page->isBoxShown(QStringLiteral("remoteTypeBox")));

    auto detected = systemInfo(2.21, true);
    storeFromLink(m_torvel->getSystemInfoData(), detected);
    ASSERT_TRUE(eventually([&] { return m_page->isBoxShown(QStringLiteral("okapiBox")); }));
    EXPECT_TRUE(m_page->isBoxShown(QStringLiteral("batteryTypeBox")));

    // A detected battery of variant NA and a remote of variant NA hide their type rows.
    detected.batteryVersion = MODULE::NA;
    detected.remoteVersion = MODULE::NA;
    storeFromLink(m_torvel->getSystemInfoData(), detected);
    ASSERT_TRUE(eventually([&] { return !m_page->isBoxShown(QStringLiteral("batteryTypeBox")); }));
    EXPECT_FALSE(m_page->isBoxShown(QStringLiteral("remoteTypeBox")));
    EXPECT_TRUE(fieldShown("lblRemoteSerialNumber"));
}

TEST_F(ProductInformationDataPageTest, ValueForms)
{
    open(Role::VELKO_SUPERUSER);
    props::TorvelProductionValues production;
    production.torvelVersion = MODULE::ARVION;
    production.torvelSerialNumber = 12345;
    production.motorSerialNumber = 0;
    production.controlBoardSerialNumber = 4294967295LL;
    production.productionDay = 5;
    production.productionMonth = 3;
    production.productionYear = 21;
    production.productionHour = 7;
    production.productionMinute = 5;
    production.productionFacility = -2;
    storeFromLink(m_torvel->getTorvelProductionData(), production);
    auto si = systemInfo(2.1, true);
    si.bottomBracketSoftwareVersion = 1.17;
    storeFromLink(m_torvel->getSystemInfoData(), si);

    ASSERT_TRUE(eventuallyEquals([&] { return text("txtFldTorvelSerialNumber"); }, "0000012345"));
    EXPECT_EQ(text("txtFldMotorSerialNumber"), "0000000000");
    EXPECT_EQ(text("txtFldControlBoardSerialNumber"), "4294967295");
    EXPECT_EQ(text("txtFldProductionDate"), "05/03/0021"); // the year as the record holds it
    EXPECT_EQ(text("txtFldProductionTime"), "07:05");
    EXPECT_EQ(text("txtFldProductionFacility"), "-2");
    ASSERT_TRUE(eventuallyEquals([&] { return text("lblTorvelSoftwareVersion"); }, "2.10"));
    EXPECT_EQ(text("lblBottomBracketSoftwareVersion"), "1.17");
    EXPECT_EQ(text("lblBatteryType"), "VESSA 250X");
    EXPECT_EQ(BrennaPageTexts::date(5, 3, 2021), "05/03/2021");
}

TEST_F(ProductInformationDataPageTest, ConnectionEmptiesAllFieldsAndRemovesThe12VTile)
{
    open(Role::VELKO_SUPERUSER);
    const QList<QLineEdit*> fields = m_page->valueFields();
    ASSERT_EQ(fields.size(), 43);
    for (QLineEdit* f : fields) {
        ASSERT_NE(f, nullptr);
        f->setText(QStringLiteral("old"));
    }
    storeFromLink(m_torvel->getSystemInfoData(), systemInfo(2.21, true));
    ASSERT_TRUE(eventually([&] { return m_page->isBoxShown(QStringLiteral("okapiBox")); }));
    auto* refresh = m_view->findChild<QToolButton*>(QStringLiteral("btnRefresh"));

    // A disconnection only disables the refresh.
    announceConnection(false);
    ASSERT_TRUE(eventually([&] { return !refresh->isEnabled(); }));
    EXPECT_EQ(fields.front()->text(), "2.21"); // the system info answer wrote the overview
    EXPECT_EQ(fields.back()->text(), "old");

    announceConnection(true);
    ASSERT_TRUE(eventually([&] { return refresh->isEnabled(); }));
    for (QLineEdit* f : fields)
        EXPECT_EQ(f->text(), QString()) << f->objectName().toStdString();
    EXPECT_FALSE(m_page->isBoxShown(QStringLiteral("okapiBox")));
}

TEST_F(ProductInformationDataPageTest, EveryFreshPageQueuesTheSevenReads)
{
    const std::vector<QByteArray> expected{
        QByteArray("\x06\x01", 2), QByteArray("\x01\x02", 2), QByteArray("\x02\x02", 2), QByteArray("\x02\x04", 2),
        QByteArray("\x01\x04", 2), QByteArray("\x02\x06", 2), QByteArray("\x06\x06", 2)};
    open(Role::BASIC);
    EXPECT_EQ(m_sim->takeFrames(), expected);
    // Leaving drops the page; the next visit builds and reads anew.
    EXPECT_TRUE(m_page->unLoad());
    EXPECT_EQ(m_page->observedCount(), 0U);
    m_page.reset();
    m_view.reset();
    open(Role::BASIC);
    EXPECT_EQ(m_page->observedCount(), 8U);
    EXPECT_EQ(m_sim->takeFrames(), expected);
}

TEST_F(ProductInformationDataPageTest, UnitAnswersReachTheFields)
{
    const auto payloads = torveltest::buildFrames(
        {QStringLiteral("sysinfo minor=17 major=1 bb_serial=12345 bb_sw=0x0105 remote_variant=1 battery_variant=2 "
                        "box_serial=52000456 detected=15"),
         QStringLiteral("light saved=12 calculated=34 reserved=20")});
    m_sim->unit().setAnswer(6, 1, torveltest::toArray(payloads[0]));
    m_sim->unit().setAnswer(6, 6, torveltest::toArray(payloads[1]));
    open(Role::VELKO_SUPERUSER);
    ASSERT_TRUE(eventuallyEquals([&] { return text("lblBottomBracketSerialNumber"); }, "0000012345"));
    EXPECT_EQ(text("lblTorvelSoftwareVersion"), "1.17");
    EXPECT_EQ(text("lblOkapiSerialNumber"), "0052000456");
    ASSERT_TRUE(eventuallyEquals([&] { return text("txtFldOkapiLightPower"); }, "34"));
    EXPECT_EQ(text("txtFldOkapiReservedSOC"), "20");
    EXPECT_EQ(text("txtFldOkapiMaxCurrent"), "120"); // the record holds ten times the byte
}

// A unit that is gone from its application but waits in its bootloader is named at the head of
// the page; the notice goes once the application is back, and a unit that is simply gone gets
// none.
TEST_F(ProductInformationDataPageTest, AUnitWaitingInItsBootloaderIsNamed)
{
    auto& status = m_torvel->getStatus();
    open(Role::BASIC);
    m_view->show();
    auto* notice = m_view->findChild<QLabel*>(QStringLiteral("bootloaderNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisibleTo(m_view.get()));

    announceConnection(false);
    std::thread([&status] { status.setBootloaderUSBConnected(true); }).join();
    ASSERT_TRUE(eventually([&] { return notice->isVisibleTo(m_view.get()); }));
    EXPECT_TRUE(notice->text().contains(QStringLiteral("bootloader")));

    std::thread([&status] { status.setBootloaderUSBConnected(false); }).join();
    ASSERT_TRUE(eventually([&] { return !notice->isVisibleTo(m_view.get()); }));

    std::thread([&status] { status.setBootloaderUSBConnected(true); }).join();
    ASSERT_TRUE(eventually([&] { return notice->isVisibleTo(m_view.get()); }));
    announceConnection(true);
    EXPECT_TRUE(eventually([&] { return !notice->isVisibleTo(m_view.get()); }));
}

} // namespace
} // namespace gantrel::test
