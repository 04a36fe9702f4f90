// The main window's bus wiring: the CAN set-up dialog against a registry with stand-in
// interfaces (what it shows, the refresh its consumers post, binding the Quorra system, a refused
// virtual interface with its reason, the TCP simulator in use under the vCAN notice), the
// consumers only for the maker's roles, the main controller's dialog binding its own Quorra
// system, and the device-model root made once under racing calls.
#include "core/controllers/CanSetupController.h"
#include "core/controllers/MainController.h"
#include "core/controllers/kovanta/KovantaMainDuties.h"
#include "core/controllers/quorra/QorMainDuties.h"
#include "support/connectivity/LoopbackCANif.h"
#include "support/core/ShellFixture.h"

#include "connectivity/CANManager.h"
#include "connectivity/CanSetUpError.h"
#include "support/utility/Eventually.h"
#include "kovanta/KovantaSystem.h"
#include "quorra/QorSystem.h"
#include "core/ServiceGantrelApp.h"
#include "utility/OutputConsole.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

using gantrel::connectivity::CANManager;
using gantrel::connectivity::CanConfig;
using gantrel::connectivity::CANInterfaceType;
using gantrel::core::controllers::CanSetupController;
using gantrel::core::controllers::CanSetupRow;
using gantrel::core::controllers::MainController;
using gantrel::quorra::QorSystem;
using gantrel::test::LoopbackCANif;

namespace {

const QString kQuorra = QStringLiteral("Quorra");
const QString kKovanta = QStringLiteral("Kovanta");

class KovantaOnlyEnd : public LoopbackCANif
{
public:
    using LoopbackCANif::LoopbackCANif;
    bool supportsConfig(CanConfig config) const override { return config == CanConfig::FD; }
};

class PlainMainController : public MainController
{
public:
    PlainMainController() : MainController(gantrel::core::ServiceGantrelApp::shellServices()) {}
    PageList getPages(std::optional<gantrel::core::auth::AuthRoles>, std::optional<ProductFamily>) const override
    {
        return {};
    }
    void initLogger() override {}
    void reload() override {}
    gantrel::core::auth::User getLoggedInUser() const override { return {}; }
    void logout() override {}
    void updateFirmwareViaCAN() override {}
    void warnSessionExpired() override {}
    QString getPageTitle() const override { return {}; }
};

class CanSetupControllerTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        CANManager::Dependencies deps;
        deps.createTcpSimulator = [this, alive = m_alive](CanConfig config) -> std::pair<CANManager::InterfacePtr, int> {
            if (!*alive)
                return {nullptr, 0};
            if (m_beforeCreate)
                m_beforeCreate();
            if (m_failCreate)
                return {nullptr, 0};
            auto end = config == CanConfig::FD
                           ? std::make_shared<KovantaOnlyEnd>(
                               m_bus, LoopbackCANif::Options{.config = config, .type = CANInterfaceType::TCP_SIMULATOR})
                           : std::make_shared<LoopbackCANif>(
                               m_bus, LoopbackCANif::Options{.config = config, .type = CANInterfaceType::TCP_SIMULATOR});
            return {end, 28000 + m_port++};
        };
        deps.platform = gantrel::connectivity::usb::PlatformEnum::LINUX;
        deps.initVirtualSocketCan = [this, alive = m_alive](const std::string &name,
                                                            CanConfig) -> CANManager::InterfacePtr {
            if (*alive && m_vcanRefusal)
                throw gantrel::connectivity::CanSetUpError(name, "Failed to initialize device " + name, *m_vcanRefusal);
            return nullptr;
        };
        deps.detectVirtualInterfaces = [this, alive = m_alive] {
            if (*alive && m_beforeScan)
                m_beforeScan();
            return std::map<std::string, CanConfig>{};
        };
        auto manager = std::make_unique<CANManager>(deps);
        m_manager = manager.get();
        CANManager::setInstance(std::move(manager));
    }
    void TearDown() override
    {
        m_setup.reset();
        QThreadPool::globalInstance()->waitForDone(); // a consumer removal still under way
        m_system.reset();
        // A main controller's system made while this registry was installed listens to it, and
        // the process-wide processes keep that system to the end of the program: the registry
        // stays too, as the program's own does, its hooks no longer reaching this fixture.
        *m_alive = false;
        static auto *const retired = new std::vector<std::unique_ptr<CANManager>>;
        retired->push_back(CANManager::setInstance(nullptr));
        ShellFixture::TearDown();
    }

    // The families' own rows (Quorra's, then Kovanta's), bound to the fixture's Quorra system
    // and to m_kovantaSource (empty: the Kovanta row is inert).
    std::vector<CanSetupRow> familyRows()
    {
        PlainMainController controller;
        auto quorra = controller.duty<gantrel::core::controllers::QorMainDuties>()->canSetupRow();
        auto kovanta = controller.duty<gantrel::core::controllers::KovantaMainDuties>()->canSetupRow();
        EXPECT_TRUE(quorra && kovanta);
        if (!quorra || !kovanta)
            return {};
        quorra->system = [this](bool) { return m_system; };
        kovanta->system = m_kovantaSource;
        return {std::move(*quorra), std::move(*kovanta)};
    }
    // The dialog's background jobs run on the shared pool; m_jobsStarted counts them. It is
    // seen by one of the maker's roles.
    void makeDialog(std::optional<std::vector<CanSetupRow>> rows = std::nullopt)
    {
        m_system = std::make_shared<QorSystem>(QorSystem::Options{false, m_manager, {}, {}});
        m_setup = std::make_unique<CanSetupController>(rows ? std::move(*rows) : familyRows(), m_manager, nullptr,
                                                       [this](std::function<void()> job) {
                                                           ++m_jobsStarted;
                                                           QThreadPool::globalInstance()->start(std::move(job));
                                                       });
        m_box = std::make_unique<QWidget>();
        new QVBoxLayout(m_box.get());
        auto *vCan = new QWidget(m_box.get());
        vCan->setObjectName(QStringLiteral("vCANStack"));
        new QVBoxLayout(vCan);
        m_box->layout()->addWidget(vCan);
        m_setup->buildInto(m_box.get(), [this] { ++m_closed; });
        m_setup->setRole(gantrel::core::auth::AuthRoles::VELKO_SERVICE);
    }
    QString front(QStackedWidget *stack) const { return stack->currentWidget()->objectName(); }
    void click(const char *name)
    {
        QTest::mouseClick(m_box->findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
    }

    std::shared_ptr<gantrel::test::LoopbackBus> m_bus = gantrel::test::LoopbackBus::create();
    std::atomic<int> m_port{0};
    std::atomic<int> m_jobsStarted{0};
    std::function<void()> m_beforeCreate;     // runs inside every simulator creation
    std::atomic<bool> m_failCreate{false};    // simulators cannot be started
    std::function<void()> m_beforeScan;       // runs inside every scan for virtual interfaces
    std::optional<std::string> m_vcanRefusal; // why the system refuses a virtual interface
    CANManager *m_manager = nullptr;
    std::shared_ptr<QorSystem> m_system;
    CanSetupRow::SystemSource m_kovantaSource;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::unique_ptr<CanSetupController> m_setup;
    std::unique_ptr<QWidget> m_box;
    int m_closed = 0;
};

TEST_F(CanSetupControllerTest, WithoutInterfacesTheDialogShowsTheNoticeAndBothCreationRows)
{
    makeDialog();
    m_setup->reloadCanDevices();
    EXPECT_EQ(front(m_setup->canStack()), QStringLiteral("noAvailableCANStack"));
    EXPECT_EQ(front(m_setup->vCanPanes()), QStringLiteral("noAvailableVCANStack"));
    EXPECT_EQ(front(m_setup->tcpCanPanes()), QStringLiteral("noAvailableTCPCANStack"));
    EXPECT_EQ(m_setup->canCombo(kQuorra)->count(), 0);
    click("closeCANSetup");
    EXPECT_EQ(m_closed, 1);
}

TEST_F(CanSetupControllerTest, NewInterfacesRefreshTheDialogThroughTheConsumers)
{
    makeDialog();
    m_setup->setupCanConfigurationLogic();
    m_setup->reloadCanDevices();

    // A Kovanta-only interface: no notice any more, but nothing to offer for the Quorra bus.
    click("createKovantaTCPSimulatorCANInterface");
    ASSERT_TRUE(
        gantrel::test::eventually([&] { return front(m_setup->canStack()) == QStringLiteral("availableCANStack"); }));
    EXPECT_EQ(front(m_setup->tcpCanPanes()), QStringLiteral("availableTCPCANStack"));
    EXPECT_EQ(m_setup->canCombo(kQuorra)->count(), 0);

    // The consumer's refresh may come before the creation's job has ended, and the dialog
    // ignores clicks until it has.
    ASSERT_TRUE(gantrel::test::eventually([&] { return !m_setup->setUpRunning(); }));
    click("createQuorraTCPSimulatorCANInterface");
    ASSERT_TRUE(gantrel::test::eventually([&] { return m_setup->canCombo(kQuorra)->count() == 1; }));
    EXPECT_EQ(m_setup->canCombo(kQuorra)->currentIndex(), -1); // the system is bound to nothing
}

TEST_F(CanSetupControllerTest, SetBindsTheQuorraSystemToTheChosenInterface)
{
    makeDialog();
    m_setup->createTcpSimulator(kQuorra);
    ASSERT_TRUE(gantrel::test::eventually([&] { return m_setup->canCombo(kQuorra)->count() == 1; }));

    m_setup->setCan(kQuorra); // nothing selected: no binding, still refreshed
    EXPECT_EQ(m_system->getCANIf(), nullptr);

    m_setup->canCombo(kQuorra)->setCurrentIndex(0);
    click("setQuorraCan");
    ASSERT_TRUE(gantrel::test::eventually([&] { return m_system->getCANIf() != nullptr && !m_setup->setUpRunning(); }));
    EXPECT_EQ(m_system->getCANIf(), m_manager->getAllInterfaces().front());
    EXPECT_EQ(m_setup->canCombo(kQuorra)->currentIndex(), 0); // shown selected after the refresh
    m_setup->setCan(kQuorra);
    ASSERT_TRUE(gantrel::test::eventually([&] { return !m_setup->setUpRunning(); }));
    EXPECT_EQ(m_setup->canCombo(kQuorra)->currentIndex(), 0);
}

TEST_F(CanSetupControllerTest, TheKovantaRowStaysInertWhileTheFamilyIsNotListed)
{
    makeDialog();
    m_setup->createTcpSimulator(kKovanta);
    ASSERT_TRUE(
        gantrel::test::eventually([&] { return !m_setup->setUpRunning() && !m_manager->getAllInterfaces().empty(); }));
    m_setup->reloadCanDevices();
    EXPECT_EQ(m_setup->canCombo(kKovanta)->count(), 0);
    EXPECT_FALSE(m_setup->canCombo(kKovanta)->isEnabled());
    const int jobs = m_jobsStarted.load();
    click("setKovantaCan");
    EXPECT_EQ(m_jobsStarted.load(), jobs);
}

TEST_F(CanSetupControllerTest, SetBindsTheKovantaSystemToTheChosenInterfaceOffTheUiThread)
{
    std::shared_ptr<gantrel::kovanta::KovantaSystem> kovanta;
    const auto ui = std::this_thread::get_id();
    std::atomic<int> madeOnUi{0};
    m_kovantaSource = [&](bool create) -> std::shared_ptr<gantrel::connectivity::BoundCanUser> {
        if (create && !kovanta) {
            madeOnUi += std::this_thread::get_id() == ui ? 1 : 0;
            kovanta = std::make_shared<gantrel::kovanta::KovantaSystem>();
        }
        return kovanta;
    };
    makeDialog();
    m_setup->createTcpSimulator(kKovanta);
    ASSERT_TRUE(gantrel::test::eventually(
        [&] { return !m_setup->setUpRunning() && m_manager->getAllInterfaces().size() == 1; }));
    m_setup->createTcpSimulator(kQuorra);
    ASSERT_TRUE(gantrel::test::eventually(
        [&] { return !m_setup->setUpRunning() && m_manager->getAllInterfaces().size() == 2; }));
    m_setup->reloadCanDevices();
    ASSERT_EQ(m_setup->canCombo(kKovanta)->count(), 2); // the Quorra end can run either bus
    EXPECT_EQ(m_setup->canCombo(kKovanta)->currentIndex(), -1);
    EXPECT_FALSE(kovanta); // showing the row makes no system

    int kovantaOnly = -1;
    for (int i = 0; i < 2; ++i)
        if (m_manager->getAllInterfaces()[static_cast<std::size_t>(i)]->getCurrentCanConfig() == CanConfig::FD)
            kovantaOnly = i;
    ASSERT_GE(kovantaOnly, 0);
    const auto chosen = m_manager->getAllInterfaces()[static_cast<std::size_t>(kovantaOnly)];
    m_setup->canCombo(kKovanta)->setCurrentIndex(
        m_setup->canCombo(kKovanta)->findText(QString::fromStdString(chosen->toString())));
    click("setKovantaCan");
    ASSERT_TRUE(gantrel::test::eventually([&] { return !m_setup->setUpRunning() && kovanta && kovanta->getCANIf(); }));
    EXPECT_EQ(kovanta->getCANIf(), chosen);
    EXPECT_EQ(madeOnUi.load(), 0);
    EXPECT_EQ(m_setup->canCombo(kKovanta)->currentText(), QString::fromStdString(chosen->toString()));
    auto *status = m_box->findChild<QLabel *>(QStringLiteral("canSetUpStatus"));
    EXPECT_EQ(status->text(), "The Kovanta system is now bound to " + QString::fromStdString(chosen->toString()));
    EXPECT_EQ(m_system->getCANIf(), nullptr); // the Quorra system is left alone
}

TEST_F(CanSetupControllerTest, RegisteringTheConsumersScansOffTheUiThread)
{
    makeDialog();
    const auto ui = std::this_thread::get_id();
    std::atomic<int> scans{0};
    std::atomic<int> scansOnUi{0};
    m_beforeScan = [&] {
        ++scans;
        if (std::this_thread::get_id() == ui)
            ++scansOnUi;
    };
    m_setup->setupCanConfigurationLogic();
    EXPECT_TRUE(m_setup->consumersRegistered());
    ASSERT_TRUE(gantrel::test::eventually([&] { return scans.load() > 0; }));
    // Once the pool is drained the registration is over and has posted its refreshes; running
    // them shows whether one scans on the UI thread.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(scansOnUi.load(), 0);
    m_setup.reset(); // the removal of both consumers runs in the background
    QThreadPool::globalInstance()->waitForDone();
    m_beforeScan = nullptr;
}

TEST_F(CanSetupControllerTest, TheDialogTellsTheSimulatorsPortAndTheInterfaceASetBound)
{
    makeDialog();
    m_setup->reloadCanDevices();
    auto *status = m_box->findChild<QLabel *>(QStringLiteral("canSetUpStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isHidden());

    const struct
    {
        const char *button;
        const char *told;
    } creations[] = {
        {"createQuorraTCPSimulatorCANInterface", "The TCP simulator for Quorra/Brenna listens on port 28000"},
        {"createKovantaTCPSimulatorCANInterface", "The TCP simulator for Kovanta listens on port 28001"},
    };
    for (const auto &c : creations) {
        click(c.button);
        ASSERT_TRUE(gantrel::test::eventually([&] { return !m_setup->setUpRunning() && status->text() == c.told; }))
            << status->text().toStdString();
        EXPECT_FALSE(status->isHidden());
    }

    ASSERT_EQ(m_setup->canCombo(kQuorra)->count(), 1);
    m_setup->canCombo(kQuorra)->setCurrentIndex(0);
    const QString name = m_setup->canCombo(kQuorra)->currentText();
    click("setQuorraCan");
    ASSERT_TRUE(gantrel::test::eventually([&] { return !m_setup->setUpRunning() && m_system->getCANIf() != nullptr; }));
    EXPECT_EQ(status->text(), "The Quorra system is now bound to " + name);
    if (const QString dir = qEnvironmentVariable("GANTREL_SCREENSHOT_DIR"); !dir.isEmpty()) {
        m_box->resize(700, 420);
        m_box->show();
        QCoreApplication::processEvents();
        m_box->grab().save(dir + QStringLiteral("/can_setup_bound.png"));
    }

    // A simulator that cannot start is told as well.
    m_failCreate = true;
    m_setup->createTcpSimulator(kQuorra);
    ASSERT_TRUE(
        gantrel::test::eventually([&] { return !m_setup->setUpRunning() && status->text().contains("could not"); }));
    EXPECT_EQ(status->text(), "The TCP simulator for Quorra/Brenna could not be started");
}

TEST_F(CanSetupControllerTest, AVirtualInterfaceTheSystemRefusesIsToldWithTheSystemsReason)
{
    makeDialog();
    m_setup->reloadCanDevices();
    auto *status = m_box->findChild<QLabel *>(QStringLiteral("canSetUpStatus"));
    struct Case
    {
        std::optional<std::string> refusal;
        const char *told;
    };
    const Case cases[] = {
        {"RTNETLINK answers: Invalid argument",
         "The virtual CAN interface vcan0 could not be created: Failed to initialize device vcan0: RTNETLINK answers: "
         "Invalid argument"},
        {std::nullopt, "The virtual CAN interface vcan0 could not be created: vcan0 could not be set up"},
    };
    for (const Case &c : cases) {
        m_vcanRefusal = c.refusal;
        status->clear();
        click("createQuorraVCANInterface");
        ASSERT_TRUE(gantrel::test::eventually([&] { return !m_setup->setUpRunning() && !status->text().isEmpty(); }));
        EXPECT_EQ(status->text(), QString::fromUtf8(c.told));
        EXPECT_FALSE(status->isHidden());
        EXPECT_EQ(front(m_setup->vCanPanes()), QStringLiteral("noAvailableVCANStack"));
    }
    if (const QString dir = qEnvironmentVariable("GANTREL_SCREENSHOT_DIR"); !dir.isEmpty()) {
        m_box->resize(700, 420);
        m_box->show();
        QCoreApplication::processEvents();
        m_box->grab().save(dir + QStringLiteral("/can_setup_vcan_failed.png"));
    }
}

TEST_F(CanSetupControllerTest, TheVirtualInterfaceNoticeSaysWhichTcpSimulatorIsInUse)
{
    makeDialog();
    m_setup->setupCanConfigurationLogic();
    m_setup->reloadCanDevices();
    auto *note = m_box->findChild<QLabel *>(QStringLiteral("vCanInUseNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isHidden());

    click("createQuorraTCPSimulatorCANInterface");
    ASSERT_TRUE(
        gantrel::test::eventually([&] { return !m_setup->setUpRunning() && m_setup->canCombo(kQuorra)->count() == 1; }));
    // There, but not bound: nothing is in use yet.
    EXPECT_TRUE(note->isHidden());
    m_setup->canCombo(kQuorra)->setCurrentIndex(0);
    const QString name = m_setup->canCombo(kQuorra)->currentText();
    click("setQuorraCan");
    ASSERT_TRUE(gantrel::test::eventually([&] { return !m_setup->setUpRunning() && m_system->getCANIf() != nullptr; }));
    EXPECT_EQ(front(m_setup->vCanPanes()), QStringLiteral("noAvailableVCANStack"));
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(), "In use: " + name + " (TCP simulator). A virtual CAN interface is not needed for it.");
}

TEST_F(CanSetupControllerTest, CreatingAnInterfaceRunsOffTheUiThreadOneJobAtATime)
{
    makeDialog();
    m_setup->reloadCanDevices();
    std::mutex mutex;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> calls{0};
    std::atomic<bool> onUiThread{false};
    const auto ui = std::this_thread::get_id();
    m_beforeCreate = [&] {
        ++calls;
        onUiThread = std::this_thread::get_id() == ui;
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return release; }); // a privilege prompt the user has not answered
    };

    click("createQuorraTCPSimulatorCANInterface");
    ASSERT_TRUE(gantrel::test::eventually([&] { return calls.load() == 1; })); // the window kept running
    const int jobs = m_jobsStarted.load();
    click("createQuorraTCPSimulatorCANInterface"); // ignored while the first runs
    click("createKovantaTCPSimulatorCANInterface");
    // A click that is not ignored starts its job before it returns: none did.
    EXPECT_EQ(m_jobsStarted.load(), jobs);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_FALSE(onUiThread.load());
    EXPECT_TRUE(m_setup->setUpRunning());
    EXPECT_EQ(front(m_setup->canStack()), QStringLiteral("noAvailableCANStack"));

    {
        std::lock_guard lock(mutex);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(gantrel::test::eventually([&] { return !m_setup->setUpRunning(); }));
    EXPECT_EQ(front(m_setup->canStack()), QStringLiteral("availableCANStack"));
    EXPECT_EQ(m_setup->canCombo(kQuorra)->count(), 1);
    m_beforeCreate = nullptr;
}

TEST_F(CanSetupControllerTest, OnlyTheMakersRolesRegisterTheConsumers)
{
    using gantrel::core::auth::AuthRoles;
    for (const auto &[role, registers] :
         {std::pair{AuthRoles::BASIC, false}, std::pair{AuthRoles::DEALER, false}, std::pair{AuthRoles::OEM, false},
          std::pair{AuthRoles::VELKO_SERVICE, true}, std::pair{AuthRoles::VELKO_SUPERUSER, true}}) {
        PlainMainController controller;
        gantrel::core::auth::User user;
        user.role = role;
        controller.handleUserChange(user);
        EXPECT_EQ(controller.canSetup()->consumersRegistered(), registers) << static_cast<int>(role);
    }
}

TEST_F(CanSetupControllerTest, TheMainWindowsDialogBindsTheMainControllersQuorraSystem)
{
    // The main controller's dialog takes its Quorra/Brenna row's system from the family's duties.
    PlainMainController controller;
    const auto system = std::make_shared<QorSystem>(QorSystem::Options{false, m_manager, {}, {}});
    controller.setRoot<gantrel::quorra::QorSystem>(system);
    CanSetupController *setup = controller.canSetup();
    QWidget box;
    new QVBoxLayout(&box);
    setup->buildInto(&box, [] {});
    setup->createTcpSimulator(kQuorra);
    ASSERT_TRUE(
        gantrel::test::eventually([&] { return !setup->setUpRunning() && setup->canCombo(kQuorra)->count() == 1; }));
    setup->canCombo(kQuorra)->setCurrentIndex(0);
    setup->setCan(kQuorra);
    ASSERT_TRUE(gantrel::test::eventually([&] { return !setup->setUpRunning() && system->getCANIf() != nullptr; }));
    EXPECT_EQ(system->getCANIf(), m_manager->getAllInterfaces().front());
    EXPECT_EQ(setup->canCombo(kQuorra)->currentIndex(), 0);
}

TEST_F(CanSetupControllerTest, RacingCallsMakeOneQuorraSystem)
{
    PlainMainController controller;
    std::vector<std::shared_ptr<QorSystem>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = controller.root<gantrel::quorra::QorSystem>(); });
    for (auto &t : threads)
        t.join();
    ASSERT_NE(seen[0], nullptr);
    for (const auto &s : seen)
        EXPECT_EQ(s, seen[0]);
    EXPECT_FALSE(seen[0]->listensToAllInterfaceTypes());
}

TEST_F(CanSetupControllerTest, ClosingTheDialogNeverWaitsForARegistrationThatHangs)
{
    // The registration's scan hangs like an unanswered privilege prompt. Closing the dialog
    // returns at once; the consumers are removed in the background once the scan ends, and an
    // interface that connects after the dialog is gone refreshes nothing.
    std::mutex mutex;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> scans{0};
    m_beforeScan = [&] {
        ++scans;
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return release; });
    };
    std::vector<std::thread> jobs;
    std::mutex jobsMutex;
    auto runner = [&](std::function<void()> job) {
        std::lock_guard lock(jobsMutex);
        jobs.emplace_back(std::move(job));
    };
    m_system = std::make_shared<QorSystem>(QorSystem::Options{false, m_manager, {}, {}});
    m_setup = std::make_unique<CanSetupController>(familyRows(), m_manager, nullptr, runner);
    m_setup->setupCanConfigurationLogic();
    ASSERT_TRUE(gantrel::test::eventually([&] { return scans.load() == 1; }));

    m_setup.reset(); // would block here, on the UI thread, while the scan hangs
    {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(release);
        release = true;
    }
    cv.notify_all();
    for (;;) { // join the registration and the removal (and whatever they started)
        std::vector<std::thread> started;
        {
            std::lock_guard lock(jobsMutex);
            started.swap(jobs);
        }
        if (started.empty())
            break;
        for (auto &t : started)
            t.join();
    }
    // Nothing holds the consumers any more: a new interface reaches no dialog.
    m_manager->createVirtualTCPCanInterface(CanConfig::CLASSIC);
    QCoreApplication::processEvents();
    m_beforeScan = nullptr;
}

TEST_F(CanSetupControllerTest, AFamilyHandingInNoRowGetsNone)
{
    // The core suites install Brenna, Quorra and Kovanta; Brenna's duties hand in no row.
    PlainMainController controller;
    CanSetupController *setup = controller.canSetup();
    QWidget box;
    new QVBoxLayout(&box);
    setup->buildInto(&box, [] {});
    auto *grid = qobject_cast<QGridLayout *>(box.findChild<QWidget *>(QStringLiteral("availableCANStack"))->layout());
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->itemAtPosition(0, 1)->widget()->objectName(), QStringLiteral("quorraCanCombo"));
    EXPECT_EQ(grid->itemAtPosition(1, 1)->widget()->objectName(), QStringLiteral("kovantaCanCombo"));
    EXPECT_EQ(box.findChildren<QComboBox *>().size(), 2);

    // A dialog of the Kovanta row alone has no Quorra control at all.
    std::vector<CanSetupRow> rows = familyRows();
    rows.erase(rows.begin());
    makeDialog(std::move(rows));
    EXPECT_EQ(m_setup->canCombo(kQuorra), nullptr);
    ASSERT_NE(m_setup->canCombo(kKovanta), nullptr);
    for (const char *name :
         {"quorraCanCombo", "setQuorraCan", "createQuorraVCANInterface", "createQuorraTCPSimulatorCANInterface"})
        EXPECT_EQ(m_box->findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    for (const char *name :
         {"kovantaCanCombo", "setKovantaCan", "createKovantaVCANInterface", "createKovantaTCPSimulatorCANInterface"})
        EXPECT_NE(m_box->findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
    const int jobs = m_jobsStarted.load();
    m_setup->setCan(kQuorra);
    m_setup->createTcpSimulator(kQuorra);
    m_setup->createVirtualCan(kQuorra);
    EXPECT_EQ(m_jobsStarted.load(), jobs);
}

TEST_F(CanSetupControllerTest, ARowShowsOnlyToTheRolesThatSeeIt)
{
    using gantrel::core::auth::AuthRoles;
    std::vector<CanSetupRow> rows = familyRows();
    rows[1].seenBy = [](AuthRoles role) { return role == AuthRoles::VELKO_SUPERUSER; };
    makeDialog(std::move(rows));
    const struct
    {
        std::optional<AuthRoles> role;
        bool quorraShown;
        bool kovantaShown;
    } cases[] = {
        {AuthRoles::VELKO_SERVICE, true, false},
        {AuthRoles::VELKO_SUPERUSER, true, true},
        {std::nullopt, false, false},
    };
    for (const auto &c : cases) {
        m_setup->setRole(c.role);
        for (const char *name : {"quorraCanCombo", "setQuorraCan", "createQuorraTCPSimulatorCANInterface"})
            EXPECT_EQ(!m_box->findChild<QWidget *>(QString::fromLatin1(name))->isHidden(), c.quorraShown) << name;
        for (const char *name : {"kovantaCanCombo", "setKovantaCan", "createKovantaVCANInterface"})
            EXPECT_EQ(!m_box->findChild<QWidget *>(QString::fromLatin1(name))->isHidden(), c.kovantaShown) << name;
    }
}

} // namespace
