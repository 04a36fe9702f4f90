// The Quorra calibration window driven against the simulated bike with shortened waits: a whole
// calibration screen by screen, the keys on each screen (press and release, each stroke acting
// once), the live cadence, the report of an error category, consent twice and a title-bar close
// while the motor runs.
#include "core/controllers/quorra/QorTorqueCalibrationController.h"
#include "support/core/ShortCalibrationSettings.h"

#include "core/ViewLoader.h"
#include "core/process/quorra/QuorraProcessContext.h"
#include "core/process/quorra/qorcalibration/FakeZeroOffsetSensor.h"
#include "core/process/quorra/qorcalibration/QorTSCalibrationError.h"
#include "quorra/QorSystem.h"
#include "quorra/QuorraKeys.h"
#include "quorra/battery/Battery.h"
#include "quorra/display/Display.h"
#include "quorra/rangeextender/RangeExtender.h"
#include "quorra/motor/Motor.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/SimulatedBattery.h"
#include "support/quorra/SimulatedDisplay.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/SimulatedTorqueSensor.h"
#include "support/quorra/TestKeyStore.h"
#include "utility/OutputConsole.h"

#include "support/utility/Eventually.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QRegularExpression>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

namespace gantrel::core::controllers {

using ::gantrel::test::eventually;
namespace {

using gantrel::test::quorra::CapturingConsole;
using gantrel::test::quorra::SimulatedBattery;
using gantrel::test::quorra::SimulatedDisplay;
using gantrel::test::quorra::SimulatedMotor;
using gantrel::test::quorra::SimulatedQuorraBike;
using gantrel::test::quorra::SimulatedTorqueSensor;
using gantrel::test::quorra::TestKeyStore;
using helpers::qor_ms_ts_calibration::AVZCalibrator;
using helpers::qor_ms_ts_calibration::DTCLog;
using process::qorcalibration::QorTSCalibration;
using process::qorcalibration::QorTSCalibrationError;
using State = QorTSCalibration::State;
using CANID = quorra::QorCANMessage::CANID;
using std::chrono::milliseconds;

// The window's cases pedal and answer a little slower than the process's own.
QorTSCalibration::Settings shortSettings()
{
    // Starts from the shared short settings and overrides three of them. handsOffWait limits how
    // long the question waits for CONTINUE: 4 s leaves a case time to see the screen and press a
    // key, and the countdown case shortens it further.
    auto s = gantrel::test::shortCalibrationSettings();
    s.timings.pedalingLimit = milliseconds(1500);
    s.timings.handsOffWait = milliseconds(4000);
    s.timings.rampStepPause = milliseconds(5);
    return s;
}

// The window with the bike's modules handed in as the main controller would.
class Window : public QorTorqueCalibrationController
{
public:
    // Fills the members inherited from the controller with the system and four of its modules.
    // open() calls it before the view is loaded, and leaves it out when no bike was built.
    void attach(const std::shared_ptr<quorra::QorSystem>& system)
    {
        m_qorSystem = system;
        m_motor = system->getMotor();
        m_torqueSensor = system->getTorqueSensor();
        m_display = system->getDisplay();
        m_battery = system->getBattery();
    }
};

// What the bike does: charge and supply frames, a motor turning at the commanded speed (or
// standing still while the test holds it), the crank's cadence.
struct BikeScript
{
    // Goes out as the first byte of the charge frame. A value of 19 ends in the low battery
    // report, whose text asks for at least 20%.
    int stateOfCharge = 80;
    double cadence = 30.0;      // by hand, before the ramp
    double finalCadence = 62.0; // with the motor at 2700 rpm
    std::uint32_t sensorFw = 0x02070000;
    bool motorStill = false; // the motor never turns, whatever it is commanded
};

// Calls back with each watched widget that changes its place in the stack (raise and lower send
// it); the window lowers a screen before it raises it, so only a raise to the front is a change.
class StackWatch : public QObject
{
public:
    explicit StackWatch(std::function<void(QObject*)> onChange) : m_onChange(std::move(onChange)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends this event for a raise and for a lower alike and does not say which, so the
        // callback has to compare the widget with the current front container.
        if (event->type() == QEvent::ZOrderChange)
            m_onChange(watched);
        // Returning false passes the event on to the widget; the filter looks on and swallows
        // nothing.
        return false;
    }

private:
    // Runs inside the event delivery, so the callback sees the stack at the moment of the change.
    // Whatever it captures by reference has to outlive the watch.
    std::function<void(QObject*)> m_onChange;
};

// A case calls buildBike(), open() and startScript() in that order: open() hands over the modules
// that exist by then, and the script thread uses the simulated modules. Cases that need no bike
// call open() alone.
class QorTorqueCalibrationControllerTest : public testing::Test
{
protected:
    // The console, the keys and the process context are shared by the whole test program, so what
    // an earlier case installed is cleared before this case's own is put in. The loops below also
    // call this by hand between rows.
    void SetUp() override
    {
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
        quorra::QuorraKeys::resetForTesting();
        ASSERT_TRUE(quorra::QuorraKeys::install(TestKeyStore::keys()));
        m_bundle = helpers::MessageBundle::fromFile(
            QStringLiteral(GANTREL_TEST_SOURCE_DIR "/../src/core/assets/Bundles_en.properties"), QStringLiteral("en"));
        ASSERT_TRUE(m_bundle);
    }
    // The order counts. The script thread sends through the simulated modules and so is joined
    // first; the view goes before its controller; the process is shut down and the thread pool
    // drained before the bike they may still talk to is deleted. It also has to work when no bike
    // or window was made.
    void TearDown() override
    {
        stopScript();
        m_root.reset();
        m_window.reset();
        // Null when the window's close has already destroyed the process, as the title-bar case
        // checks.
        if (auto instance = QorTSCalibration::getInstance()) {
            instance->destroy();
            instance->shutDown();
        }
        QThreadPool::globalInstance()->waitForDone();
        m_bike.reset();
        // The installed provider holds its own reference to the system, so clearing m_system alone
        // would keep the system alive into the next case.
        process::QuorraProcessContext::resetForTesting();
        if (m_system)
            m_system->forceSetCANInterface(nullptr);
        m_system.reset();
        quorra::QuorraKeys::resetForTesting();
        utility::OutputConsole::resetForTesting();
    }

    // Builds the system and the simulated modules, joins them, and waits until they are connected.
    // The script's sensorFw takes effect here, through the sensor's options; its other values are
    // read by playOnce() on each round.
    void buildBike(BikeScript script = {})
    {
        m_script = script;
        m_bike = std::make_unique<SimulatedQuorraBike>();
        quorra::QorSystem::Options options;
        options.allInterfaceTypes = true;
        m_system = std::make_shared<quorra::QorSystem>(options);
        // Millisecond pauses between motor commands keep a whole ramp short enough for a test.
        quorra::motor::Motor::CommandTimings ct;
        ct.presetPause = milliseconds(1);
        ct.cycle = milliseconds(2);
        ct.stopPause = milliseconds(1);
        m_system->getMotor()->setCommandTimings(ct);
        for (quorra::QuorraModule* module : std::initializer_list<quorra::QuorraModule*>{
                 m_system->getMotor().get(), m_system->getBattery().get(), m_system->getTorqueSensor().get(),
                 m_system->getRangeExtender().get(), m_system->getDisplay().get()}) {
            // The timings are copied, changed and written back, so the fields not named here keep
            // the module's own values.
            quorra::QuorraModule::Timings t = module->timings();
            t.batchWaitPerRequestMs = 20;
            t.singleReadTimeoutMs = 100;
            module->setTimings(t);
        }
        process::QuorraProcessContext::Providers providers;
        // The system is captured by value under its own name, so the provider does not reach into
        // the fixture and stays valid if m_system is reset first.
        providers.qorSystem = [system = m_system] { return system; };
        process::QuorraProcessContext::install(providers);

        SimulatedMotor::Options mo;
        mo.heartBeatPeriod = milliseconds(30);
        // A borrowed pointer, like m_sensor and m_battery: it holds only as long as m_bike does,
        // which is why the script thread must end before the bike is reset.
        m_motor = &m_bike->add<SimulatedMotor>(mo);
        m_motor->setProductionData(QStringLiteral("1234567890123456"));
        SimulatedTorqueSensor::Options to;
        to.fwVersion = script.sensorFw;
        to.heartBeatPeriod = milliseconds(30);
        m_sensor = &m_bike->add<SimulatedTorqueSensor>(to);
        SimulatedDisplay::Options d;
        d.heartBeatPeriod = milliseconds(30);
        m_bike->add<SimulatedDisplay>(d);
        SimulatedBattery::Options b;
        b.heartBeatPeriod = milliseconds(30);
        m_battery = &m_bike->add<SimulatedBattery>(b);
        // On the bus only once every module holds its data: a motor read before its production
        // data are set answers "invalid parameter", and that first read is not made again.
        m_system->forceSetCANInterface(m_bike->toolEnd());
        // Four modules are waited for. The range extender was given short timings too, but no
        // simulated one is added to the bus, so waiting for it would not end well.
        ASSERT_TRUE(eventually([&] {
            return m_system->getMotor()->isAppConnected() && m_system->getTorqueSensor()->isAppConnected()
                   && m_system->getDisplay()->isAppConnected() && m_system->getBattery()->isAppConnected();
        }));
    }

    // Loads the window as its opener does and lays it out.
    Window& open(std::function<void(QorTSCalibration::Settings&)> adjust = {})
    {
        // Replaces the window but not yet the view, so a case that opens repeatedly clears both at
        // the end of each round.
        m_window = std::make_unique<Window>();
        if (m_system)
            m_window->attach(m_system);
        // The window keeps this factory after open() has returned, so adjust is captured by value;
        // a reference to the parameter would dangle.
        m_window->setProcessFactory([adjust] {
            QorTSCalibration::Settings s = shortSettings();
            if (adjust)
                adjust(s);
            s.uploader = [](const QString&, const QString&) { return true; };
            // Runs the task at once on the calling thread, so it is finished when the call returns
            // and no pool thread is involved.
            s.runAsync = [](std::function<void()> task) { task(); };
            // Each access gets a new fake that already holds a table, with a counter of 7 and the
            // values btcTable(0.2) computes. No state carries over from one access to the next.
            s.sensorAccess = [](const std::shared_ptr<quorra::torquesensor::TorqueSensor>&) {
                auto fake = std::make_shared<test::FakeZeroOffsetSensor>();
                DTCLog table;
                table.dtcCounter = 7;
                const auto v = AVZCalibrator::btcTable(0.2);
                for (std::size_t i = 0; i < DTCLog::LutSize; ++i)
                    table.dtcLutValues[i] = v[i];
                fake->table = table;
                fake->windows = {{0.0}, {0.0}};
                return std::static_pointer_cast<helpers::qor_ms_ts_calibration::ZeroOffsetSensor>(fake);
            };
            return QorTSCalibration::init(std::move(s));
        });
        QorTorqueCalibrationController::registerView(m_loader);
        // m_root takes ownership of the loaded widget tree, while the controller inside it stays
        // owned by m_window.
        m_root.reset(m_loader.load(QorTorqueCalibrationController::VIEW, m_window.get(), m_bundle));
        m_root->show();
        m_window->onLayOut();
        return *m_window;
    }

    // Replays the bike's frames about every 10 ms on a thread of its own, so that the test thread
    // is free to run the event loop. The stop token is looked at once per round, so a stop takes
    // at most one round.
    void startScript()
    {
        m_scriptThread = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                std::this_thread::sleep_for(milliseconds(10));
                playOnce();
            }
        });
    }
    // May be called without a start or a second time, since joinable() is false then. The cadence
    // case relies on this: it stops the script itself and TearDown() does so again.
    void stopScript()
    {
        if (m_scriptThread.joinable()) {
            m_scriptThread.request_stop();
            m_scriptThread.join();
        }
    }
    // One round of frames, on the script thread. It reads m_script, the motor's recorded commands
    // and the process state, and touches no widget.
    void playOnce()
    {
        m_battery->sendFrame(CANID::BattChargeHealth,
                             {static_cast<std::uint8_t>(m_script.stateOfCharge), 95, 10, 0, 0x10, 0x27, 0x10, 0x27});
        m_motor->sendFrame(CANID::MotorStatus2, {0xfa, 0x00, 0xa0, 0x8c, 0xe0, 0x2e, 90});
        // The motor follows the last commanded speed; before the ramp it joins the crank at 700.
        int speed = 0;
        // Stays false, with speed 0, as long as the motor has received no command that is not a
        // control frame.
        bool ramped = false;
        const auto frames = m_motor->testFrames();
        // Goes from the newest command back to the oldest and stops at the first that is not a
        // control frame. With a second value of 300 it counts as a ramp step and its first value
        // is the speed, so {2700, 300} gives 2700; with another second value the motor reports
        // 700.
        for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
            if (it->control)
                continue;
            ramped = it->second == 300;
            speed = ramped ? it->first : 700;
            break;
        }
        // Before the ramp the motor turns only while a command is running. Once a ramp step was
        // the last command it keeps that speed, unless motorStill holds it at 0.
        if ((!m_system->getMotor()->isCommandRunning() && !ramped) || m_script.motorStill)
            speed = 0;
        // The speed fills the last two bytes, low byte first: 2700 is 0x0A8C and goes out as 0x8C,
        // 0x0A.
        m_motor->sendFrame(CANID::MotorDriveStatus,
                           {0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(speed), static_cast<std::uint8_t>(speed >> 8)});
        // The shared pointer is held for the rest of the round, because the test thread may close
        // the window and destroy the process meanwhile. With no process the crank keeps the
        // cadence pedalled by hand.
        auto calibration = QorTSCalibration::getInstance();
        const bool running = calibration && calibration->getState() == State::RUNNING && ramped;
        // The final cadence needs both a process in RUNNING and a ramp step as the last command;
        // one without the other still gives the hand cadence.
        const double cadence = running ? m_script.finalCadence : m_script.cadence;
        // Cadence is sent in tenths, so 20.5 goes out as 205 and 62.0 as 620. Rounding keeps a
        // product that lands just below a whole number from losing a tenth.
        m_sensor->sendTorqueCadence(0, static_cast<std::int16_t>(std::lround(cadence * 10)));
    }

    // Finds a widget anywhere in the view by its object name and gives null when there is none.
    QWidget* box(const char* name) const { return m_root->findChild<QWidget*>(QString::fromLatin1(name)); }
    QLabel* label(const char* name) const { return m_root->findChild<QLabel*>(QString::fromLatin1(name)); }
    // The colour the result heading is drawn in, as its style sheet gives it.
    QColor headingColour() const
    {
        QLabel* heading = label("resultTest");
        // Style sheet colours reach the palette when a widget is polished, which Qt may put off
        // until it is shown. Without this call the default colour could be read.
        heading->ensurePolished();
        return heading->palette().color(heading->foregroundRole());
    }
    // The object name of the screen in front, or an empty string when there is none. It needs an
    // open window.
    QString front() const { return m_window->frontContainer() ? m_window->frontContainer()->objectName() : QString(); }

    // One stroke: the pressed and the released event, as a keyboard sends them.
    void stroke(int key)
    {
        // Keys go to the focused widget, or to the root when nothing has focus. The target is
        // chosen once, since the press may change the screen and move the focus, yet the release
        // belongs to the widget that got the press.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m_root.get();
        QTest::keyPress(target, static_cast<Qt::Key>(key));
        QTest::keyRelease(target, static_cast<Qt::Key>(key));
        // Handles what the stroke has queued, so that a case can check the front screen right
        // after it.
        QCoreApplication::processEvents();
    }

    // Asks for the end state and for the run to be over, so a case does not go on while the
    // process is still winding down. With no process it is false.
    bool finished() const
    {
        auto p = m_window->process();
        return p && p->getState() == State::FINISHED && !p->isRunning();
    }

    std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
    helpers::BundlePtr m_bundle;
    ViewLoader m_loader;
    std::unique_ptr<Window> m_window;
    // Declared after m_window and so destroyed before it: the view must not outlive the controller
    // it was loaded with.
    std::unique_ptr<QWidget> m_root;
    std::unique_ptr<SimulatedQuorraBike> m_bike;
    std::shared_ptr<quorra::QorSystem> m_system;
    SimulatedMotor* m_motor = nullptr;
    SimulatedTorqueSensor* m_sensor = nullptr;
    SimulatedBattery* m_battery = nullptr;
    // Written by buildBike() before the thread starts and read by the thread without a lock, so it
    // must not be changed while the script runs.
    BikeScript m_script;
    // Declared last and so destroyed first: the jthread's destructor requests a stop and joins
    // before the members the script uses go.
    std::jthread m_scriptThread;
};

TEST_F(QorTorqueCalibrationControllerTest, AWholeCalibrationWalksThroughTheScreens)
{
    buildBike();
    Window& window = open();
    EXPECT_EQ(front(), QStringLiteral("startProcessBox"));
    // The screens in the order they came to the front, each once, recorded as each is raised.
    QStringList seen{front()};
    // The lowering of the old screen and repeated raises of the same one also arrive here. Only a
    // widget that is the front container and differs from the last entry adds a name, so each
    // change of screen is written down once.
    StackWatch watch([&](QObject* raised) {
        if (raised == window.frontContainer() && front() != seen.back())
            seen << front();
    });
    // The screens are siblings, so the parent of one of them gives the whole set to watch.
    for (QObject* child : box("startProcessBox")->parent()->children())
        if (auto* w = qobject_cast<QWidget*>(child))
            w->installEventFilter(&watch);
    startScript();
    stroke(Qt::Key_Return);
    EXPECT_EQ(front(), QStringLiteral("waitOperationalBox"));
    ASSERT_TRUE(eventually([&] { return front() == QLatin1String("handPedalBox"); }));
    ASSERT_TRUE(eventually([&] { return label("cadenceLabel")->text() == QLatin1String("30"); }));
    ASSERT_TRUE(eventually([&] { return front() == QLatin1String("handsOffBox"); }));
    // Enter stands for CONTINUE and has to arrive within the 4 s of handsOffWait, or the run would
    // end with an error.
    stroke(Qt::Key_Enter);
    // The ramp and the calibration proper run in this step, hence the longer limit.
    ASSERT_TRUE(eventually([&] { return finished(); }, milliseconds(20000)));
    ASSERT_TRUE(eventually([&] { return front() == QLatin1String("reportBox"); }));
    EXPECT_EQ(seen, (QStringList{"startProcessBox", "waitOperationalBox", "handPedalBox", "handsOffBox",
                                 "inProgressBox", "reportBox"}));
    // Codes and messages are gathered into one text so that a failed check prints what went wrong,
    // not just that something did.
    QStringList errors;
    for (const auto& error : window.process()->getAllErrors())
        errors << error.getGlobalCode() + QLatin1Char(' ') + error.getMessage();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1String("; ")).toStdString();
    EXPECT_EQ(label("resultTest")->text(), QStringLiteral("FINISHED SUCCESSFULLY"));
    EXPECT_TRUE(box("errorsBox")->isHidden());
    EXPECT_TRUE(box("retryBtn")->isHidden());
    EXPECT_TRUE(label("resultIcon")->styleSheet().contains(QLatin1String("#76b72a")));
    EXPECT_EQ(headingColour(), QColor(0x76, 0xb7, 0x2a)); // green like its icon
    // The screen in front before stays directly behind the new one, as it was; the others are
    // hidden and disabled, and so is a spinner on them.
    EXPECT_TRUE(box("reportBox")->isEnabled());
    // isVisibleTo() asks whether the screen would show if the root did, so the answer does not
    // depend on the root being on screen.
    EXPECT_TRUE(box("inProgressBox")->isVisibleTo(m_root.get()));
    EXPECT_TRUE(box("handPedalBox")->isHidden());
    EXPECT_FALSE(box("waitOperationalBox")->isEnabled());
    // A progress bar whose minimum and maximum are both 0 is drawn as an endless spinner; a
    // maximum of 1 makes it stand still.
    EXPECT_EQ(m_root->findChild<QProgressBar*>(QStringLiteral("waitOperationalProgressIndicator"))->maximum(), 1);
    // Qt's raise() moves a widget to the end of its parent's child list, so the last child is the
    // one in front and the one before it lies directly behind.
    const QObjectList order = box("reportBox")->parent()->children();
    EXPECT_EQ(order.back(), box("reportBox"));
    EXPECT_EQ(order[order.size() - 2], box("inProgressBox"));
}

// No bike and no run are needed: each row opens a new window, puts one screen in front by hand and
// sends one key, so only the key handling is tested.
TEST_F(QorTorqueCalibrationControllerTest, EachKeyStrokeActsOnceOnTheScreenInFront)
{
    struct Row
    {
        const char* screen;
        int key;
        bool autoRepeat;
        const char* frontAfter; // empty: the window closed
    };
    // The same key depends on the screen: Escape closes the window from the start screen but leads
    // from the report back to the start. The auto-repeat row shows that a held key does not count
    // as a new stroke, and the hand pedalling rows that neither key acts there.
    const Row rows[] = {
        {"startProcessBox", Qt::Key_Escape, false, ""},
        {"reportBox", Qt::Key_Return, false, ""},
        {"reportBox", Qt::Key_Escape, false, "startProcessBox"},
        {"reportBox", Qt::Key_Escape, true, "reportBox"},
        {"waitOperationalBox", Qt::Key_Escape, false, ""},
        {"waitOperationalBox", Qt::Key_Return, false, "waitOperationalBox"},
        {"inProgressBox", Qt::Key_Escape, false, ""},
        {"inProgressBox", Qt::Key_Enter, false, "inProgressBox"},
        {"handPedalBox", Qt::Key_Escape, false, "handPedalBox"},
        {"handPedalBox", Qt::Key_Return, false, "handPedalBox"},
        {"startProcessBox", Qt::Key_A, false, "startProcessBox"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.screen) + " key " + std::to_string(row.key));
        Window& window = open();
        window.selectProminentContainer(box(row.screen));
        QWidget* target = m_root.get();
        if (row.autoRepeat) {
            // Built by hand because the last argument marks the event as an auto-repeat, which
            // stroke() does not do.
            QKeyEvent press(QEvent::KeyPress, row.key, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, row.key, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(target, &release);
        } else {
            stroke(row.key);
        }
        // Looks at the first character of the text, as comparing the pointer with a literal would
        // not compare contents.
        if (*row.frontAfter == '\0') {
            EXPECT_TRUE(window.isClosed());
            EXPECT_TRUE(m_root->isHidden());
        } else {
            EXPECT_FALSE(window.isClosed());
            EXPECT_EQ(front(), QString::fromLatin1(row.frontAfter));
        }
        // The view goes before its controller, and both before the next open(), which would
        // otherwise replace the controller under a view still in use.
        m_root.reset();
        m_window.reset();
    }
}

TEST_F(QorTorqueCalibrationControllerTest, EscapeOnTheHandsOffQuestionAnswersNo)
{
    buildBike();
    open();
    startScript();
    stroke(Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return front() == QLatin1String("handsOffBox"); }));
    stroke(Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return finished(); }));
    ASSERT_TRUE(eventually([&] { return front() == QLatin1String("reportBox"); }));
    const auto errors = m_window->process()->getAllErrors();
    ASSERT_EQ(errors.size(), 1u);
    // A no and a wait that ran out end in the same error code. The reason line, hidden here and
    // shown in the next case, is what tells them apart.
    EXPECT_EQ(errors[0].getGlobalCode(),
              QorTSCalibrationError(QorTSCalibrationError::E::MANUAL_PEDALING_TIMED_OUT).getGlobalCode());
    // A no is an answer: the result does not claim CONTINUE came too late.
    EXPECT_TRUE(label("errorReasonLbl")->isHidden());
    EXPECT_FALSE(m_window->isClosed());
}

// The hands-off screen counts down the whole seconds left to press CONTINUE, each second; when
// the wait runs out the result keeps the failure texts and says under them why.
TEST_F(QorTorqueCalibrationControllerTest, TheHandsOffScreenCountsDownAndARunOutWaitSaysContinueCameTooLate)
{
    buildBike();
    // Short enough to let the wait run out in the test, long enough to see the number change at
    // least once.
    open([](QorTSCalibration::Settings& s) { s.timings.handsOffWait = milliseconds(2500); });
    startScript();
    m_window->startAgree();
    ASSERT_TRUE(eventually([&] { return front() == QLatin1String("handsOffBox"); }));
    QLabel* countdown = label("handsOffCountdownLbl");
    ASSERT_NE(countdown, nullptr);
    // Reads the digits at the very end of the label and gives -1 while there are none, so the wait
    // below also covers a label that has not been filled yet.
    const auto secondsShown = [&] {
        const auto match = QRegularExpression(QStringLiteral("(\\d+)$")).match(countdown->text());
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    ASSERT_TRUE(eventually([&] { return secondsShown() >= 1; }));
    const int first = secondsShown();
    // 2500 ms is at most 3 when rounded up to whole seconds; a higher number would mean that the
    // shortened wait was not used.
    EXPECT_LE(first, 3);
    EXPECT_TRUE(countdown->isVisibleTo(box("handsOffBox")));
    EXPECT_TRUE(countdown->text().startsWith(QLatin1String("Seconds left to press CONTINUE")));
    ASSERT_TRUE(eventually([&] { return secondsShown() == first - 1; }));
    // A picture is saved only when the variable names a directory; the checks do not depend on it.
    if (const QString dir = qEnvironmentVariable("GANTREL_SHOT_DIR"); !dir.isEmpty())
        m_root->grab().save(dir + QStringLiteral("/qor_calibration_countdown.png"));
    // No key is pressed from here on, so the wait runs out by itself.
    ASSERT_TRUE(eventually([&] { return finished(); }, milliseconds(20000)));
    ASSERT_TRUE(eventually([&] { return front() == QLatin1String("reportBox"); }));
    const auto errors = m_window->process()->getAllErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].getGlobalCode(),
              QorTSCalibrationError(QorTSCalibrationError::E::MANUAL_PEDALING_TIMED_OUT).getGlobalCode());
    EXPECT_EQ(label("errorBodyLbl")->text(),
              m_bundle->get(QStringLiteral("qor_calibration_err_body_cat_5")).value_or(QString()));
    QLabel* reason = label("errorReasonLbl");
    EXPECT_TRUE(reason->isVisibleTo(box("reportBox")));
    EXPECT_EQ(reason->text(),
              m_bundle->get(QStringLiteral("qor_calibration.result.continue_not_pressed")).value_or(QString()));
    // A key missing from the bundle becomes an empty string, which an empty label would match in
    // the check above. This rules that out.
    EXPECT_FALSE(reason->text().isEmpty());
    if (const QString dir = qEnvironmentVariable("GANTREL_SHOT_DIR"); !dir.isEmpty())
        m_root->grab().save(dir + QStringLiteral("/qor_calibration_continue_late.png"));
}

// An attempt the process repeats says why on the pedalling screen, in the technician's words; a
// first attempt shows no such line.
TEST_F(QorTorqueCalibrationControllerTest, ARepeatedAttemptSaysWhy)
{
    struct Case
    {
        const char* name;
        BikeScript script;
        const char* key;
    };
    BikeScript crankStill; // no cadence at 2700 rpm, and a sensor that cannot be trusted without it
    crankStill.finalCadence = 0.0;
    crankStill.sensorFw = 0x02060000;
    BikeScript motorStill;
    motorStill.motorStill = true;
    const Case cases[] = {{"crank does not follow the ramp", crankStill, "qor_calibration.repeat.crank_not_following"},
                          {"motor does not join the crank", motorStill, "qor_calibration.repeat.motor_not_moving"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildBike(c.script);
        // A motor that does not start turning is given up after 300 ms, so the repeat comes
        // quickly.
        open([](QorTSCalibration::Settings& s) { s.timings.moveLimit = milliseconds(300); });
        startScript();
        stroke(Qt::Key_Return);
        QLabel* reason = label("repeatReasonLabel");
        ASSERT_NE(reason, nullptr);
        ASSERT_TRUE(eventually([&] { return front() == QLatin1String("handPedalBox"); }));
        EXPECT_TRUE(reason->isHidden());
        ASSERT_TRUE(eventually([&] { return front() == QLatin1String("handsOffBox"); }));
        stroke(Qt::Key_Return);
        // The first attempt has already shown this screen, so the screen alone proves nothing; the
        // visible reason is what marks the second attempt.
        ASSERT_TRUE(eventually([&] { return front() == QLatin1String("handPedalBox") && !reason->isHidden(); }));
        const QString expected = m_bundle->get(QLatin1String(c.key)).value_or(QString());
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(reason->text(), expected);
        EXPECT_TRUE(reason->isVisibleTo(box("handPedalBox")));
        if (const QString dir = qEnvironmentVariable("GANTREL_SHOT_DIR"); !dir.isEmpty())
            m_root->grab().save(dir + QStringLiteral("/qor_calibration_repeat_") + QString::number(&c - cases) + ".png");
        m_window->close();
        // Fixture teardown and setup are called by hand so that the next row gets its own bike,
        // process and keys. The test framework's own TearDown() then closes the last SetUp().
        TearDown();
        SetUp();
    }
}

// The text cuts the fraction off while the colour goes by the exact value: 20.0 and 20.5 both read
// 20, yet the first is red and the second is ok. 35.9 reads 35, not 36.
TEST_F(QorTorqueCalibrationControllerTest, CadenceShowsWholeRevolutionsAndItsColour)
{
    const struct
    {
        double cadence;
        const char* text;
        const char* styleClass;
        const char* notClass;
    } rows[] = {{20.0, "20", "red-text", "ok"}, {20.5, "20", "ok", "red-text"}, {35.9, "35", "ok", "red-text"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.cadence);
        BikeScript script;
        script.cadence = row.cadence;
        buildBike(script);
        open();
        startScript();
        m_window->startAgree();
        ASSERT_TRUE(eventually([&] { return front() == QLatin1String("handPedalBox"); }));
        QLabel* cadence = label("cadenceLabel");
        ASSERT_TRUE(eventually([&] {
            return cadence->text() == QLatin1String(row.text)
                   && ProcessBaseController::hasStyleClass(cadence, QString::fromLatin1(row.styleClass));
        }));
        EXPECT_FALSE(ProcessBaseController::hasStyleClass(cadence, QString::fromLatin1(row.notClass)));
        m_window->close();
        // The bike keeps sending until the run has ended; only then is the script stopped. The
        // window still gives access to its process after the close.
        ASSERT_TRUE(eventually([&] { return !m_window->process()->isRunning(); }));
        stopScript();
        TearDown();
        SetUp();
    }
}

TEST_F(QorTorqueCalibrationControllerTest, ALowBatteryShowsItsCategoryTextsAndRetryReturnsToConsent)
{
    BikeScript script;
    script.stateOfCharge = 19;
    buildBike(script);
    Window& window = open();
    startScript();
    window.startAgree();
    ASSERT_TRUE(eventually([&] { return finished(); }));
    ASSERT_TRUE(eventually([&] { return front() == QLatin1String("reportBox"); }));
    // The expected code is taken from the error itself, so the check does not repeat a code that
    // could change.
    const QString code = QorTSCalibrationError(QorTSCalibrationError::E::BATTERY_VOLTAGE_LOW).getGlobalCode();
    EXPECT_EQ(label("errorCodeLbl")->text(), QStringLiteral("Code: ") + code);
    EXPECT_EQ(label("errorTitleLbl")->text(), QStringLiteral("Low Battery"));
    EXPECT_EQ(label("errorBodyLbl")->text(), QStringLiteral("Charge the battery to at least 20%."));
    EXPECT_EQ(label("resultTest")->text(), QStringLiteral("Finished with errors"));
    EXPECT_EQ(headingColour(), QColor(0xd3, 0x2f, 0x2f)); // red like its icon, never a success's green
    EXPECT_TRUE(box("errorsBox")->isVisibleTo(m_root.get()));
    EXPECT_TRUE(box("retryBtn")->isVisibleTo(m_root.get()));
    m_root->findChild<QPushButton*>(QStringLiteral("retryBtn"))->click();
    EXPECT_EQ(front(), QStringLiteral("startProcessBox"));
    // Retry goes back to the consent screen and starts nothing; a new run needs consent again.
    EXPECT_FALSE(window.process()->isRunning());
}

TEST_F(QorTorqueCalibrationControllerTest, AnErrorWithoutCategoryTextsShowsItsMessage)
{
    // No bike: a stop while the run waits for the display gives the shared stop error, whose
    // category (-1) has no texts.
    Window& window = open();
    window.startAgree();
    window.process()->stopProcess();
    ASSERT_TRUE(eventually([&] { return finished(); }));
    ASSERT_TRUE(eventually([&] { return front() == QLatin1String("reportBox"); }));
    const auto errors = window.process()->getAllErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().getCategory(), -1);
    // With no texts for the category, the title and the body both fall back to the error's own
    // message.
    EXPECT_EQ(label("errorTitleLbl")->text(), errors.front().getMessage());
    EXPECT_EQ(label("errorBodyLbl")->text(), errors.front().getMessage());
}

TEST_F(QorTorqueCalibrationControllerTest, ConsentTwiceStartsOneRun)
{
    buildBike();
    Window& window = open();
    startScript();
    window.startAgree();
    window.startAgree();
    // By now the waiting screen is in front, where Return does nothing, so this third attempt must
    // not start a run either.
    stroke(Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return front() == QLatin1String("handPedalBox"); }));
    window.close();
    ASSERT_TRUE(eventually([&] { return !window.process()->isRunning(); }));
    // The anchors match the whole line, so a longer line that merely contains the words is not
    // counted. One start line means one run.
    EXPECT_EQ(m_console->lines().filter(QRegularExpression(QStringLiteral("^M START$"))).size(), 1);
}

TEST_F(QorTorqueCalibrationControllerTest, ATitleBarCloseWhileTheMotorRunsStopsMotorAndProcess)
{
    buildBike();
    Window& window = open();
    startScript();
    window.startAgree();
    // At the hands-off question the motor has joined the crank and runs under tool control.
    ASSERT_TRUE(eventually([&] { return front() == QLatin1String("handsOffBox"); }));
    // Confirms that there is a running motor to stop; otherwise the checks after the close would
    // pass without proving anything.
    ASSERT_TRUE(m_system->getMotor()->isCommandRunning());
    EXPECT_FALSE(m_root->close()); // the request is taken over by the window
    EXPECT_TRUE(window.isClosed());
    EXPECT_TRUE(m_root->isHidden());
    // 1.5 s is well below the 4 s the hands-off question would wait, so the stop must come from
    // the close and not from the wait running out.
    EXPECT_TRUE(eventually([&] { return !m_system->getMotor()->isCommandRunning(); }, milliseconds(1500)));
    EXPECT_TRUE(eventually([&] { return !window.process()->isRunning(); }, milliseconds(1500)));
    // The window still holds the process, so its state can be read although the shared instance is
    // gone.
    EXPECT_TRUE(window.process()->isStopped());
    // The closed window no longer follows the process: it was destroyed by the unload.
    EXPECT_EQ(QorTSCalibration::getInstance(), nullptr);
}

} // namespace
} // namespace gantrel::core::controllers
