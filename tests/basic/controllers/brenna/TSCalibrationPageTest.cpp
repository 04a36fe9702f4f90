// The Brenna calibration page on the simulated Torvel unit: the start button and the update hint
// by connection and firmware (2.22 is too old), following the unit's status while the page is
// shown, the guide in the user's language (one guide however often the page is laid out), the
// two openers, and the page registered by the edition's main controller.
#include "basic/controllers/brenna/TSCalibrationController.h"

#include "arvion/torvel/Torvel.h"
#include "basic/BasicMainController.h"
#include "core/ControllerRegistry.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "support/arvion/TorvelOnSimulatedUnit.h"
#include "support/core/ShellFixture.h"
#include "support/utility/Eventually.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace gantrel::test {
namespace {

using basic::controllers::TSCalibrationController;

// The page with the unit model handed in as the main controller would.
class Page : public TSCalibrationController
{
public:
    void attach(std::shared_ptr<::gantrel::arvion::torvel::Torvel> torvel) { m_torvel = std::move(torvel); }
};

class TSCalibrationPageTest : public ShellFixture
{
protected:
    void TearDown() override
    {
        m_root.reset();
        m_page.reset();
        m_unit.reset();
        ShellFixture::TearDown();
    }

    // The page on a unit of that version (none: no unit model), connected or not.
    Page& open(std::optional<double> version, bool connected = true, const QString& language = QStringLiteral("en"))
    {
        m_root.reset();
        m_page.reset();
        m_unit.reset();
        m_page = std::make_unique<Page>();
        if (version) {
            m_unit = std::make_unique<arvion::TorvelOnSimulatedUnit>(*version);
            if (!connected)
                m_unit->torvel().getStatus().setBrainUSBConnected(false, *version);
            m_page->attach(std::shared_ptr<::gantrel::arvion::torvel::Torvel>(
                std::shared_ptr<::gantrel::arvion::torvel::Torvel>{}, &m_unit->torvel()));
        }
        m_page->setOpener([this] { ++m_opened; });
        m_page->setUpdaterOpener([this] { ++m_updates; });
        TSCalibrationController::registerViews(m_loader);
        const auto bundle = core::helpers::MessageBundle::fromFile(
            QStringLiteral(GANTREL_TEST_SOURCE_DIR "/../src/core/assets/Bundles_%1.properties").arg(language), language);
        m_root.reset(m_loader.load(TSCalibrationController::VIEW, m_page.get(), bundle));
        m_root->show();
        m_page->onLayOut();
        return *m_page;
    }

    bool offered(Page& page) const { return page.startButton()->isEnabled(); }
    bool hinted(Page& page) const
    {
        return page.updateNeededHint()->isVisibleTo(m_root.get()) && page.updateBox()->isVisibleTo(m_root.get());
    }

    core::ViewLoader m_loader;
    std::unique_ptr<arvion::TorvelOnSimulatedUnit> m_unit;
    std::unique_ptr<Page> m_page;
    std::unique_ptr<QWidget> m_root;
    int m_opened = 0;
    int m_updates = 0;
};

TEST_F(TSCalibrationPageTest, StartAndHintFollowConnectionAndFirmware)
{
    struct Case
    {
        const char* name;
        std::optional<double> version;
        bool connected;
        bool start;
        bool hint;
    };
    const Case cases[] = {{"recent firmware", 2.23, true, true, false},
                          {"firmware 2.22", 2.22, true, false, true},
                          {"old firmware", 1.09, true, false, true},
                          {"unit not connected", 2.23, false, false, false},
                          {"status unknown (no unit model)", std::nullopt, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page& page = open(c.version, c.connected);
        EXPECT_EQ(offered(page), c.start);
        EXPECT_EQ(hinted(page), c.hint);
        EXPECT_EQ(page.updateNeededHint()->isVisibleTo(m_root.get()), page.updateBox()->isVisibleTo(m_root.get()));
    }
}

TEST_F(TSCalibrationPageTest, ButtonsFollowTheUnitWhileThePageIsShown)
{
    Page& page = open(2.22);
    page.onLoad();
    ASSERT_TRUE(hinted(page));
    // The unit comes back with newer firmware, then goes.
    m_unit->torvel().getStatus().setBrainUSBConnected(true, 2.30);
    EXPECT_TRUE(eventually([&] { return offered(page) && !hinted(page); }));
    m_unit->torvel().getStatus().setBrainUSBConnected(false, 2.30);
    EXPECT_TRUE(eventually([&] { return !offered(page) && !hinted(page); }));
}

TEST_F(TSCalibrationPageTest, GuideInTheUsersLanguageShownOnce)
{
    for (const char* language : {"en", "de", "zh"}) {
        SCOPED_TRACE(language);
        Page& page = open(2.23, true, QString::fromLatin1(language));
        page.onLayOut();
        page.onLayOut();
        ASSERT_NE(page.guide(), nullptr);
        // A replaced guide goes with the next turn of the event loop.
        EXPECT_TRUE(eventually(
            [&] { return m_root->findChildren<QWidget*>(QStringLiteral("tsCalibrationGuide")).size() == 1; }));
        const QString heading = m_root->findChild<QLabel*>(QStringLiteral("guidePreparationHeading"))->text();
        EXPECT_EQ(heading, QString(language) == QLatin1String("de") ? QStringLiteral("Vorbereitung:")
                                                                    : QStringLiteral("Preparation:"));
        EXPECT_EQ(m_root->findChild<QLabel*>(QStringLiteral("preparationStep7"))->text().isEmpty(), false);
    }
}

TEST_F(TSCalibrationPageTest, StartOpensTheWindowAndUpdateNowTheUpdater)
{
    Page& page = open(2.23);
    page.startButton()->click();
    EXPECT_EQ(m_opened, 1);
    m_opened = 0;
    open(2.22);
    m_root->findChild<QPushButton*>(QStringLiteral("updateBtn"))->click();
    EXPECT_EQ(m_updates, 1);
    EXPECT_EQ(m_opened, 0);
}

TEST_F(TSCalibrationPageTest, EditionRegistersThePage)
{
    core::ServiceGantrelApp::setup(core::GantrelVariant::BASIC, core::auth::AuthRoles::BASIC);
    auto main = std::make_shared<basic::BasicMainController>();
    const auto page = core::ControllerRegistry::instance().create(TSCalibrationController::CLASS_NAME);
    EXPECT_NE(std::dynamic_pointer_cast<TSCalibrationController>(page), nullptr);
    EXPECT_EQ(main->calibrationPage()->controllerClass(), TSCalibrationController::CLASS_NAME);
}

} // namespace
} // namespace gantrel::test
