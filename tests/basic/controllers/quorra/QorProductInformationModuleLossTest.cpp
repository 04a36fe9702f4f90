// The Quorra overview page on a simulated bike with every bus module: one module that leaves
// the bus empties its own tile and leaves every other tile as it was; once it is back its
// heart-beat fills its tile again.
#include "basic/controllers/quorra/QorProductInformationDataController.h"

#include "connectivity/CANManager.h"
#include "core/ServiceGantrelApp.h"
#include "quorra/Challenge.h"
#include "quorra/QorSystem.h"
#include "quorra/QuorraKeys.h"
#include "quorra/QuorraModule.h"
#include "quorra/battery/Battery.h"
#include "quorra/display/Display.h"
#include "quorra/gearsensor/GearSensor.h"
#include "quorra/iot/IoTDevice.h"
#include "quorra/motor/Motor.h"
#include "quorra/rangeextender/RangeExtender.h"
#include "quorra/torquesensor/TorqueSensor.h"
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

#include <QLineEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace gantrel::test {
namespace {

namespace gq = ::gantrel::quorra;
using basic::controllers::QorProductInformationDataController;
using core::auth::AuthRoles;
using namespace test::quorra;

// The page bound to the test's system and its modules.
class BikeOverview : public QorProductInformationDataController
{
public:
    // Fills the page's module fields from the test's system. It has to run before bindView and
    // onLayOut, as open does. currentState is not replaced here, so the page works with the
    // modules' real states.
    void attach(const std::shared_ptr<gq::QorSystem>& system)
    {
        m_qorSystem = system;
        m_motor = system->getMotor();
        m_display = system->getDisplay();
        m_battery = system->getBattery();
        m_torqueSensor = system->getTorqueSensor();
        m_iotDevice = system->getIoTDevice();
        m_gearSensor = system->getGearSensor();
        m_rangeExtender = system->getRangeExtender();
    }
};

// Runs the page against a whole QorSystem whose CAN interface is the tool end of a simulated bike.
// The tiles so fill from bus traffic, not from calls made by the test.
class QorProductInformationModuleLossTest : public ShellFixture
{
protected:
    struct Module
    {
        const char* name;
        // Puts a new simulated module on the bike and returns its address. The simulated types
        // differ, so the address is kept as void* and serves only as the handle for remove.
        std::function<void*(SimulatedQuorraBike&)> plug;
        // The system's own object for the same module, whose state tells whether the loss was
        // noticed. The lambdas below spell out their return type because a lambda would otherwise
        // return a copy, not a reference.
        std::function<const gq::QuorraModule&(const gq::QorSystem&)> of;
        const char* firmware; // the tile's firmware field, filled from the heart-beat
    };
    static std::vector<Module> modules()
    {
        using std::chrono::milliseconds;
        return {
            {"motor", [](SimulatedQuorraBike& b) -> void* { return &b.add<SimulatedMotor>(SimulatedMotor::Options{}); },
             [](const gq::QorSystem& s) -> const gq::QuorraModule& { return *s.getMotor(); }, "lblMotorFw"},
            {"torque sensor",
             [](SimulatedQuorraBike& b) -> void* {
                 return &b.add<SimulatedTorqueSensor>(SimulatedTorqueSensor::Options{});
             },
             [](const gq::QorSystem& s) -> const gq::QuorraModule& { return *s.getTorqueSensor(); }, "lblTsFw"},
            {"battery",
             [](SimulatedQuorraBike& b) -> void* { return &b.add<SimulatedBattery>(SimulatedBattery::Options{}); },
             [](const gq::QorSystem& s) -> const gq::QuorraModule& { return *s.getBattery(); }, "lblBatteryFW"},
            {"display",
             [](SimulatedQuorraBike& b) -> void* { return &b.add<SimulatedDisplay>(SimulatedDisplay::Options{}); },
             [](const gq::QorSystem& s) -> const gq::QuorraModule& { return *s.getDisplay(); }, "lblDisplayFw"},
            {"IoT",
             [](SimulatedQuorraBike& b) -> void* {
                 // The firmware field is filled from heart-beats, so this period limits how soon
                 // the tile can fill after plugging in. The range extender below gets the same 100
                 // ms.
                 return &b.add<SimulatedIoT>(SimulatedIoT::Options{.heartBeatPeriod = milliseconds(100)});
             },
             [](const gq::QorSystem& s) -> const gq::QuorraModule& { return *s.getIoTDevice(); }, "lblIOTFw"},
            {"gear sensor",
             [](SimulatedQuorraBike& b) -> void* { return &b.add<SimulatedGearSensor>(SimulatedGearSensor::Options{}); },
             [](const gq::QorSystem& s) -> const gq::QuorraModule& { return *s.getGearSensor(); }, "lblGsFw"},
            {"range extender",
             [](SimulatedQuorraBike& b) -> void* {
                 // Starts from the range extender's own defaults, held in the battery's option
                 // type, and changes only the period.
                 SimulatedBattery::Options o = SimulatedRangeExtender::defaults();
                 o.heartBeatPeriod = milliseconds(100);
                 return &b.add<SimulatedRangeExtender>(o);
             },
             [](const gq::QorSystem& s) -> const gq::QuorraModule& { return *s.getRangeExtender(); }, "lblReFw"},
        };
    }

    void SetUp() override
    {
        ShellFixture::SetUp();
        // The challenge is shared by the whole process, so it is reset both before and after each
        // test to keep one test's state out of the next.
        gq::Challenge::global().resetForTesting();
        ASSERT_TRUE(TestKeyStore::install());
        core::ServiceGantrelApp::setup(core::GantrelVariant::BASIC, AuthRoles::VELKO_SERVICE);
        m_manager = std::make_unique<connectivity::CANManager>(connectivity::CANManager::Dependencies{});
        // The system gets a plain pointer to the manager, which therefore has to be created first
        // and destroyed last.
        m_system = std::make_shared<gq::QorSystem>(gq::QorSystem::Options{false, m_manager.get(), {}, {}});
        m_system->forceSetCANInterface(m_bike.toolEnd());
    }
    void TearDown() override
    {
        m_page.reset();
        m_view.reset();
        // Takes the interface away from the system before the bike is cleared, so the system no
        // longer works on a bus whose modules are going. The page has gone before that, and the
        // manager goes after the system that points to it.
        m_system->forceSetCANInterface(nullptr);
        m_bike.clear();
        m_system.reset();
        m_manager.reset();
        gq::Challenge::global().resetForTesting();
        gq::QuorraKeys::resetForTesting();
        ShellFixture::TearDown();
    }
    // Not part of SetUp, so that a test can plug in its modules before the page exists.
    void open()
    {
        m_page = std::make_shared<BikeOverview>();
        m_view.reset(QorProductInformationDataController::buildView());
        m_page->attach(m_system);
        m_page->bindView(m_view.get());
        m_page->onLayOut();
    }
    QString text(const char* name) const
    {
        auto* field = qobject_cast<QLineEdit*>(m_page->control(QLatin1String(name)));
        // A wrong name gives a text that is visible in the failure message and can never pass for
        // an emptied field.
        return field ? field->text() : QStringLiteral("<no field>");
    }

    SimulatedQuorraBike m_bike;
    std::unique_ptr<connectivity::CANManager> m_manager;
    std::shared_ptr<gq::QorSystem> m_system;
    std::shared_ptr<BikeOverview> m_page;
    std::unique_ptr<QWidget> m_view;
};

// All seven modules take their turn. Each is back with its tile filled before the next one leaves,
// so every round starts from a full page.
TEST_F(QorProductInformationModuleLossTest, AModuleThatLeavesEmptiesItsOwnTileOnly)
{
    const std::vector<Module> all = modules();
    std::vector<void*> plugged;
    for (const Module& m : all)
        plugged.push_back(m.plug(m_bike));
    open();
    // Blanks do not count as a filled field, hence the trim.
    const auto shown = [&](const Module& m) { return !text(m.firmware).trimmed().isEmpty(); };
    ASSERT_TRUE(eventually([&] { return std::all_of(all.begin(), all.end(), shown); }));

    for (std::size_t i = 0; i < all.size(); ++i) {
        const Module& gone = all[i];
        SCOPED_TRACE(gone.name);
        std::vector<QString> before;
        // Taken anew in each round, while all tiles are filled. It serves twice: for the other
        // tiles during the loss and for the module's own tile after its return.
        for (const Module& m : all)
            before.push_back(text(m.firmware));
        ASSERT_TRUE(m_bike.remove(plugged[i]));
        // Waits for the system to notice the loss before looking at the tile. If the test fails,
        // this separates a loss that was not detected from a page that did not react to it.
        ASSERT_TRUE(eventually([&] { return gone.of(*m_system).getState() == gq::ModuleState::DISCONNECTED; }));
        ASSERT_TRUE(eventually([&] { return text(gone.firmware).isEmpty(); })) << text(gone.firmware).toStdString();
        for (std::size_t j = 0; j < all.size(); ++j)
            if (j != i) {
                // Checked once the lost tile is empty, when a page that clears too much would show
                // it. With the battery gone, for example, the other six fields must still hold
                // their earlier texts.
                EXPECT_EQ(text(all[j].firmware), before[j]) << all[j].name;
            }

        // The returning module is a new object, so its handle replaces the one just removed.
        plugged[i] = gone.plug(m_bike);
        // The new module has the same options as the old one, so its heart-beat must bring back
        // exactly the earlier text.
        ASSERT_TRUE(eventually([&] { return text(gone.firmware) == before[i]; })) << text(gone.firmware).toStdString();
    }
}

} // namespace
} // namespace gantrel::test
