// The main window's installed-bundle guess on the simulated bike: once the window is laid out,
// each of display, battery, motor and torque sensor coming onto the bus and leaving it again
// makes the Quorra system tell its installed-bundle listeners a new answer.
#include "core/ServiceGantrelApp.h"
#include "core/controllers/MainController.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "quorra/QorSystem.h"
#include "quorra/QuorraKeys.h"
#include "support/core/ShellFixture.h"
#include "support/quorra/SimulatedBattery.h"
#include "support/quorra/SimulatedDisplay.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/SimulatedTorqueSensor.h"
#include "support/quorra/TestKeyStore.h"
#include "TestMainControllers.h"

#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <ostream>

namespace {

using gantrel::core::ServiceGantrelApp;
using gantrel::core::auth::AuthRoles;
using gantrel::core::controllers::test::WindowMainController;
using gantrel::quorra::QorSystem;
using gantrel::test::quorra::SimulatedBattery;
using gantrel::test::quorra::SimulatedDisplay;
using gantrel::test::quorra::SimulatedMotor;
using gantrel::test::quorra::SimulatedQuorraBike;
using gantrel::test::quorra::SimulatedTorqueSensor;
using namespace std::chrono_literals;

class AnswerLog : public QorSystem::InstalledBundleListener
{
public:
    void installedBundleChanged(const QString& bundle) override
    {
        std::lock_guard lock(m_mutex);
        m_answers.append(bundle);
    }
    QStringList answers() const
    {
        std::lock_guard lock(m_mutex);
        return m_answers;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_answers;
};

struct ModuleCase
{
    const char* name;
    // Puts the module on the bike and returns it (for its removal).
    std::function<const void*(SimulatedQuorraBike&)> add;
};

void PrintTo(const ModuleCase& c, std::ostream* os)
{
    *os << c.name;
}

class MainControllerInstalledBundleTest : public gantrel::test::ShellFixture,
                                          public ::testing::WithParamInterface<ModuleCase>
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        gantrel::core::helpers::ui::MaterialDialog::setDefaultTimings({0});
        ServiceGantrelApp::setup(gantrel::core::GantrelVariant::BASIC, AuthRoles::BASIC);
        gantrel::quorra::QuorraKeys::resetForTesting();
        gantrel::quorra::QuorraKeys::install(gantrel::test::quorra::TestKeyStore::keys());
        QorSystem::Options options;
        options.allInterfaceTypes = true;
        options.timings.tick = 50ms;
        m_system = std::make_shared<QorSystem>(options);
        m_system->forceSetCANInterface(m_bike.toolEnd());
        m_main = std::make_shared<WindowMainController>();
        m_main->setSlideDuration(1);
        // The window is laid out with the bike's system.
        m_main->setRoot<gantrel::quorra::QorSystem>(m_system);
        ServiceGantrelApp::prepare(m_main);
        m_stage = new QMainWindow;
        ServiceGantrelApp::windowStart(m_stage);
        m_system->addInstalledBundleChangeListener(m_log);
    }
    void TearDown() override
    {
        m_bike.clear();
        m_system->forceSetCANInterface(nullptr);
        m_main->releasePageTable();
        delete m_stage;
        m_main.reset();
        m_system.reset();
        gantrel::quorra::QuorraKeys::resetForTesting();
        gantrel::core::helpers::ui::MaterialDialog::setDefaultTimings({});
        ShellFixture::TearDown();
    }

    std::shared_ptr<QorSystem> m_system;
    SimulatedQuorraBike m_bike;
    std::shared_ptr<WindowMainController> m_main;
    QMainWindow* m_stage = nullptr;
    std::shared_ptr<AnswerLog> m_log = std::make_shared<AnswerLog>();
};

TEST_P(MainControllerInstalledBundleTest, ModuleArrivingAndLeavingIsGuessedAgain)
{
    // Registration answers at once: nothing is connected yet.
    ASSERT_EQ(m_log->answers(), QStringList{QString()});
    const void* module = GetParam().add(m_bike);
    // With the module connected the system names a bundle ("Mixed" when none matches).
    const auto firstNamed = [&] {
        const QStringList answers = m_log->answers();
        for (qsizetype i = 0; i < answers.size(); ++i)
            if (!answers[i].isEmpty())
                return i;
        return qsizetype(-1);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstNamed() >= 0; }, 10000)) << m_log->answers().join(',').toStdString();

    ASSERT_TRUE(m_bike.remove(module));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_log->answers().lastIndexOf(QString()) > firstNamed(); }, 10000))
        << m_log->answers().join(',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachWatchedModule, MainControllerInstalledBundleTest,
                         ::testing::Values(ModuleCase{"Display",
                                                      [](SimulatedQuorraBike& bike) -> const void* {
                                                          return &bike.add<SimulatedDisplay>(SimulatedDisplay::Options{});
                                                      }},
                                           ModuleCase{"Battery",
                                                      [](SimulatedQuorraBike& bike) -> const void* {
                                                          return &bike.add<SimulatedBattery>(SimulatedBattery::Options{});
                                                      }},
                                           ModuleCase{"Motor",
                                                      [](SimulatedQuorraBike& bike) -> const void* {
                                                          return &bike.add<SimulatedMotor>(SimulatedMotor::Options{});
                                                      }},
                                           ModuleCase{"TorqueSensor",
                                                      [](SimulatedQuorraBike& bike) -> const void* {
                                                          return &bike.add<SimulatedTorqueSensor>(
                                                              SimulatedTorqueSensor::Options{});
                                                      }}),
                         [](const ::testing::TestParamInfo<ModuleCase>& info) { return std::string(info.param.name); });

} // namespace
