// The Brenna calibration window against the simulated Torvel unit (offscreen), with the
// process's waits shortened: the first screen by status, the action texts, the live cadence,
// CONTINUE only while the unit waits for it, a whole calibration screen by screen, a disconnect
// during a run, and CANCEL or the title bar's close during the calibration.
#include "core/controllers/brenna/TorqueCalibrationController.h"

#include "arvion/torvel/Torvel.h"
#include "core/ViewLoader.h"
#include "core/helpers/MessageBundle.h"
#include "support/core/BreCalibrationBench.h"
#include "support/quorra/CapturingConsole.h"
#include "utility/OutputConsole.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace gantrel::core::controllers {
namespace {

using ::gantrel::test::eventually;
using ::gantrel::test::arvion::CalibrationScript;
using ::gantrel::test::arvion::playUserCalibration;
using ::gantrel::test::brecalibration::BreCalibrationBench;
using CalibrationError = arvion::ArvionModule::UserCalibrationError;
using SubState = arvion::ArvionModule::UserCalibrationSubState;
using State = TorqueCalibrationController::State;

// The window with the unit model handed in as the main controller would.
class Window : public TorqueCalibrationController
{
public:
    // Fills the inherited m_torvel. open() calls this before it loads the view, and leaves it out
    // to play the case in which there is no unit model.
    void attach(std::shared_ptr<arvion::torvel::Torvel> torvel) { m_torvel = std::move(torvel); }
};

// A title bar's close request goes to the controller, as the main controller's opener routes it.
class CloseToController : public QObject
{
public:
    // Being the parent, the window deletes this filter. The controller is only pointed to, so it
    // has to outlive the window; TearDown() keeps that order.
    CloseToController(QWidget* window, Window* controller) : QObject(window), m_controller(controller) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Other events, and those of other objects, pass through untouched.
        if (event->type() != QEvent::Close || watched != parent())
            return false;
        // An ignored close event makes QWidget::close() return false and leaves the window open.
        // Returning true then keeps the event from the widget, so hiding the window is left to the
        // controller's close().
        event->ignore();
        m_controller->close();
        return true;
    }

private:
    Window* m_controller;
};

// Fixture that builds window, process and simulated unit in open() rather than in SetUp(), since
// the tests differ in version and connection. Tests that loop over cases call TearDown() and
// SetUp() themselves between cases, so both must work repeatedly within one test, also when
// nothing was opened in between.
class TorqueCalibrationControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
        m_bundle = helpers::MessageBundle::fromFile(
            QStringLiteral(GANTREL_TEST_SOURCE_DIR "/../src/core/assets/Bundles_en.properties"), QStringLiteral("en"));
        ASSERT_TRUE(m_bundle);
        TorqueCalibrationController::registerView(m_loader);
    }
    void TearDown() override
    {
        // The order matters. The widgets go first because their event filter points to the
        // controller, then the controller. Its process may be released on a pool thread and still
        // use the unit, so the pool is drained before the bench goes. Without an open window the
        // pointers are null and these steps do nothing.
        delete m_frame.data();
        m_window.reset();
        QThreadPool::globalInstance()->waitForDone();
        m_bench.reset();
        utility::OutputConsole::resetForTesting();
    }

    // Opens the window on a unit of that software version (none: no unit model at all).
    Window& open(std::optional<double> version = 2.23, bool connected = true)
    {
        // The bench is built even when no version is given; the window is then simply not handed
        // its model. Call TearDown() before opening again: replacing the bench here would leave
        // the previous window with a factory that points to a destroyed one.
        m_bench = std::make_unique<BreCalibrationBench>(version.value_or(2.23));
        m_bench->setRecording(false);
        // Set before the window exists, so that its first screen is already chosen for a
        // disconnected unit.
        if (!connected)
            m_bench->link().torvel().getStatus().setBrainUSBConnected(false, 0.0);
        m_window = std::make_unique<Window>();
        if (version)
            m_window->attach(m_bench->torvelPointer());
        BreCalibrationBench* bench = m_bench.get();
        // The factory holds a plain pointer to the bench, which is why the bench must outlive the
        // window.
        m_window->setProcessFactory([bench] { return bench->makeProcess(false); });
        m_frame = new QWidget;
        auto* layout = new QVBoxLayout(m_frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_loader.load(TorqueCalibrationController::VIEW, m_window.get(), m_bundle));
        m_frame->installEventFilter(new CloseToController(m_frame, m_window.get()));
        m_frame->show();
        // Comes last, once the view is loaded and the model attached. The first screen is in front
        // when it returns, so tests read front() without waiting.
        m_window->onLayOut();
        return *m_window;
    }

    // Empty when no container is in front, so a comparison with a screen name fails instead of
    // reading through a null pointer.
    QString front() const { return m_window->frontContainer() ? m_window->frontContainer()->objectName() : QString(); }
    QLabel* label(const char* name) const { return m_frame->findChild<QLabel*>(QString::fromLatin1(name)); }
    void click(const char* name) const
    {
        auto* button = m_frame->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        // QPushButton::click() does nothing on a disabled button, so without this check a test
        // would go on as if the click had worked.
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }
    // For screens that change as the unit's data arrives; a plain front() is enough where the
    // change is made directly by the call before it.
    bool frontIs(const char* name) const
    {
        return eventually([&] { return front() == QLatin1String(name); });
    }
    // Puts one live-data record into the unit model, as a decoded frame would.
    void live(const std::function<void(arvion::torvel::properties::LiveDataValues&)>& fill)
    {
        arvion::torvel::properties::LiveDataValues v;
        // Starts from a unit in calibration with its parts detected and no errors. fill runs
        // afterwards, so a case states only what differs, and nothing carries over from the record
        // stored before.
        v.torvelInternalState = arvion::ArvionModule::InternalState::USER_CALIBRATION;
        v.batteryDetected = v.remoteDetected = v.bottomBracketDetected = true;
        fill(v);
        m_bench->link().torvel().getLiveData().store(v);
    }
    // A missing key gives an empty string rather than a failure.
    QString text(const char* key) const { return m_bundle->get(QString::fromLatin1(key)).value_or(QString()); }

    std::shared_ptr<gantrel::test::quorra::CapturingConsole> m_console =
        std::make_shared<gantrel::test::quorra::CapturingConsole>();
    helpers::BundlePtr m_bundle;
    ViewLoader m_loader;
    std::unique_ptr<BreCalibrationBench> m_bench;
    std::unique_ptr<Window> m_window;
    // Becomes null by itself when the widget is deleted, which lets TearDown() run again without
    // deleting it twice.
    QPointer<QWidget> m_frame;
};

TEST_F(TorqueCalibrationControllerTest, StateScreenTable)
{
    using S = TorqueCalibrationController::Screen;
    // IDLE leaves the current screen in place. Three states share the progress screen, so the user
    // sees no change while the offset is checked and the calibration is completed.
    const std::pair<State, S> rows[] = {{State::IDLE, S::Unchanged},
                                        {State::WAITING_SYSTEM_STATE, S::WaitOperational},
                                        {State::WAIT_PRECONDITIONS, S::ActionsRequired},
                                        {State::WAIT_USER_PEDALING, S::WaitingPedaling},
                                        {State::WAIT_CONFIRM_MOTOR_RUN, S::ConfirmHandsOff},
                                        {State::IN_PROGRESS, S::InProgress},
                                        {State::OFFSET_CHECKING, S::InProgress},
                                        {State::CALIBRATION_DONE, S::InProgress},
                                        {State::FINISHED, S::Result}};
    for (const auto& [state, screen] : rows)
        EXPECT_EQ(TorqueCalibrationController::screenFor(state), screen)
            << Window::Process::toString(state).toStdString();
}

TEST_F(TorqueCalibrationControllerTest, FirstScreenFollowsTheUnitsStatus)
{
    struct Case
    {
        const char* name;
        std::optional<double> version;
        bool connected;
        const char* screen;
    };
    // 2.22 and 2.23 are the two sides of the firmware limit. Without a unit model the status is
    // unknown, which is treated like a unit that is not connected.
    const Case cases[] = {{"recent firmware", 2.23, true, "warningContainer"},
                          {"firmware 2.22", 2.22, true, "firmwareOldContainer"},
                          {"unit not connected", 2.23, false, "notConnectedContainer"},
                          {"status unknown (no unit model)", std::nullopt, true, "notConnectedContainer"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.version, c.connected);
        EXPECT_EQ(front(), c.screen);
        // AGREE on anything but a recent connected unit starts nothing.
        if (QString(c.screen) != "warningContainer") {
            // Called directly because the warning screen is not the one in front. The guard tested
            // is the one inside agree().
            m_window->agree();
            EXPECT_FALSE(m_window->process()->isRunning());
            EXPECT_EQ(front(), c.screen);
        }
        // Gives the next case a new window and unit; the framework's own TearDown() still follows
        // the last SetUp().
        TearDown();
        SetUp();
    }
}

TEST_F(TorqueCalibrationControllerTest, ActionTextsFollowTheUnitsConditions)
{
    open();
    // One text serves for the battery, the remote and the bottom bracket alike.
    const QString notAttached = text("user_calibration.BB_NOT_DETECTED");
    const QString remote = text("user_calibration.REMOTE_IS_OFF");
    const QString battery = text("user_calibration.BATTERY_SOC_LOW");
    const QString upsideDown = text("user_calibration.BIKE_UPSIDE_DOWN");
    // text() returns an empty string for an unknown key, and the expected values below would then
    // lose their meaning.
    ASSERT_FALSE(notAttached.isEmpty());
    struct Case
    {
        const char* name;
        std::function<void(arvion::torvel::properties::LiveDataValues&)> fill;
        QString expected;
    };
    const Case cases[] = {
        {"battery flag not received",
         [](auto& v) {
             // A flag that was not received counts as not detected. The attachment text then
             // stands alone: REMOTE_IS_OFF is reported too but is not shown.
             v.batteryDetected.reset();
             v.calibrationErrors = {CalibrationError::REMOTE_IS_OFF};
         },
         "\n\n" + notAttached},
        {"remote not detected", [](auto& v) { v.remoteDetected = false; }, "\n\n" + notAttached},
        {"bottom bracket flag in the list",
         [](auto& v) {
             // The same missing part, reported through the error list instead of a flag, also
             // hides the low battery.
             v.calibrationErrors = {CalibrationError::BB_NOT_DETECTED, CalibrationError::BATTERY_SOC_LOW};
         },
         "\n\n" + notAttached},
        {"remote off and battery low",
         [](auto& v) {
             // Listed with the battery first but shown with the remote first, so the text does not
             // follow the unit's order. Each message has its own line break before and after it.
             v.calibrationErrors = {CalibrationError::BATTERY_SOC_LOW, CalibrationError::REMOTE_IS_OFF};
         },
         "\n" + remote + "\n" + "\n" + battery + "\n"},
        {"upside down", [](auto& v) { v.calibrationErrors = {CalibrationError::BIKE_UPSIDE_DOWN}; },
         "\n" + upsideDown + "\n"},
        {"nothing to fix", [](auto&) {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        live(c.fill);
        // Called directly, with no run started. The same window serves all cases, so the text has
        // to be rebuilt on each call; the last case expects it to be empty again after the
        // upside-down message.
        m_window->showActionsRequired();
        EXPECT_EQ(label("errors_to_correct")->text(), c.expected);
        EXPECT_EQ(front(), "actionRequiredContainer");
    }
}

TEST_F(TorqueCalibrationControllerTest, CadenceShownRoundedAndJudged)
{
    open();
    struct Case
    {
        int cadence;
        bool tooLow;
        const char* shown;
        bool good;
    };
    // The unit counts in tenths of a revolution, and the rounded value is what gets judged: 495 is
    // 49.5, shown as 50 and good, while 494 gives 49 and is too slow. 600 is still good, 605
    // becomes 61 and is too fast. With CADENCE_TOO_LOW reported, even 50 is not good.
    for (const Case c :
         {Case{495, false, "50 rpm", true}, Case{605, false, "61 rpm", false}, Case{500, true, "50 rpm", false},
          Case{600, false, "60 rpm", true}, Case{494, false, "49 rpm", false}}) {
        SCOPED_TRACE(c.cadence);
        live([&](auto& v) {
            v.cadenceUser = c.cadence;
            if (c.tooLow)
                v.calibrationErrors = {CalibrationError::CADENCE_TOO_LOW};
        });
        m_window->showWaitingPedaling();
        QLabel* speed = label("speedLabel");
        EXPECT_EQ(speed->text(), c.shown);
        // The label is reused from case to case, so this pair also shows that the style class of
        // the previous verdict is taken off.
        EXPECT_EQ(ProcessBaseController::hasStyleClass(speed, "ok"), c.good);
        EXPECT_EQ(ProcessBaseController::hasStyleClass(speed, "red-text"), !c.good);
        EXPECT_EQ(front(), "startContainer");
    }
}

// Each screen's heading as its style sheet colours it: the screens that report a problem in the
// warning colour, the others in green. The first two are reached as the window opens.
TEST_F(TorqueCalibrationControllerTest, HeadingColoursFollowTheScreensMeaning)
{
    const QColor warning(0xd3, 0x2f, 0x2f);
    const QColor green(0x76, 0xb7, 0x2a);
    struct Case
    {
        const char* screen;
        const char* headingKey;
        QColor colour;
        std::optional<double> openedOn; // the unit's version when the window opens on this screen
        bool connected = true;
    };
    const Case cases[] = {
        {"notConnectedContainer", "user_calibration.disconnected_header", warning, 2.23, false},
        {"firmwareOldContainer", "user_calibration.software_old_header", warning, 2.22},
        {"timeoutFailContainer", "user_calibration.timeout_fail_header", warning, std::nullopt},
        {"finishedFailContainer", "user_calibration.fail_header", warning, std::nullopt},
        {"finishedSuccessContainer", "user_calibration.success_header", green, std::nullopt},
        {"warningContainer", "user_calibration.warning_header", green, 2.23},
        {"waitOperationalContainer", "user_calibration.waiting_operational_header", green, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        // Screens without a version of their own are examined in a window opened at 2.23. They are
        // in the loaded view although not in front, so their heading can be found without playing
        // a run.
        open(c.openedOn.value_or(2.23), c.connected);
        if (c.openedOn) {
            EXPECT_EQ(front(), c.screen);
        }
        QWidget* screen = m_frame->findChild<QWidget*>(QLatin1String(c.screen));
        ASSERT_NE(screen, nullptr);
        QLabel* heading = nullptr;
        // The heading is recognised by its text from the bundle.
        for (QLabel* l : screen->findChildren<QLabel*>())
            if (l->text() == text(c.headingKey))
                heading = l;
        ASSERT_NE(heading, nullptr) << c.headingKey;
        // A style sheet's colours reach a widget's palette when it is polished, which normally
        // happens on first show. Most of these screens have not been shown, so without this call
        // the palette could still hold the default colour.
        heading->ensurePolished();
        EXPECT_EQ(heading->palette().color(heading->foregroundRole()), c.colour)
            << heading->palette().color(heading->foregroundRole()).name().toStdString();
        TearDown();
        SetUp();
    }
}

TEST_F(TorqueCalibrationControllerTest, ContinueSendsTheConfirmationOnlyWhileTheUnitWaitsForIt)
{
    open();
    auto& unit = m_bench->unit();
    // In these three sub-states the call must send nothing, including NA, where no calibration
    // step is reported.
    for (const SubState sub : {SubState::WAIT_USER_PEDALING, SubState::IN_PROGRESS, SubState::NA}) {
        live([&](auto& v) { v.userCalibrationSubState = sub; });
        m_window->confirmHandsOff();
    }
    live([&](auto& v) { v.userCalibrationSubState = SubState::WAIT_CONFIRM_MOTOR_RUN; });
    m_window->confirmHandsOff();
    // Requests reach the unit in order: once the one confirmation is there, nothing came before it.
    ASSERT_TRUE(eventually([&] { return !unit.receivedFrames(5, 18).empty(); }));
    // Exactly one, although confirmHandsOff() was called four times.
    EXPECT_EQ(unit.receivedFrames(5, 18).size(), 1u);
    // The request is just its two command bytes, 5 and 18 (0x12), with no payload.
    EXPECT_EQ(unit.receivedFrames(5, 18).front(), QByteArray("\x05\x12", 2));
}

TEST_F(TorqueCalibrationControllerTest, WholeCalibrationScreenByScreen)
{
    open();
    // Prepared before AGREE, since the run begins with that click. The last number is the cadence
    // in tenths, so 550 has to appear as "55 rpm" below.
    playUserCalibration(m_bench->unit(), CalibrationScript{10, 0, 0, 550});
    ASSERT_EQ(front(), "warningContainer");
    EXPECT_FALSE(m_window->hasUserConsent());
    click("agreeBtn");
    EXPECT_TRUE(m_window->hasUserConsent());
    ASSERT_TRUE(frontIs("actionRequiredContainer"));
    // The actions screen is passed through even when there is nothing to fix; its text is then
    // empty.
    EXPECT_EQ(label("errors_to_correct")->text(), "");
    ASSERT_TRUE(frontIs("startContainer"));
    // Waited for separately, because the screen can be in front before the live data that carries
    // the cadence.
    EXPECT_TRUE(eventually([&] { return label("speedLabel")->text() == "55 rpm"; }));
    EXPECT_TRUE(ProcessBaseController::hasStyleClass(label("speedLabel"), "ok"));
    ASSERT_TRUE(frontIs("confirmHandsOffContainer"));
    click("handsOffConfirmBtn");
    ASSERT_TRUE(frontIs("inProgressContainer"));
    // With minimum and maximum both 0, a QProgressBar shows a busy animation instead of a share.
    // The maximum of 1 checked after the run ends that animation.
    EXPECT_EQ(m_frame->findChild<QProgressBar*>("progressIndicator")->maximum(), 0); // spinning
    ASSERT_TRUE(frontIs("finishedSuccessContainer"));
    EXPECT_EQ(m_frame->findChild<QProgressBar*>("progressIndicator")->maximum(), 1);
    EXPECT_TRUE(m_window->process()->getAllErrors().empty());
    // A completed run uploads one result, and its heart-beat has already stopped by the time the
    // result screen is in front.
    EXPECT_EQ(m_bench->uploads().size(), 1u);
    EXPECT_FALSE(m_bench->heartBeat());
    click("successCloseBtn");
    EXPECT_TRUE(m_window->isClosed());
    EXPECT_FALSE(m_frame->isVisible());
}

TEST_F(TorqueCalibrationControllerTest, FailedRunShowsItsTextAndRestartRunsAgain)
{
    open();
    // The unit reports an inclination when it is done, and still reports it after the cancel:
    // "calibration failed" with the inclination text.
    using F = gantrel::test::arvion::CalibrationFrame;
    playUserCalibration(m_bench->unit(), CalibrationScript{2, 0, 0x02, 550});
    // [5,17] is the cancel request. The record played in reply carries the same 0x02 as the
    // script, so the inclination is still in the live data when the text is chosen.
    m_bench->unit().setLiveDataOnRequest(
        5, 17, gantrel::test::arvion::calibrationLiveData({F{F::USER_CALIBRATION, F::DONE, 0, 0x02, 0, 0x0B, 1}}));
    click("agreeBtn");
    ASSERT_TRUE(frontIs("confirmHandsOffContainer"));
    click("handsOffConfirmBtn");
    ASSERT_TRUE(frontIs("finishedFailContainer"));
    EXPECT_EQ(label("error_contents")->text(), text("user_calibration.BIKE_INCLINATION_TOO_MUCH"));
    // RESTART: a second run on the same process, from FINISHED.
    playUserCalibration(m_bench->unit(), CalibrationScript{2, 0, 0, 550});
    // The new script has 0 where the first had 0x02, so the same clicks now lead to the success
    // screen.
    click("restartFailBtn");
    ASSERT_TRUE(frontIs("confirmHandsOffContainer"));
    click("handsOffConfirmBtn");
    ASSERT_TRUE(frontIs("finishedSuccessContainer"));
}

TEST_F(TorqueCalibrationControllerTest, UnitLeavingItsCalibrationShowsYouStillHere)
{
    open();
    using F = gantrel::test::arvion::CalibrationFrame;
    playUserCalibration(m_bench->unit(), CalibrationScript{2, 0, 0, 550});
    // After the confirmation [5,18] the unit reports progress and then a default record, which is
    // outside its calibration. That must lead to the timeout screen and not to the one for a
    // failed calibration.
    m_bench->unit().setLiveDataOnRequest(
        5, 18,
        gantrel::test::arvion::calibrationLiveData({F{F::USER_CALIBRATION, F::IN_PROGRESS, 0, 0, 600, 0x0B, 3}, F{}}));
    click("agreeBtn");
    ASSERT_TRUE(frontIs("confirmHandsOffContainer"));
    click("handsOffConfirmBtn");
    ASSERT_TRUE(frontIs("timeoutFailContainer"));
}

TEST_F(TorqueCalibrationControllerTest, DisconnectStopsTheRunAndShowsItsResult)
{
    open();
    using F = gantrel::test::arvion::CalibrationFrame;
    playUserCalibration(m_bench->unit(), CalibrationScript{2, 0, 0, 550});
    // The live data for [5,16] ends at the pedaling step, so the run stays on that screen and is
    // still under way when the unit is disconnected.
    m_bench->unit().setLiveDataOnRequest(
        5, 16,
        gantrel::test::arvion::calibrationLiveData({F{F::USER_CALIBRATION, F::WAIT_PRECONDITIONS, 0, 0, 0, 0x0B, 2},
                                                    F{F::USER_CALIBRATION, F::WAIT_USER_PEDALING, 0, 0, 300, 0x0B, 1}}));
    click("agreeBtn");
    ASSERT_TRUE(frontIs("startContainer"));
    m_bench->link().torvel().getStatus().setBrainUSBConnected(false, 2.23);
    // The stop winds the run down as a user stop; its result replaces DISCONNECTED.
    ASSERT_TRUE(eventually([&] { return !m_window->process()->isRunning(); }));
    ASSERT_TRUE(frontIs("finishedFailContainer"));
    EXPECT_EQ(m_window->process()->getAllErrors().front().getGlobalCode(), "000000");
    // Unlike a completed run, a stopped one uploads nothing.
    EXPECT_TRUE(m_bench->uploads().empty());
    // The unit back: the warning screen; AGREE starts a new run.
    m_bench->link().torvel().getStatus().setBrainUSBConnected(true, 2.23);
    // The reconnection alone replaces the result screen; no button is clicked.
    ASSERT_TRUE(frontIs("warningContainer"));
}

TEST_F(TorqueCalibrationControllerTest, CancelAndTitleBarCloseDuringTheCalibrationCloseWithoutAResult)
{
    for (const bool titleBar : {false, true}) {
        SCOPED_TRACE(titleBar ? "title bar" : "CANCEL");
        open();
        using F = gantrel::test::arvion::CalibrationFrame;
        playUserCalibration(m_bench->unit(), CalibrationScript{2, 0, 0, 550});
        // After the confirmation the unit reports nothing beyond IN_PROGRESS, so the run cannot
        // finish by itself and the close meets it in mid-calibration.
        m_bench->unit().setLiveDataOnRequest(
            5, 18,
            gantrel::test::arvion::calibrationLiveData({F{F::USER_CALIBRATION, F::IN_PROGRESS, 0, 0, 600, 0x0B, 1}}));
        click("agreeBtn");
        ASSERT_TRUE(frontIs("confirmHandsOffContainer"));
        click("handsOffConfirmBtn");
        ASSERT_TRUE(frontIs("inProgressContainer"));
        // Held weakly, so that the test does not keep the process alive and expiry shows that the
        // window has really let go of it.
        std::weak_ptr<Window::Process> process = m_window->process();
        // Counted before the close, since only a cancel request sent after this point proves that
        // closing stopped the unit.
        const std::size_t cancels = m_bench->unit().receivedFrames(5, 17).size();
        // Both ways end in the controller's close(). For the title bar, close() returns false
        // because the event filter ignored the event, yet the frame is hidden afterwards.
        if (titleBar)
            EXPECT_FALSE(m_frame->close()); // taken over by the controller
        else
            click("closeInProgressBtn");
        EXPECT_TRUE(m_window->isClosed());
        EXPECT_FALSE(m_frame->isVisible());
        // The window drops its process at once, while the destruction itself may still be running
        // on another thread and is waited for below.
        EXPECT_EQ(m_window->process(), nullptr);
        // Released off the UI thread; the unit's calibration is cancelled.
        ASSERT_TRUE(eventually([&] { return process.expired(); }));
        EXPECT_TRUE(eventually([&] { return m_bench->unit().receivedFrames(5, 17).size() > cancels; }));
        // The wound-down run's end (on the releasing thread) stops the heart-beat.
        EXPECT_TRUE(eventually([&] { return !m_bench->heartBeat(); }));
        // Runs the event loop for a moment, so that a screen change still queued by the ending run
        // would be carried out before the check.
        QTest::qWait(20);
        EXPECT_EQ(front(), "inProgressContainer"); // no result screen came after the close
        TearDown();
        SetUp();
    }
}

} // namespace
} // namespace gantrel::core::controllers
