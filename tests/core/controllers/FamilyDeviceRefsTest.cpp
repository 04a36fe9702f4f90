// A controller's device references at its initialize: each installed family fills its own where
// the controller has them, and a controller without a family's references makes none of that
// family's devices.
#include "core/controllers/TestMainControllers.h"

#include "arvion/torvel/Torvel.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/controllers/brenna/BrennaDeviceRefs.h"
#include "core/controllers/kovanta/KovantaDeviceRefs.h"
#include "core/controllers/quorra/QuorraDeviceRefs.h"
#include "core/helpers/MessageBundle.h"
#include "core/process/ProcessContext.h"
#include "kovanta/KovantaSystem.h"
#include "quorra/QorSystem.h"
#include "support/core/ShellFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace gantrel::core::controllers {
namespace {

using namespace std::chrono_literals;

// Runs page controllers through initialize against a shared main controller and checks which
// family roots come into being. The page types differ in the device-reference bases they inherit,
// and their overrides expose what those bases hold through Page's accessors. The fixture gives the
// main controller a factory for each of the three roots and then prepares the application with it.
// Each table row clears the roots, initializes a fresh page and compares the existing roots with
// the page's references.
class Page : public BaseController
{
public:
    QString getPageTitle() const override { return {}; }
    QString getViewResourcePath() const override { return ViewLoader::VIEW_PREFIX + QStringLiteral("Blank"); }
    void onLayOut() override {}
    // Counted so that the test can tell the load hook ran once during initialize, not twice or not
    // at all.
    void onLoad() override { ++loads; }
    bool onUnLoad() override { return true; }

    // What the page holds of each family (nullptr where it has no references of the family).
    virtual std::shared_ptr<arvion::torvel::Torvel> torvel() const { return nullptr; }
    virtual std::shared_ptr<quorra::QorSystem> qorSystem() const { return nullptr; }
    virtual std::shared_ptr<kovanta::KovantaSystem> kv1System() const { return nullptr; }

    int loads = 0;
};

class BrennaPage : public Page, public BrennaDeviceRefs
{
public:
    std::shared_ptr<arvion::torvel::Torvel> torvel() const override { return m_torvel; }
};

class QuorraPage : public Page, public QuorraDeviceRefs
{
public:
    std::shared_ptr<quorra::QorSystem> qorSystem() const override { return m_qorSystem; }
    // Every module reference is the system's own module.
    bool modulesAreTheSystems() const
    {
        // The leading null check protects the getter calls after it. Equal pointers alone would
        // also accept null on both sides, so the motor, display, battery and torque sensor must be
        // set as well; the other three only have to match.
        return m_qorSystem && m_motor == m_qorSystem->getMotor() && m_display == m_qorSystem->getDisplay()
               && m_battery == m_qorSystem->getBattery() && m_torqueSensor == m_qorSystem->getTorqueSensor()
               && m_iotDevice == m_qorSystem->getIoTDevice() && m_gearSensor == m_qorSystem->getGearSensor()
               && m_rangeExtender == m_qorSystem->getRangeExtender() && m_motor && m_display && m_battery
               && m_torqueSensor;
    }
};

class KovantaPage : public Page, public KovantaDeviceRefs
{
public:
    std::shared_ptr<kovanta::KovantaSystem> kv1System() const override { return m_kv1System; }
    bool componentsAreTheSystems() const
    {
        // Only equality is asked here: a component the system returns as null matches a null
        // reference.
        return m_kv1System && m_vcu == m_kv1System->getVCU() && m_driveUnit == m_kv1System->getDriveUnit()
               && m_kv1Battery == m_kv1System->getBattery() && m_kv1TorqueSensor == m_kv1System->getTorqueSensor()
               && m_connectorBracket == m_kv1System->getConnectorBracket() && m_remote == m_kv1System->getRemote()
               && m_integrationCable == m_kv1System->getIntegrationCable();
    }
};

// A Brenna controller that reads the Quorra system too, as the Torvel unit's update window does.
class BrennaAndQuorraPage : public Page, public BrennaDeviceRefs, public QuorraDeviceRefs
{
public:
    std::shared_ptr<arvion::torvel::Torvel> torvel() const override { return m_torvel; }
    std::shared_ptr<quorra::QorSystem> qorSystem() const override { return m_qorSystem; }
};

class FamilyDeviceRefsTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_main = std::make_shared<test::PlainMainController>();
        // Roots of the test's own making, so that whether one was made shows.
        m_main->provideRoot<arvion::torvel::Torvel>([] { return std::make_shared<arvion::torvel::Torvel>(); });
        // A provider is a recipe, not an object: the root appears when something first asks for
        // it, so existingRoot can still be null after a page was initialized.
        m_main->provideRoot<quorra::QorSystem>([] {
            quorra::QorSystem::Options options;
            options.allInterfaceTypes = true;
            options.timings.tick = 50ms;
            return std::make_shared<quorra::QorSystem>(options);
        });
        m_main->provideRoot<kovanta::KovantaSystem>([] { return std::make_shared<kovanta::KovantaSystem>(); });
        ServiceGantrelApp::prepare(m_main);
    }
    void TearDown() override
    {
        // The application was handed m_main, so it is reset before the fixture gives up its own
        // pointer. The base fixture's part comes last, mirroring SetUp.
        ServiceGantrelApp::resetForTesting();
        m_main.reset();
        process::ProcessContext::resetForTesting();
        ShellFixture::TearDown();
    }

    std::shared_ptr<test::PlainMainController> m_main;
};

struct Case
{
    const char* name;
    // A factory rather than a finished page, because the page has to be built after the roots were
    // cleared for its row.
    std::function<std::unique_ptr<Page>()> make;
    bool brenna, quorra, kovanta;
};

TEST_F(FamilyDeviceRefsTest, EachFamilyFillsOnlyTheControllersWithItsReferences)
{
    const Case cases[] = {
        {"no family", [] { return std::make_unique<Page>(); }, false, false, false},
        {"Brenna", [] { return std::make_unique<BrennaPage>(); }, true, false, false},
        {"Quorra", [] { return std::make_unique<QuorraPage>(); }, false, true, false},
        {"Kovanta", [] { return std::make_unique<KovantaPage>(); }, false, false, true},
        {"Brenna and Quorra", [] { return std::make_unique<BrennaAndQuorraPage>(); }, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The main controller is shared by the rows, so the Torvel made for the Brenna row would
        // otherwise still be found in the Quorra row. The providers stay registered, and the last
        // row has its two roots made afresh.
        m_main->setRoot<gantrel::arvion::torvel::Torvel>(nullptr);
        m_main->setRoot<gantrel::quorra::QorSystem>(nullptr);
        m_main->setRoot<gantrel::kovanta::KovantaSystem>(nullptr);
        const auto page = c.make();
        page->initialize(QString(), helpers::MessageBundle::parse("", "en"));
        EXPECT_EQ(page->loads, 1);

        // A family's root is made only for a controller that reads it.
        const auto torvel = m_main->existingRoot<gantrel::arvion::torvel::Torvel>();
        const auto qorSystem = m_main->existingRoot<gantrel::quorra::QorSystem>();
        const auto kv1System = m_main->existingRoot<gantrel::kovanta::KovantaSystem>();
        // The roots were only looked up, not requested. A lookup that creates would make every
        // root exist and prove nothing about the page.
        EXPECT_EQ(torvel != nullptr, c.brenna);
        EXPECT_EQ(qorSystem != nullptr, c.quorra);
        EXPECT_EQ(kv1System != nullptr, c.kovanta);
        // Pointer equality covers both outcomes: in the Quorra row torvel is null on both sides,
        // while qorSystem must be the very object the main controller holds.
        EXPECT_EQ(page->torvel(), torvel);
        EXPECT_EQ(page->qorSystem(), qorSystem);
        EXPECT_EQ(page->kv1System(), kv1System);
        // BrennaAndQuorraPage does not derive from QuorraPage, so for that row the system pointer
        // is compared but not the single modules.
        if (const auto* quorraPage = dynamic_cast<QuorraPage*>(page.get())) {
            EXPECT_TRUE(quorraPage->modulesAreTheSystems());
        }
        if (const auto* kovantaPage = dynamic_cast<KovantaPage*>(page.get())) {
            EXPECT_TRUE(kovantaPage->componentsAreTheSystems());
        }
    }
}

} // namespace
} // namespace gantrel::core::controllers
