// The Quorra product-information page in the real main window, the whole simulated Quorra bike
// bound to the program's Quorra system: at the window sizes of common screens no text is cut off
// and no tile is pushed out to the right or under the console.
#include "basic/BasicMainController.h"
#include "connectivity/CANManager.h"
#include "core/Page.h"
#include "core/ServiceGantrelApp.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "quorra/Challenge.h"
#include "quorra/QorSystem.h"
#include "quorra/QuorraKeys.h"
#include "support/basic/LayoutChecks.h"
#include "support/core/ShellFixture.h"
#include "support/quorra/SimulatedBattery.h"
#include "support/quorra/SimulatedDisplay.h"
#include "support/quorra/SimulatedGearSensor.h"
#include "support/quorra/SimulatedIoT.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/SimulatedRangeExtender.h"
#include "support/quorra/SimulatedTorqueSensor.h"
#include "support/quorra/TestKeyStore.h"
#include "support/utility/Eventually.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace gantrel::test {
namespace {

using core::ServiceGantrelApp;
using core::auth::AuthRoles;
using core::helpers::ProductFamily;
using namespace test::quorra;

// The program's firmware updater keeps the system it was made with until the program ends, and a
// system leaves its interface manager as it goes: the manager lasts as long.
connectivity::CANManager& interfaceManager()
{
    static connectivity::CANManager manager{connectivity::CANManager::Dependencies{}};
    return manager;
}

class QuorraProductInformationWindowTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        gantrel::quorra::Challenge::global().resetForTesting();
        ASSERT_TRUE(TestKeyStore::install());
        core::helpers::ui::MaterialDialog::setDefaultTimings({0});
        ServiceGantrelApp::setup(core::GantrelVariant::BASIC, AuthRoles::VELKO_SERVICE);
        auto& motor = m_bike.add<SimulatedMotor>(SimulatedMotor::Options{});
        // Reported to the cloud (flag 0x80) and in no need of the flash fix: no fix run holds the bike.
        motor.setProductionData(QStringLiteral("1234567890123456"), 0x0080);
        m_bike.add<SimulatedDisplay>();
        m_bike.add<SimulatedBattery>();
        m_bike.add<SimulatedTorqueSensor>();
        m_bike.add<SimulatedIoT>();
        m_bike.add<SimulatedGearSensor>();
        m_bike.add<SimulatedRangeExtender>();
        m_system = std::make_shared<gantrel::quorra::QorSystem>(
            gantrel::quorra::QorSystem::Options{false, &interfaceManager(), {}, {}});
        m_system->forceSetCANInterface(m_bike.toolEnd());

        m_main = std::make_shared<basic::BasicMainController>();
        m_main->setRoot<gantrel::quorra::QorSystem>(m_system);
        m_main->setSlideDuration(5);
        ServiceGantrelApp::prepare(m_main);
        m_stage = new QMainWindow;
        m_stage->resize(1600, 1000);
        ServiceGantrelApp::windowStart(m_stage);
        QComboBox* families = m_main->familyCombo();
        ASSERT_NE(families, nullptr);
        const int quorra = families->findText(QStringLiteral("QUORRA"), Qt::MatchContains);
        ASSERT_GE(quorra, 0);
        families->setCurrentIndex(quorra);
        ASSERT_TRUE(eventually(
            [&] { return m_main->getLoadedSystem() == ProductFamily::QUORRA && !m_main->isAnimationRunning(); }));
    }
    void TearDown() override
    {
        if (m_main)
            m_main->releasePageTable();
        delete m_stage;
        m_main.reset();
        if (m_system)
            m_system->forceSetCANInterface(nullptr);
        m_system.reset();
        gantrel::quorra::Challenge::global().resetForTesting();
        gantrel::quorra::QuorraKeys::resetForTesting();
        ShellFixture::TearDown();
    }
    QWidget* showFirstPage()
    {
        const auto pages = m_main->getPages(AuthRoles::VELKO_SERVICE, ProductFamily::QUORRA);
        m_main->loadPage(pages.at(0));
        if (!eventually([&] { return m_main->getActivePage() == pages.at(0) && !m_main->isAnimationRunning(); }))
            return nullptr;
        return pages.at(0)->loadedView();
    }

    SimulatedQuorraBike m_bike;
    std::shared_ptr<gantrel::quorra::QorSystem> m_system;
    std::shared_ptr<basic::BasicMainController> m_main;
    QMainWindow* m_stage = nullptr;
};

TEST_F(QuorraProductInformationWindowTest, NoTextIsCutAndNoTileHiddenAtCommonWindowSizes)
{
    QWidget* info = showFirstPage();
    ASSERT_NE(info, nullptr);
    const auto text = [&](const char* name) { return info->findChild<QLineEdit*>(QLatin1String(name))->text(); };
    ASSERT_TRUE(eventually([&] {
        for (const char* serial : {"lblMotorSN", "lblDisplaySN", "lblBatterySN", "lblTsFw", "lblIOTSN"})
            if (text(serial).isEmpty())
                return false;
        return !text("lblReType").isEmpty() && !text("lblGsFw").isEmpty();
    })) << text("lblMotorSN").toStdString()
        << "|" << text("lblDisplaySN").toStdString() << "|" << text("lblBatterySN").toStdString() << "|"
        << text("lblTsFw").toStdString() << "|" << text("lblIOTSN").toStdString() << "|"
        << text("lblReType").toStdString() << "|" << text("lblGsFw").toStdString();

    // Each module's tile is shown once that module was read: the sizes are checked once all are.
    static constexpr const char* tileNames[] = {"bikeTile",         "gantrelTile",           "reportTile",
                                                "quickAccessPane",  "motorContainer",        "tsContainer",
                                                "batteryContainer", "displayContainer",      "iotContainer",
                                                "gsContainer",      "rangeExtenderContainer"};
    const auto hiddenTiles = [](QWidget* view) {
        QStringList hidden;
        for (const char* name : tileNames) {
            auto* tile = view->findChild<QWidget*>(QLatin1String(name));
            if (tile == nullptr || !tile->isVisibleTo(view))
                hidden << QLatin1String(name);
        }
        return hidden;
    };
    QWidget* console = m_stage->findChild<QWidget*>(QStringLiteral("consoleContainer"));
    ASSERT_NE(console, nullptr);
    for (const QSize size : {QSize(1366, 768), QSize(1600, 1000)}) {
        m_stage->showNormal();
        m_stage->resize(size);
        QWidget* view = showFirstPage();
        ASSERT_NE(view, nullptr);
        const std::string where = QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString();
        ASSERT_TRUE(eventually([&] { return hiddenTiles(view).isEmpty(); }))
            << where << " hidden: " << hiddenTiles(view).join(u' ').toStdString();
        settleLayouts();
        ASSERT_EQ(m_stage->size(), size);
        EXPECT_EQ(cutTexts(*view), QStringList()) << where;

        auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("mainScroll"));
        ASSERT_NE(scroll, nullptr);
        const QRect viewport = inWindow(*scroll->viewport());
        EXPECT_FALSE(viewport.intersects(inWindow(*console))) << where;
        EXPECT_EQ(hiddenTiles(view), QStringList()) << where;
        for (const char* name : tileNames) {
            // Across the page's width without scrolling sideways.
            const QRect r = inWindow(*view->findChild<QWidget*>(QLatin1String(name)));
            EXPECT_TRUE(r.left() >= viewport.left() && r.right() <= viewport.right()) << where << " " << name;
        }
    }
}

} // namespace
} // namespace gantrel::test
