// The two Kovanta pages in the real main window: the edition lists the Kovanta family, the whole
// simulated Kovanta bike runs on the TCP CAN simulator and the program's Kovanta system is bound
// to it. The product-information page shows every module's serial number and heart-beat; the
// live-data page, started, fills its boxes from the bike's frames. At the window sizes of common
// screens no text of either page is cut off and no box is pushed out of reach or under the console.
// A change of language relabels both pages and keeps what they show.
#include "basic/BasicMainController.h"
#include "connectivity/CANManager.h"
#include "connectivity/tcp/CANBroadcastServer.h"
#include "core/Page.h"
#include "core/ServiceGantrelApp.h"
#include "kovanta/KovantaSystem.h"
#include "support/core/ShellFixture.h"
#include "support/kovanta/KovantaTestEnvironment.h"
#include "support/basic/LanguageSwitch.h"
#include "support/basic/LayoutChecks.h"
#include "support/kovanta/TcpKovantaBike.h"
#include "support/utility/Eventually.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace gantrel::test {
namespace {

using core::ServiceGantrelApp;
using core::auth::AuthRoles;
using core::helpers::ProductFamily;
using namespace std::chrono_literals;

// Puts the real main window in front of a simulated bike and checks what its pages show. SetUp()
// builds a chain in which each link needs the one before: the CAN server, the bike on its port,
// the Kovanta system bound to the server, the main controller holding that system, and the window
// in which KV1 is chosen. Data arrives from the bike while the test runs, so the tests wait with
// eventually() before they read a widget. They change pages through show(), where index 0 is the
// product information and 1 the live data. TearDown() starts at the window end and works back to
// the server.
class KovantaProductInformationWindowTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ServiceGantrelApp::setup(core::GantrelVariant::BASIC, AuthRoles::BASIC);
        ServiceGantrelApp::setSupportedProductFamiliesForTesting(
            {ProductFamily::BRENNA, ProductFamily::QUORRA, ProductFamily::KOVANTA});
        m_server = std::make_shared<connectivity::tcp::CANBroadcastServer>(connectivity::CanConfig::FD, 0);
        ASSERT_TRUE(m_server->start());
        // The port is read only after start() has succeeded, so the bike is built against a server
        // that is already running.
        m_bike = std::make_unique<kovanta::TcpKovantaBike>(m_server->port(), kovanta::TcpKovantaBike::Options{});
        ASSERT_TRUE(m_bike->start()) << m_bike->error().toStdString();
        m_system = std::make_shared<gantrel::kovanta::KovantaSystem>(
            gantrel::kovanta::KovantaSystem::Options{100ms, &m_manager, {}});
        m_system->runConnectivityCheckLoop();
        // The system gets the very server the bike talks to, without going through a set-up
        // dialog.
        m_system->forceSetCANInterface(m_server);

        m_main = std::make_shared<basic::BasicMainController>();
        m_main->setRoot<gantrel::kovanta::KovantaSystem>(m_system);
        // Page changes in SetUp() and show() wait for the slide to end, so its duration adds to
        // the time of each change.
        m_main->setSlideDuration(5);
        ServiceGantrelApp::prepare(m_main);
        m_stage = new QMainWindow;
        m_stage->resize(1600, 1000);
        ServiceGantrelApp::windowStart(m_stage);
        QComboBox* families = m_main->familyCombo();
        ASSERT_NE(families, nullptr);
        // findText() gives -1 when the entry is absent, so the check below stops the test before
        // an invalid index is chosen.
        const int kovanta = families->findText(QStringLiteral("KV1"));
        ASSERT_GE(kovanta, 0);
        families->setCurrentIndex(kovanta);
        // Both conditions are needed: the family can be loaded while the slide is still moving the
        // page.
        ASSERT_TRUE(eventually(
            [&] { return m_main->getLoadedSystem() == ProductFamily::KOVANTA && !m_main->isAnimationRunning(); }));
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown() even when an ASSERT in SetUp() has returned early, so the
        // later members may still be null here.
        if (m_main)
            m_main->releasePageTable();
        delete m_stage;
        m_main.reset();
        if (m_bike)
            m_bike->stop();
        // The system lets go of the server before the server stops, so it is not left holding an
        // interface that is shutting down.
        if (m_system)
            m_system->forceSetCANInterface(nullptr);
        m_system.reset();
        if (m_server)
            m_server->stop();
        ShellFixture::TearDown();
    }
    // Gives the page's view, or null if the page does not become active in time. The ASSERT macros
    // work only in functions returning void, so the callers check the pointer themselves.
    QWidget* show(int index)
    {
        const auto pages = m_main->getPages(AuthRoles::BASIC, ProductFamily::KOVANTA);
        m_main->loadPage(pages.at(index));
        if (!eventually([&] { return m_main->getActivePage() == pages.at(index) && !m_main->isAnimationRunning(); }))
            return nullptr;
        return pages.at(index)->loadedView();
    }

    kovanta::KovantaTestEnvironment m_env;
    // The system receives the address of this manager. Declared before m_system, it is destroyed
    // after it.
    connectivity::CANManager m_manager{connectivity::CANManager::Dependencies{}};
    std::shared_ptr<connectivity::tcp::CANBroadcastServer> m_server;
    std::unique_ptr<kovanta::TcpKovantaBike> m_bike;
    std::shared_ptr<gantrel::kovanta::KovantaSystem> m_system;
    std::shared_ptr<basic::BasicMainController> m_main;
    // Owned by the fixture through a plain pointer; TearDown() deletes it before the main
    // controller goes.
    QMainWindow* m_stage = nullptr;
};

TEST_F(KovantaProductInformationWindowTest, BothPagesShowTheSimulatedBike)
{
    const auto pages = m_main->getPages(AuthRoles::BASIC, ProductFamily::KOVANTA);
    ASSERT_GE(pages.size(), 2);
    // Pins down which page index 0 is; the calls of show(0) in all three tests rely on it.
    EXPECT_EQ(pages[0]->controllerClass(), QStringLiteral("basic::controllers::KovantaProductInformationDataController"));

    QWidget* info = show(0);
    ASSERT_NE(info, nullptr);
    const auto field = [&](const char* name) { return info->findChild<QLineEdit*>(QLatin1String(name)); };
    struct Case
    {
        const char* serial;
        const char* component;
        const char* type;
    };
    // Each serial number is compared with the one the bike holds for that component, so a number
    // in the wrong box fails: lblTsSN must equal serialOf("torquesensor"). The type only has to be
    // filled in.
    for (const Case& c :
         {Case{"lblDriveUnitSN", "driveunit", "lblDriveUnitType"}, Case{"lblTsSN", "torquesensor", "lblTsType"},
          Case{"lblBatterySN", "battery", "lblBatteryType"}, Case{"lblVcuSN", "vcu", "lblVcuType"},
          Case{"lblConnectorBracketSN", "connectorbracket", "lblConnectorBracketType"},
          Case{"lblIntegrationCableSN", "integrationcable", "lblIntegrationCableType"}}) {
        ASSERT_NE(field(c.serial), nullptr) << c.serial;
        EXPECT_TRUE(eventually([&] { return field(c.serial)->text() == m_bike->serialOf(QLatin1String(c.component)); }))
            << c.serial << " " << field(c.serial)->text().toStdString();
        EXPECT_TRUE(eventually([&] { return !field(c.type)->text().isEmpty(); })) << c.type;
    }
    // The remote is missing from the table above and is checked by its type alone.
    EXPECT_TRUE(eventually([&] { return field("lblRemoteType")->text() == QStringLiteral("REMOTE_A"); }));
    EXPECT_EQ(info->findChild<QLabel*>(QStringLiteral("driveUnitStatusIcon"))->property("glyph").toString(),
              QStringLiteral("LINK"));

    QWidget* live = show(1);
    ASSERT_NE(live, nullptr);
    auto* start = live->findChild<QPushButton*>(QStringLiteral("btnStart"));
    // click() on a disabled button does nothing, so pressing too early would leave the stream off
    // and the waits below would run out.
    ASSERT_TRUE(eventually([&] { return start->isEnabled(); }));
    start->click();
    struct Row
    {
        const char* box;
        const char* field;
    };
    for (const Row& r :
         {Row{"vBoxContainerDriveUnit_Status", "BikeSpeed"}, Row{"vBoxContainerTorqueSensor_Status_auth", "Torque"},
          Row{"vBoxContainerBattery_Status", "BatteryState"}, Row{"vBoxContainerVCU_GNSS", "Latitude"},
          Row{"vBoxContainerIntegrationCable_Status", "Status"}}) {
        // The field is searched for inside its own box, because a plain name such as Status would
        // be ambiguous across the page.
        auto* container = live->findChild<QWidget*>(QLatin1String(r.box));
        ASSERT_NE(container, nullptr) << r.box;
        auto* value = container->findChild<QLabel*>(QLatin1String(r.field));
        ASSERT_NE(value, nullptr) << r.field;
        EXPECT_TRUE(eventually([&] { return !value->text().isEmpty(); })) << r.box;
    }
    live->findChild<QPushButton*>(QStringLiteral("btnStop"))->click();
}

// The live values stay after the stream is stopped; the product information is the page shown
// (it is built afresh on each showing).
TEST_F(KovantaProductInformationWindowTest, ALanguageSwitchRelabelsBothPagesAndKeepsTheirValues)
{
    QWidget* live = show(1);
    ASSERT_NE(live, nullptr);
    auto* start = live->findChild<QPushButton*>(QStringLiteral("btnStart"));
    ASSERT_TRUE(eventually([&] { return start->isEnabled(); }));
    start->click();
    const auto liveValue = [&](const char* box, const char* field) {
        return live->findChild<QWidget*>(QLatin1String(box))->findChild<QLabel*>(QLatin1String(field));
    };
    QLabel* speed = liveValue("vBoxContainerDriveUnit_Status", "BikeSpeed");
    QLabel* latitude = liveValue("vBoxContainerVCU_GNSS", "Latitude");
    // Both labels must hold a value before the stream stops; two blank texts would make the later
    // comparison meaningless.
    ASSERT_TRUE(eventually([&] { return !speed->text().isEmpty() && !latitude->text().isEmpty(); }));
    live->findChild<QPushButton*>(QStringLiteral("btnStop"))->click();
    // Delivers updates that were queued before the stop. One arriving later could change a label
    // after liveBefore was taken and look like an effect of the language change.
    QCoreApplication::processEvents();
    const QStringList liveBefore{speed->text(), latitude->text()};

    QWidget* info = show(0);
    ASSERT_NE(info, nullptr);
    QStringList infoFields;
    for (const char* name :
         {"lblDriveUnitSN", "lblTsSN", "lblBatterySN", "lblVcuSN", "lblDriveUnitType", "lblRemoteType"})
        infoFields << QLatin1String(name);
    const auto infoValues = [&] {
        QStringList values;
        for (const QString& name : infoFields)
            values << info->findChild<QLineEdit*>(name)->text();
        return values;
    };
    // In Qt a null QString equals an empty one, so the wait ends once none of the six fields is
    // blank.
    ASSERT_TRUE(eventually([&] { return !infoValues().contains(QString()); })) << infoValues().join(',').toStdString();
    const QStringList infoBefore = infoValues();

    const auto pages = m_main->getPages(AuthRoles::BASIC, ProductFamily::KOVANTA);
    struct Language
    {
        const char* code;
        const char* infoHeading;
        const char* liveHeading;
    };
    // German comes first and English last, so the second round is a change in the other direction
    // and the test ends in English.
    for (const Language& l : {Language{"de", "KOVANTA PRODUKTINFORMATIONEN", "KV1 LIVE-DATEN"},
                              Language{"en", "KOVANTA PRODUCT INFORMATION", "KV1 LIVE DATA"}}) {
        SCOPED_TRACE(l.code);
        switchLanguage(QString::fromLatin1(l.code));
        ASSERT_TRUE(eventually([&] { return !m_main->isAnimationRunning(); }));
        EXPECT_EQ(m_main->getActivePage(), pages.at(0));
        // The same view objects must still be loaded. The label pointers taken earlier point into
        // them, so a rebuilt view has to stop the test here, before they are used.
        ASSERT_EQ(pages.at(0)->loadedView(), info);
        ASSERT_EQ(pages.at(1)->loadedView(), live);
        EXPECT_EQ(info->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), QLatin1String(l.infoHeading));
        EXPECT_EQ(live->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), QLatin1String(l.liveHeading));
        EXPECT_EQ(infoValues(), infoBefore);
        EXPECT_EQ((QStringList{speed->text(), latitude->text()}), liveBefore);
    }
}

TEST_F(KovantaProductInformationWindowTest, NoTextIsCutAndNoBoxHiddenAtCommonWindowSizes)
{
    QWidget* live = show(1);
    ASSERT_NE(live, nullptr);
    auto* start = live->findChild<QPushButton*>(QStringLiteral("btnStart"));
    ASSERT_TRUE(eventually([&] { return start->isEnabled(); }));
    // The stream keeps running while the product information is shown, so both pages fill before
    // anything is measured.
    start->click();
    QWidget* info = show(0);
    ASSERT_NE(info, nullptr);
    // The whole bike shown: every module's heart-beat and serial number, every frame.
    const auto field = [&](const char* name) { return info->findChild<QLineEdit*>(QLatin1String(name))->text(); };
    // Long type names such as CONNECTOR_BRACKET_A have to be in place first, because an empty
    // field can never appear cut off.
    ASSERT_TRUE(eventually([&] {
        return field("lblConnectorBracketType") == QStringLiteral("CONNECTOR_BRACKET_A")
               && field("lblIntegrationCableType") == QStringLiteral("INTEGRATION_CABLE_A")
               && !field("lblRemoteType").isEmpty() && !field("lblDriveUnitSN").isEmpty()
               && !field("lblIntegrationCableSN").isEmpty();
    }));
    // One blank value keeps the wait going, for example an empty Latitude in
    // vBoxContainerVCU_GNSS. Titles, labels without an object name and Flags are exempt and may
    // stay empty.
    ASSERT_TRUE(eventually([&] {
        for (QWidget* box : live->findChildren<QWidget*>())
            if (box->objectName().startsWith(QStringLiteral("vBoxContainer")))
                for (const QLabel* value : box->findChildren<QLabel*>())
                    if (value->objectName() != QStringLiteral("title") && value->text().isEmpty()
                        && !value->objectName().isEmpty() && value->objectName() != QStringLiteral("Flags"))
                        return false;
        return true;
    }));
    // Stopped before measuring, so that new frames do not change the live texts between one check
    // and the next.
    live->findChild<QPushButton*>(QStringLiteral("btnStop"))->click();

    QWidget* console = m_stage->findChild<QWidget*>(QStringLiteral("consoleContainer"));
    ASSERT_NE(console, nullptr);
    for (const QSize size : {QSize(1366, 768), QSize(1600, 1000)}) {
        // A maximised or full-screen window would not take the size asked for. The size check
        // further down also catches a window whose minimum size keeps it larger.
        m_stage->showNormal();
        m_stage->resize(size);
        struct Page
        {
            int index;
            const char* boxPrefix;
            const char* boxSuffix;
        };
        for (const Page& page : {Page{0, "", "Container"}, Page{1, "vBoxContainer", ""}}) {
            QWidget* view = show(page.index);
            ASSERT_NE(view, nullptr);
            // Geometry is read from here on, so pending layout work has to be finished first.
            settleLayouts();
            ASSERT_EQ(m_stage->size(), size);
            const std::string where =
                QStringLiteral("%1x%2 page %3").arg(size.width()).arg(size.height()).arg(page.index).toStdString();
            EXPECT_EQ(cutTexts(*view), QStringList()) << where;

            auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("mainScroll"));
            ASSERT_NE(scroll, nullptr);
            // The viewport stays where it is while its contents scroll, so one rectangle serves
            // all the checks of this page.
            const QRect viewport = inWindow(*scroll->viewport());
            EXPECT_FALSE(viewport.intersects(inWindow(*console))) << where;
            QList<QWidget*> boxes;
            // A box must match both the prefix and the suffix, and a widget named exactly like the
            // prefix is left out: vBoxContainerVCU_GNSS counts, a bare vBoxContainer does not.
            for (QWidget* box : scroll->widget()->findChildren<QWidget*>())
                if (box->objectName().startsWith(QLatin1String(page.boxPrefix))
                    && box->objectName().endsWith(QLatin1String(page.boxSuffix))
                    && box->objectName() != QLatin1String(page.boxPrefix))
                    boxes.append(box);
            // Without this count a renamed box would drop out of the list unnoticed, and the loop
            // below would pass without having looked at it.
            EXPECT_EQ(boxes.size(), page.index == 0 ? 7 : 8) << where;
            for (QWidget* box : boxes) {
                // Across the page's width without scrolling sideways, its rows inside it, and each
                // of its texts seen whole once scrolled to.
                const QRect r = inWindow(*box);
                // Only the left and right edges count, since a box may lie below the visible part.
                // QRect::right() is the last column inside: a viewport starting at 10 and 800 wide
                // ends at 809, and a box ending at 809 passes.
                EXPECT_TRUE(r.left() >= viewport.left() && r.right() <= viewport.right())
                    << where << " " << box->objectName().toStdString();
                for (QWidget* child : box->findChildren<QWidget*>()) {
                    // isVisibleTo() asks whether the child would show whenever its box does, so a
                    // child that is merely scrolled out of view is still checked.
                    if (!child->isVisibleTo(box))
                        continue;
                    // The child's rectangle is translated into the box's own coordinates, which
                    // makes this check independent of the scroll position.
                    EXPECT_TRUE(box->rect().contains(QRect(child->mapTo(box, QPoint(0, 0)), child->size())))
                        << where << " " << box->objectName().toStdString() << " " << child->objectName().toStdString();
                    if (!qobject_cast<QLabel*>(child) && !qobject_cast<QLineEdit*>(child))
                        continue;
                    scroll->ensureWidgetVisible(child, 0, 0);
                    // The position is read after scrolling, because ensureWidgetVisible() may just
                    // have moved the child. A text larger than the viewport fails here, as no
                    // scroll position shows it whole.
                    const QRect seen = inWindow(*child);
                    EXPECT_TRUE(viewport.contains(seen) && !seen.intersects(inWindow(*console)))
                        << where << " " << child->objectName().toStdString();
                }
            }
            // Back to the top, so that the page does not start the next window size from wherever
            // the last text left it.
            scroll->ensureVisible(0, 0);
        }
    }
}

} // namespace
} // namespace gantrel::test
