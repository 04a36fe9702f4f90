// The Quorra live-data page: role layout, Start/Stop of the subscriptions, values reaching the
// labels from a module's dispatch thread, text forms, the live fault table and the snapshot, and
// the labels of a module or bus that goes, on a simulated bike.
#include "basic/controllers/quorra/QorLiveDataController.h"
#include "basic/controllers/quorra/QorLiveValueTexts.h"

#include "core/ServiceGantrelApp.h"
#include "core/helpers/Preferences.h"
#include "connectivity/CANManager.h"
#include "quorra/QorSystem.h"
#include "quorra/battery/Battery.h"
#include "quorra/battery/BatteryChargeHealth.h"
#include "quorra/battery/BatteryProperty.h"
#include "quorra/display/Display.h"
#include "quorra/display/DisplayProperty.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorProperty.h"
#include "quorra/torquesensor/TSProperty.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "support/core/ShellFixture.h"
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/SimulatedBattery.h"
#include "support/quorra/SimulatedDisplay.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/SimulatedTorqueSensor.h"
#include "support/quorra/TestKeyStore.h"
#include "quorra/Challenge.h"
#include "quorra/QorCANMessage.h"
#include "quorra/QuorraKeys.h"
#include "support/utility/Eventually.h"
#include "utility/OutputConsole.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTableView>
#include <QCoreApplication>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <thread>
#include <variant>

namespace gantrel::test {
namespace {

namespace gq = ::gantrel::quorra;

using basic::controllers::QorLiveDataController;
using basic::controllers::QorLiveFaultRow;
using basic::controllers::QorLiveFaultTableModel;
using basic::controllers::QorLiveValueTexts;
using core::auth::AuthRoles;
using core::settings::Settings;
using gq::ModuleState;
namespace motor = gq::motor;
namespace battery = gq::battery;

// The page with its modules and role set by the test, and a scripted save dialog.
class TestPage : public QorLiveDataController
{
public:
    // Fills the inherited members directly instead of going through the main controller. It has to
    // run before bindView() and onLoad(), as open() does, so that those already see the modules
    // and the role.
    void attach(const std::shared_ptr<gq::QorSystem>& system, AuthRoles role)
    {
        m_qorSystem = system;
        m_motor = system->getMotor();
        m_battery = system->getBattery();
        m_display = system->getDisplay();
        m_torqueSensor = system->getTorqueSensor();
        m_role = role;
    }
    // No value stands for a cancelled dialog; a value is the path the user would have picked.
    std::optional<QString> chosen;
    QString proposed;
    // Links to the page's end: one per live subscription that delivers to the page.
    int endLinks() const { return receivers(SIGNAL(destroyed(QObject*))); }

protected:
    // The proposed name is recorded before the scripted answer is returned, so a test can check it
    // even when the dialog is "cancelled".
    std::optional<QString> chooseSnapshotFile(const QString& proposedName) override
    {
        proposed = proposedName;
        return chosen;
    }
};

// Drives the page by hand, without the main controller. The system has no interface here, so
// values come from properties published by the test; the derived fixtures add a simulated bike.
class QorLiveDataControllerTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The console is process-wide: it is reset before the capturing one is installed, and
        // again in TearDown() so that no later test writes into this fixture's console.
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
        m_manager = std::make_unique<connectivity::CANManager>(connectivity::CANManager::Dependencies{});
        m_system = std::make_shared<gq::QorSystem>(gq::QorSystem::Options{false, m_manager.get(), {}, {}});
    }
    void TearDown() override
    {
        // The page goes before its view, and the system before the manager, because the system was
        // given the manager as a raw pointer.
        m_page.reset();
        delete m_view;
        m_system.reset();
        m_manager.reset();
        utility::OutputConsole::resetForTesting();
        ShellFixture::TearDown();
    }

    // Runs the page through its life cycle in the order attach, bind, load, lay out. A second call
    // overwrites m_view without deleting the earlier view, so a test that opens several pages must
    // release the page and the view between calls.
    TestPage& open(AuthRoles role)
    {
        m_page = std::make_shared<TestPage>();
        m_view = QorLiveDataController::buildView();
        m_page->attach(m_system, role);
        m_page->bindView(m_view);
        m_page->onLoad();
        m_page->onLayOut();
        m_view->resize(1300, 900);
        return *m_page;
    }
    QString text(const char* label) const { return m_page->valueLabel(QLatin1String(label))->text(); }
    // Uses isHidden() because the view is never shown as a window, and isVisible() would therefore
    // be false for every child. A widget that does not exist also counts as not shown.
    bool shown(const char* name) const
    {
        auto* w = m_view->findChild<QWidget*>(QLatin1String(name));
        return w && !w->isHidden();
    }

    // Subscribers on every live key the page may subscribe to, each on its module.
    std::size_t liveSubscribers() const
    {
        using MP = motor::MotorProperty;
        using BP = battery::BatteryProperty;
        using DP = gq::display::DisplayProperty;
        using TP = gq::torquesensor::TSProperty;
        const gq::QuorraModule& m = *m_system->getMotor();
        const gq::QuorraModule& b = *m_system->getBattery();
        const gq::QuorraModule& d = *m_system->getDisplay();
        const gq::QuorraModule& t = *m_system->getTorqueSensor();
        // Nine motor keys, six battery keys, three display keys and three torque sensor keys make
        // 21, the number a maker role's Start registers. A new live subscription of the page has
        // to be added here, or the counts in the tests miss it.
        const std::pair<const gq::QuorraModule*, const gq::PropertyBase*> keys[] = {
            {&m, &MP::CONNECTIVITY()}, {&m, &MP::STATUS_1()},       {&m, &MP::STATUS_2()},
            {&m, &MP::STATUS_3()},     {&m, &MP::STATUS_4()},       {&m, &MP::DRIVE_STATUS()},
            {&m, &MP::SPEED_SENSOR()}, {&m, &MP::ERRORS1()},        {&m, &MP::ERRORS2()},
            {&b, &BP::CONNECTIVITY()}, {&b, &BP::DATETIME()},       {&b, &BP::CHARGE_HEALTH()},
            {&b, &BP::TEMPERATURES()}, {&b, &BP::STATUS()},         {&b, &BP::VOLTAGES()},
            {&d, &DP::CONNECTIVITY()}, {&d, &DP::STATUS()},         {&d, &DP::ERRORS()},
            {&t, &TP::CONNECTIVITY()}, {&t, &TP::TORQUE_CADENCE()}, {&t, &TP::STATUS()}};
        // The sum includes subscribers other than the page, so tests compare it with a count taken
        // before Start.
        std::size_t n = 0;
        for (const auto& [module, key] : keys)
            n += module->subscriberCount(*key);
        return n;
    }

    // Publishes on a thread of its own, as the CAN dispatcher does.
    template <class M, class V>
    static void publishFromWorker(M& module, gq::Property<V>& key, const V& value)
    {
        // The join makes the references captured by the lambda valid for the thread's whole life.
        // It also means the dispatch is over on return, although the labels change only once the
        // page's thread has run its posted events.
        std::thread([&] { module.dispatchProperty(key, value); }).join();
    }

    std::shared_ptr<test::quorra::CapturingConsole> m_console = std::make_shared<test::quorra::CapturingConsole>();
    // Declared before m_system, so even without the explicit resets in TearDown() the manager
    // would outlive the system.
    std::unique_ptr<connectivity::CANManager> m_manager;
    std::shared_ptr<gq::QorSystem> m_system;
    std::shared_ptr<TestPage> m_page;
    // Not owned by the page: the fixture deletes it, after the page is gone.
    QWidget* m_view = nullptr;
};

// Goes through two ordinary and two maker roles. The ordinary ones register three keys fewer, 18
// instead of 21, and see neither the fault box nor the measured state of health.
TEST_F(QorLiveDataControllerTest, RoleDecidesFaultBoxMeasuredSohAndRegistrations)
{
    struct Case
    {
        AuthRoles role;
        bool maker;
        std::size_t registrations;
    };
    for (const Case& c : {Case{AuthRoles::BASIC, false, 18}, Case{AuthRoles::OEM, false, 18},
                          Case{AuthRoles::VELKO_SERVICE, true, 21}, Case{AuthRoles::VELKO_SUPERUSER, true, 21}}) {
        SCOPED_TRACE(static_cast<int>(c.role));
        open(c.role);
        EXPECT_EQ(shown("faultsBox"), c.maker);
        EXPECT_EQ(shown("lblBatterySOHMeasuredProperty"), c.maker);
        EXPECT_EQ(shown("lblBatteryMeasuredSOH"), c.maker);
        for (const char* re : {"lblReSOC", "lblReSOCProperty", "lblReSOH", "lblReSOHProperty"})
            EXPECT_FALSE(shown(re)) << re;
        // The list has the same length for every role, even where a label in the view is hidden.
        EXPECT_EQ(m_page->liveDataLabelsList().size(), 36);

        // Taken after the page is open and before Start, so the difference counts only what Start
        // adds, and Stop must bring the number back exactly.
        const std::size_t before = liveSubscribers();
        m_page->btnStartClick();
        EXPECT_EQ(liveSubscribers() - before, c.registrations);
        m_page->btnStopClick();
        EXPECT_EQ(liveSubscribers(), before);
        // open() would overwrite the view pointer in the next round, so the page and view are
        // released here. The null pointer keeps TearDown() from deleting the last view a second
        // time.
        m_page.reset();
        delete m_view;
        m_view = nullptr;
    }
}

// Every Start replaces the page's subscriptions, and what tied each one to the page goes with
// it: the page holds as many as one Start makes, however often Start is pressed.
TEST_F(QorLiveDataControllerTest, RepeatedStartsLeaveNoRecordsBehind)
{
    open(AuthRoles::VELKO_SERVICE);
    // Other connections to the page's destroyed signal may exist, so the idle number is measured
    // and subtracted rather than taken as zero.
    const int idle = m_page->endLinks();
    m_page->btnStartClick();
    const int started = m_page->endLinks();
    EXPECT_EQ(started - idle, 21);
    // If each Start left its links behind, the 50 extra presses would add 50 times 21, that is
    // 1050 connections.
    for (int i = 0; i < 50; ++i)
        m_page->btnStartClick();
    EXPECT_EQ(m_page->endLinks(), started);
    m_page->btnStopClick();
    EXPECT_EQ(m_page->endLinks(), idle);
}

TEST_F(QorLiveDataControllerTest, ButtonsFollowTheSystemsConnection)
{
    open(AuthRoles::BASIC);
    // No interface is set in this fixture, so the buttons start out disabled; updateButtons() is
    // then called directly in place of a real connection.
    for (const char* b : {"btnStart", "btnStop", "btnSaveSnapshot"})
        EXPECT_FALSE(m_view->findChild<QToolButton*>(QLatin1String(b))->isEnabled()) << b;
    m_page->updateButtons(true);
    for (const char* b : {"btnStart", "btnStop", "btnSaveSnapshot"})
        EXPECT_TRUE(m_view->findChild<QToolButton*>(QLatin1String(b))->isEnabled()) << b;
}

TEST_F(QorLiveDataControllerTest, ValuesFromTheDispatchThreadReachTheLabelsUntilStop)
{
    open(AuthRoles::VELKO_SERVICE);
    m_page->btnStartClick();
    m_page->btnStartClick(); // the second Start replaces the first subscriptions

    // Speed sensor "<HHI": speed 0.01 km/h units, tick period 1/2048 s units, ticks.
    const std::uint8_t speed[] = {0, 0, 1, 0, 16, 0, 0, 0};
    // Read as little-endian, the bytes give speed 0, period 1 and 16 ticks. One tick unit is
    // 1/2048 s = 0.00048828 s, which rounds to 0.0005.
    publishFromWorker(*m_system->getMotor(), motor::MotorProperty::SPEED_SENSOR(), motor::MotorSpeedSensor(speed));
    // 1/2048 s, rounded.
    ASSERT_TRUE(eventuallyEquals([&] { return text("lblTickLastPeriodProperty"); }, QStringLiteral("0.0005")));
    // Checked without a further wait, because the tick count belongs to the same published value
    // as the period.
    EXPECT_EQ(text("lblTicksProperty"), QStringLiteral("16"));

    // Charge health "<BBHHH": SoC 19, SoH 95, cycles, full and remaining capacity in mAh.
    const std::uint8_t health[] = {19, 95, 0, 0, 0, 0, 0x34, 0x30};
    // The last two bytes, 0x34 0x30, are 0x3034 = 12340 mAh, shown as 12.34 Ah. The single health
    // byte, 95, fills two labels: the measured one shows 95 % and the smoothed one 99 %.
    publishFromWorker(*m_system->getBattery(), battery::BatteryProperty::CHARGE_HEALTH(),
                      battery::BatteryChargeHealth(health));
    ASSERT_TRUE(eventuallyEquals([&] { return text("lblBatterySOHSmoothingProperty"); }, QStringLiteral("99 %")));
    EXPECT_EQ(text("lblBatterySOHMeasuredProperty"), QStringLiteral("95 %"));
    EXPECT_EQ(text("lblBatterySOCProperty"), QStringLiteral("19 %"));
    EXPECT_EQ(text("lblBatteryRemainingCapacityProperty"), QStringLiteral("12.34 Ah"));

    m_page->btnStopClick();
    // Empties the labels after Stop, so any text found below can only come from a subscription
    // that is still delivering.
    m_page->resetView();
    publishFromWorker(*m_system->getMotor(), motor::MotorProperty::SPEED_SENSOR(), motor::MotorSpeedSensor(speed));
    publishFromWorker(*m_system->getBattery(), battery::BatteryProperty::CHARGE_HEALTH(),
                      battery::BatteryChargeHealth(health));
    // The workers have been joined, so a subscription still taken has posted its value to the
    // page by now: running the posted events shows it.
    QCoreApplication::sendPostedEvents();
    for (QLabel* label : m_page->liveDataLabelsList())
        EXPECT_EQ(label->text(), QString()) << label->objectName().toStdString();
}

// The page on a simulated bike with a motor and a display, whose frames the test sends.
class QorLiveDataOnBikeTest : public QorLiveDataControllerTest
{
protected:
    using CANID = gq::QorCANMessage::CANID;
    // The keys are installed and the modules are on the bike before the system gets its interface,
    // so that connecting finds everything in place.
    void SetUp() override
    {
        QorLiveDataControllerTest::SetUp();
        gq::Challenge::global().resetForTesting();
        ASSERT_TRUE(test::quorra::TestKeyStore::install());
        m_motor = &m_bike.add<test::quorra::SimulatedMotor>(test::quorra::SimulatedMotor::Options{});
        m_display = &m_bike.add<test::quorra::SimulatedDisplay>(test::quorra::SimulatedDisplay::Options{});
        m_system->forceSetCANInterface(m_bike.toolEnd());
    }
    void TearDown() override
    {
        // The system leaves the bus before the modules are destroyed. The base class then releases
        // the page and the system, and only after that are the shared challenge and keys reset.
        m_system->forceSetCANInterface(nullptr);
        m_bike.clear();
        QorLiveDataControllerTest::TearDown();
        gq::Challenge::global().resetForTesting();
        gq::QuorraKeys::resetForTesting();
    }
    bool startEnabled() const { return m_view->findChild<QToolButton*>(QStringLiteral("btnStart"))->isEnabled(); }
    // A motor status frame (the relative charge shows) and a display status frame (active).
    bool sendMotorCharge(int rsoc) const
    {
        // The charge is the second byte of the frame, so 42 shows as "42 %". The cast keeps only
        // the low eight bits; callers pass percentages.
        return m_motor->sendFrame(CANID::MotorStatus1,
                                  {0x0a, static_cast<std::uint8_t>(rsoc), 0x3c, 0x09, 0x4b, 0xe7, 0x9c, 0xff});
    }
    bool sendDisplayActive() const
    {
        return m_display->sendFrame(CANID::DispStatus, {0x01, 0x85, 0x84, 0x00, 0x78, 0x00, 0xe4, 0x0c});
    }

    test::quorra::SimulatedQuorraBike m_bike;
    test::quorra::SimulatedMotor* m_motor = nullptr;
    test::quorra::SimulatedDisplay* m_display = nullptr;
};

TEST_F(QorLiveDataOnBikeTest, ALostModuleOrBusLeavesNoValueOnScreenUntilTheBikeIsBack)
{
    open(AuthRoles::BASIC);
    // Frames are sent only after both modules are connected, since a connection made later would
    // empty the labels again.
    ASSERT_TRUE(eventually([&] {
        return startEnabled() && m_system->getMotor()->isAppConnected() && m_system->getDisplay()->isAppConnected();
    }));
    m_page->btnStartClick();
    // Every poll sends both frames again, so the wait does not depend on a single frame arriving
    // at the right moment.
    ASSERT_TRUE(eventually([&] {
        sendMotorCharge(42);
        sendDisplayActive();
        return text("lblBatteryRSOCProperty") == QStringLiteral("42 %") && !text("lblSystemActiveProperty").isEmpty();
    }));

    // The motor leaves the bus: its values go, the display's stay.
    const QString active = text("lblSystemActiveProperty");
    // The pointer is cleared at once because the motor is no longer on the bike; sendMotorCharge()
    // must not be called again until a new motor is plugged in.
    ASSERT_TRUE(m_bike.remove(m_motor));
    m_motor = nullptr;
    ASSERT_TRUE(eventually([&] { return text("lblBatteryRSOCProperty").isEmpty(); }));
    EXPECT_EQ(m_system->getMotor()->getState(), ModuleState::DISCONNECTED);
    // Compared with the exact text saved before the motor left, not merely tested for being
    // non-empty.
    EXPECT_EQ(text("lblSystemActiveProperty"), active);

    // The bus goes: nothing stays on screen and nothing can be started.
    m_system->forceSetCANInterface(nullptr);
    // Losing the interface affects all modules, so now the display's value has to go too, and the
    // buttons follow.
    ASSERT_TRUE(eventually([&] { return !startEnabled() && text("lblSystemActiveProperty").isEmpty(); }));
    for (QLabel* label : m_page->liveDataLabelsList())
        EXPECT_EQ(label->text(), QString()) << label->objectName().toStdString();
    for (const char* b : {"btnStop", "btnSaveSnapshot"})
        EXPECT_FALSE(m_view->findChild<QToolButton*>(QLatin1String(b))->isEnabled()) << b;

    // The bike comes back: the subscriptions still hold, so new frames show again.
    m_motor = &m_bike.add<test::quorra::SimulatedMotor>(test::quorra::SimulatedMotor::Options{});
    // Start is not pressed again after this: the new motor's frames must reach the page through
    // the subscriptions made before the loss.
    m_system->forceSetCANInterface(m_bike.toolEnd());
    ASSERT_TRUE(eventually([&] { return startEnabled() && m_system->getMotor()->isAppConnected(); }));
    EXPECT_TRUE(eventually([&] {
        // A charge of 43 instead of 42 makes sure the text comes from a new frame and is not the
        // old value shown again.
        sendMotorCharge(43);
        sendDisplayActive();
        return text("lblBatteryRSOCProperty") == QStringLiteral("43 %") && text("lblSystemActiveProperty") == active;
    }));
}

// The page on a simulated bike with all four of its modules; the test sends their frames from
// a bus end of its own, so a module's frames stop only when the test stops them.
class QorLiveDataEveryModuleTest : public QorLiveDataControllerTest
{
protected:
    using CANID = gq::QorCANMessage::CANID;
    // One row of the module table: how to plug the module in, how to tell that it runs, and a
    // frame with the label it fills. The test loops over these rows, so a further module needs
    // only a further row.
    struct Module
    {
        const char* name;
        // Returns the module's address as void* because the types differ; the test hands the same
        // address to the bike's remove() later.
        std::function<void*(test::quorra::SimulatedQuorraBike&)> plug;
        std::function<bool(const gq::QorSystem&)> running;
        CANID frame;
        std::vector<std::uint8_t> payload;
        const char* label; // filled by that frame
    };
    // Each label is filled by its own module's frame and by no other row's, which lets the test
    // tell whose values were emptied. In the battery row, for example, the first byte, 19, is the
    // charge.
    static std::vector<Module> modules()
    {
        using namespace test::quorra;
        return {
            {"motor",
             [](SimulatedQuorraBike& b) -> void* { return &b.add<SimulatedMotor>(SimulatedMotor::Options{}); },
             [](const gq::QorSystem& s) { return s.getMotor()->isAppConnected(); },
             CANID::MotorStatus1,
             {0x0a, 42, 0x3c, 0x09, 0x4b, 0xe7, 0x9c, 0xff},
             "lblBatteryRSOCProperty"},
            {"battery",
             [](SimulatedQuorraBike& b) -> void* { return &b.add<SimulatedBattery>(SimulatedBattery::Options{}); },
             [](const gq::QorSystem& s) { return s.getBattery()->isAppConnected(); },
             CANID::BattChargeHealth,
             {19, 95, 0, 0, 0, 0, 0x34, 0x30},
             "lblBatterySOCProperty"},
            {"display",
             [](SimulatedQuorraBike& b) -> void* { return &b.add<SimulatedDisplay>(SimulatedDisplay::Options{}); },
             [](const gq::QorSystem& s) { return s.getDisplay()->isAppConnected(); },
             CANID::DispStatus,
             {0x01, 0x85, 0x84, 0x00, 0x78, 0x00, 0xe4, 0x0c},
             "lblSystemActiveProperty"},
            {"torque sensor",
             [](SimulatedQuorraBike& b) -> void* {
                 return &b.add<SimulatedTorqueSensor>(SimulatedTorqueSensor::Options{});
             },
             [](const gq::QorSystem& s) { return s.getTorqueSensor()->isAppConnected(); },
             CANID::TSStatus,
             {0xfa, 0x00, 0x00, 0x00},
             "lblTemperatureTsProperty"},
        };
    }
    void SetUp() override
    {
        QorLiveDataControllerTest::SetUp();
        gq::Challenge::global().resetForTesting();
        ASSERT_TRUE(test::quorra::TestKeyStore::install());
        // A bus end separate from the modules: frames sent through it do not depend on whether the
        // simulated module is plugged in.
        m_frames = m_bike.newEnd();
        m_system->forceSetCANInterface(m_bike.toolEnd());
    }
    void TearDown() override
    {
        // Same order as in the other bike fixture: interface off, modules gone, page and system
        // released, then the shared state reset.
        m_system->forceSetCANInterface(nullptr);
        m_bike.clear();
        QorLiveDataControllerTest::TearDown();
        gq::Challenge::global().resetForTesting();
        gq::QuorraKeys::resetForTesting();
    }
    void send(const Module& m) const
    {
        // Wraps the payload in a message under the id that belongs to the frame name and writes it
        // to the bus. Nothing waits for delivery, so callers poll the label.
        m_frames->writeImpl(connectivity::CANMessage(gq::QorCANMessage::idOf(m.frame), m.payload));
    }

    bool startEnabled() const { return m_view->findChild<QToolButton*>(QStringLiteral("btnStart"))->isEnabled(); }

    test::quorra::SimulatedQuorraBike m_bike;
    std::shared_ptr<test::LoopbackCANif> m_frames;
};

// Each module in turn leaves the bus alone: the page empties that module's values and keeps
// every other module's; once the module is back its frames show again.
TEST_F(QorLiveDataEveryModuleTest, AModuleThatLeavesEmptiesItsOwnValuesOnly)
{
    // Kept unchanged for the whole test: the loop below tells modules apart by their address in
    // this vector.
    const std::vector<Module> all = modules();
    // Runs parallel to the module table: plugged[i] is the handle of all[i].
    std::vector<void*> plugged;
    for (const Module& m : all)
        plugged.push_back(m.plug(m_bike));
    open(AuthRoles::VELKO_SERVICE);
    // The system's first connection empties every label: values are sent after it.
    ASSERT_TRUE(eventually([&] {
        return startEnabled()
               && std::all_of(all.begin(), all.end(), [&](const Module& m) { return m.running(*m_system); });
    }));
    m_page->btnStartClick();
    // Sends all four frames on each call and then checks the labels, so it is both the stimulus
    // and the condition of the wait. A label holding nothing but blanks counts as empty.
    const auto allShown = [&] {
        for (const Module& m : all)
            send(m);
        return std::none_of(all.begin(), all.end(), [&](const Module& m) { return text(m.label).trimmed().isEmpty(); });
    };
    // Only for failure messages: lists each label with its text, so a timeout shows which module
    // is missing.
    const auto shownTexts = [&] {
        std::string out;
        for (const Module& m : all)
            out += std::string(m.label) + "=\"" + text(m.label).toStdString() + "\" ";
        return out;
    };
    ASSERT_TRUE(eventually(allShown)) << shownTexts();

    for (std::size_t i = 0; i < all.size(); ++i) {
        const Module& gone = all[i];
        SCOPED_TRACE(gone.name);
        // Records the other three labels just before the removal; they are compared text by text
        // afterwards.
        std::map<std::string, QString> others;
        for (const Module& m : all)
            if (&m != &gone)
                others[m.label] = text(m.label);
        ASSERT_TRUE(m_bike.remove(plugged[i]));
        // No frame is sent during this wait. The other labels therefore keep their text because
        // the page left them alone, not because they were filled again.
        ASSERT_TRUE(eventually([&] { return text(gone.label).isEmpty(); })) << text(gone.label).toStdString();
        for (const auto& [label, shown] : others)
            EXPECT_EQ(text(label.c_str()), shown) << label;

        // Plugging in creates a new simulated module, so the old handle is replaced. The round
        // ends only when all four labels show text, which gives the next round a full page to
        // start from.
        plugged[i] = gone.plug(m_bike);
        ASSERT_TRUE(eventually([&] { return gone.running(*m_system); }));
        ASSERT_TRUE(eventually(allShown)) << shownTexts();
    }
}

// Unit labels come from the application's bundle.
class QorLiveValueTextsTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The application has to be set up before any unit text is asked for, since its language
        // bundle supplies the labels.
        core::ServiceGantrelApp::setup(core::GantrelVariant::BASIC, AuthRoles::BASIC);
    }
};

TEST_F(QorLiveValueTextsTest, TickPeriodsAreRoundedToFourDecimals)
{
    using T = basic::controllers::QorLiveValueTexts;
    // The cases fix the text form as well as the rounding: 65535 / 2048 = 31.99951 gives 31.9995,
    // whole numbers keep one decimal, trailing zeros go (0.25), and a tiny negative value shows as
    // 0.0 without a minus sign.
    const struct
    {
        double seconds;
        const char* shown;
    } cases[] = {
        {1.0 / 2048, "0.0005"}, {0.0, "0.0"},   {1.0, "1.0"},      {65535.0 / 2048, "31.9995"},
        {0.12345, "0.1235"},    {0.25, "0.25"}, {-0.00001, "0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(T::rounded(c.seconds, T::TICK_PERIOD_PLACES).toStdString(), c.shown) << c.seconds;
}

// Points in time read day first, then the time after a tab, in the local zone.
TEST_F(QorLiveValueTextsTest, DateTimeIsDayMonthYearTabTimeInLocalTime)
{
    // Dates are built in local time and converted to milliseconds; the code under test has to turn
    // them back in the same zone, so the expected texts name none. Day, month and hour are padded
    // to two digits.
    const struct
    {
        QDate date;
        QTime time;
        const char* text;
    } cases[] = {
        {QDate(2024, 1, 2), QTime(3, 4, 5), "02/01/2024\t03:04:05"},
        {QDate(1999, 12, 31), QTime(23, 59, 59), "31/12/1999\t23:59:59"},
        {QDate(2030, 7, 15), QTime(0, 0, 0), "15/07/2030\t00:00:00"},
    };
    using T = basic::controllers::QorLiveValueTexts;
    for (const auto& c : cases)
        EXPECT_EQ(T::dateTime(QDateTime(c.date, c.time).toMSecsSinceEpoch()), c.text);
}

TEST_F(QorLiveValueTextsTest, NumbersAndUnitsInBothSystems)
{
    // Temperature and distance have separate unit settings, 0 for metric and 1 for imperial, so
    // each object sets both.
    Settings metric(QStringLiteral("x"));
    metric.set_temp_units(0);
    metric.set_distance_units(0);
    Settings imperial(QStringLiteral("x"));
    imperial.set_temp_units(1);
    imperial.set_distance_units(1);
    using U = Settings::UNIT;
    // The value is a variant because its type affects the text: 25 as an int gives "25 °C", as a
    // double "25.0 °C".
    struct Case
    {
        const Settings* settings;
        std::variant<int, double> value;
        U unit;
        const char* expected;
    };
    // Converted values are rounded to one decimal: 25 °C becomes 77.0 °F even from an int, and 25
    // km/h = 15.53 miles/h becomes 15.5. The 45 km/h case gives 27.96, which rounds to a whole
    // number and is shown as 28 without a decimal.
    const Case cases[] = {
        {&metric, 25, U::C, "25 °C"},
        {&metric, 25.0, U::C, "25.0 °C"},
        {&imperial, 25, U::C, "77.0 °F"},
        {&imperial, 25.0, U::KM_H, "15.5 miles/h"},
        {&imperial, 45.0, U::KM_H, "28 miles/h"},
        {&metric, -3.5, U::KM_H, "-3.5 km/h"},
    };
    for (const Case& c : cases) {
        // The generic lambda passes on the int or double actually held; converting both to double
        // first would lose the difference that the first two cases check.
        const QString got = std::visit([&](auto v) { return QorLiveValueTexts::unit(c.settings, v, c.unit); }, c.value);
        EXPECT_EQ(got, QString::fromUtf8(c.expected));
    }
    // Plain reals are not rounded: 1/2048 appears with all its digits. Very small and very large
    // values use an exponent written with E and no plus sign, and zero keeps one decimal.
    EXPECT_EQ(QorLiveValueTexts::real(1.0 / 2048), QStringLiteral("4.8828125E-4"));
    EXPECT_EQ(QorLiveValueTexts::real(0.0), QStringLiteral("0.0"));
    EXPECT_EQ(QorLiveValueTexts::real(1.0e7), QStringLiteral("1.0E7"));
    EXPECT_EQ(QorLiveValueTexts::integer(-120) + QStringLiteral(" RPM"), QStringLiteral("-120 RPM"));
    EXPECT_EQ(QorLiveValueTexts::yesNo(false), QStringLiteral("NO"));
}

// A flag whose bit the severity mapping does not know.
struct FakeFlag : gq::EventFlag
{
    // The name is held as a string_view and not copied, so the text must outlive the flag; the
    // tests pass string literals.
    FakeFlag(std::string_view n, gq::EventSeverity s) : n(n), s(s) {}
    std::string_view name() const override { return n; }
    gq::EventSeverity getSeverity() const override { return s; }
    // A bit outside the mapping, which forces makeRows() to fall back to getSeverity().
    std::int32_t getBit() const override { return 9999; }
    std::string_view n;
    gq::EventSeverity s;
};

// Makes rows that differ only in code and source, with a fixed level and a description derived
// from the code, because merging is tested on those two.
QList<QorLiveFaultRow> rowsOf(const QString& source, QStringList codes)
{
    QList<QorLiveFaultRow> rows;
    for (const QString& c : codes)
        rows.append({c, QStringLiteral("ERROR"), QStringLiteral("Flag") + c, source});
    return rows;
}

// Keeps the order of the table, so the comparisons check the position of rows and not just which
// ones are present.
QStringList codes(const QorLiveFaultTableModel& m)
{
    QStringList c;
    for (const auto& r : m.rows())
        c << r.code;
    return c;
}

// The sources share one table. A merge is the full current list of its source: that source's rows
// not in it go, codes new to the table are added at the end, and other sources' rows stay.
TEST(QorLiveFaultTableModelTest, EachSourceReplacesOnlyItsOwnRows)
{
    QorLiveFaultTableModel m;
    m.merge("motor1", rowsOf("motor1", {"A", "B"}));
    m.merge("display", rowsOf("display", {"D"}));
    m.merge("motor1", rowsOf("motor1", {"B", "C"}));
    // From A, B, D the second motor1 list removes A, leaves B in its place and appends C after the
    // display's D, which gives B, D, C.
    EXPECT_EQ(codes(m), (QStringList{"B", "D", "C"}));
    m.merge("motor2", {});                      // motor2 cannot remove motor1's rows
    m.merge("motor2", rowsOf("motor2", {"B"})); // a code already shown is not added twice
    EXPECT_EQ(codes(m), (QStringList{"B", "D", "C"}));
    // An empty list means that the source has no faults left, so only D disappears.
    m.merge("display", {});
    EXPECT_EQ(codes(m), (QStringList{"B", "C"}));
    // Removes the rows by their source: B and C both belong to motor1, as motor2's B was not
    // added.
    m.removeSources({"motor1", "motor2"});
    EXPECT_TRUE(m.rows().isEmpty());
}

TEST(QorLiveFaultTableModelTest, UnmappedSeverityFallsBackToTheFlagsOwn)
{
    const FakeFlag flag("MotorErrFlagSpeedSensor", gq::EventSeverity::WARNING);
    // The level comes from the flag itself, WARNING, since its bit is not mapped, and the flag's
    // name serves as the description.
    const auto rows = QorLiveFaultTableModel::makeRows("motor1", gq::DeviceRole::MOTOR, {{"101077", &flag}});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].level, QStringLiteral("WARNING"));
    EXPECT_EQ(rows[0].description, QStringLiteral("MotorErrFlagSpeedSensor"));
    EXPECT_EQ(rows[0].source, QStringLiteral("motor1"));
}

// The stack shows the "no faults" page while the table is empty and the table as soon as it has a
// row; the test goes from empty to one row and back.
TEST_F(QorLiveDataControllerTest, FaultTableOverlayAndColumnWidths)
{
    open(AuthRoles::VELKO_SERVICE);
    auto* stack = m_view->findChild<QStackedWidget*>(QStringLiteral("faultsStack"));
    EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("noFaultsStack"));
    const FakeFlag critical("DispErrX", gq::EventSeverity::CRITICAL);
    const auto rows = QorLiveFaultTableModel::makeRows("display", gq::DeviceRole::NA, {{"604501", &critical}});
    // Hands the row to the page directly, so no display has to publish an error first.
    m_page->mergeFaults("display", rows);
    EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("faultsTable"));
    EXPECT_EQ(m_page->faultColumnWidth(QorLiveFaultTableModel::CODE), 48);
    EXPECT_EQ(m_page->faultColumnWidth(QorLiveFaultTableModel::LEVEL), 64);
    // A display running its application keeps its faults. With BL_CONNECTED its rows are removed,
    // and the stack returns to the "no faults" page.
    m_page->updateDisplayConnectivity(ModuleState::APP_CONNECTED);
    EXPECT_EQ(m_page->faultRows().rows().size(), 1);
    m_page->updateDisplayConnectivity(ModuleState::BL_CONNECTED);
    EXPECT_TRUE(m_page->faultRows().rows().isEmpty());
    EXPECT_EQ(stack->currentWidget()->objectName(), QStringLiteral("noFaultsStack"));
}

TEST_F(QorLiveDataControllerTest, SnapshotIsAnRgbaPngAnIndependentReaderAccepts)
{
    open(AuthRoles::BASIC);
    // The name is made from the time given, with each part padded to two digits and no colons in
    // it.
    EXPECT_EQ(QorLiveDataController::snapshotFileName(QDateTime(QDate(2024, 5, 1), QTime(13, 45, 7))),
              QStringLiteral("LiveData_TRV_2024-05-01_13-45-07.png"));

    m_page->chosen.reset(); // cancelled: nothing written
    m_page->btnSaveSnapshot();
    // Only the prefix is compared, because the rest of the name depends on the moment the button
    // was pressed.
    EXPECT_TRUE(m_page->proposed.startsWith(QStringLiteral("LiveData_TRV_")));

    const QString path = tempPath(QStringLiteral("shot")); // used unchanged, no extension added
    m_page->chosen = path;
    m_page->btnSaveSnapshot();
    ASSERT_TRUE(QFile::exists(path));
    // The expected picture size is that of this pane after layout, not the size of the whole view.
    const QSize size = m_view->findChild<QWidget*>(QStringLiteral("mainTilePane"))->size();

    // Walks the PNG chunk by chunk (length, type, body, checksum: 12 bytes plus the body) and
    // checks every checksum. Unpacked, each row is one filter byte plus four bytes per pixel, so
    // an image of 2 by 1 has 9 bytes, and all filter bytes must be 0. It prints raw[4], the alpha
    // of the first pixel, after the filter byte and red, green and blue.
    const char* reader = R"(
import struct, sys, zlib
d = open(sys.argv[1], 'rb').read()
assert d[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat, hdr = 8, b'', None
while pos < len(d):
    n, = struct.unpack('>I', d[pos:pos+4]); t = d[pos+4:pos+8]; body = d[pos+8:pos+8+n]
    assert struct.unpack('>I', d[pos+8+n:pos+12+n])[0] == zlib.crc32(t + body)
    if t == b'IHDR': hdr = struct.unpack('>IIBBBBB', body)
    if t == b'IDAT': idat += body
    pos += 12 + n
w, h, depth, ctype = hdr[:4]
raw = zlib.decompress(idat)
assert len(raw) == h * (1 + 4 * w)
assert all(raw[r * (1 + 4 * w)] == 0 for r in range(h))
print(w, h, depth, ctype, raw[4])
)";
    QProcess python;
    // Needs python3 on the search path; if it cannot be started, waitForFinished() returns false
    // and the test fails there.
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(reader), path});
    ASSERT_TRUE(python.waitForFinished(30000));
    // A failed Python assert ends with a non-zero exit code, and its traceback becomes the failure
    // message.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // After width and height come bit depth 8, colour type 6 (RGB with alpha) and alpha 255, a
    // fully opaque first pixel.
    EXPECT_EQ(QString::fromLatin1(python.readAllStandardOutput()).trimmed(),
              QStringLiteral("%1 %2 8 6 255").arg(size.width()).arg(size.height()));

    // The folder does not exist, so writing fails. The page must report that as an error line on
    // the console, which the capturing console makes visible to the test.
    m_page->chosen = tempPath(QStringLiteral("missing/folder/shot.png"));
    m_page->btnSaveSnapshot();
    EXPECT_TRUE(m_console->lines().contains(QStringLiteral("E Failed to save snapshot")));
}

} // namespace
} // namespace gantrel::test
