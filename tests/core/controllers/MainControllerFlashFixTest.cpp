// The main window's side of the motor flash fix, in the live window: the motor update's
// progress reaching the bar, the dialog following the fix's states, the result panel for each
// flash state and result, the consent answers, the online check after a run that showed
// nothing, the flash-status handler under another holder's block, and the kick-overrun
// correction on the simulated bike.
#include "TestMainControllers.h"

#include "core/ServiceGantrelApp.h"
#include "core/helpers/Preferences.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "core/settings/Settings.h"
#include "quorra/QorSystem.h"
#include "quorra/QuorraKeys.h"
#include "quorra/display/Display.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorProperty.h"
#include "quorra/motor/parameters/MotorParam.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "support/core/ShellFixture.h"
#include "support/utility/Eventually.h"
#include "support/quorra/SimulatedDisplay.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/TestKeyStore.h"
#include "utility/Secrets.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace gantrel::core::controllers {
namespace {

using namespace std::chrono_literals;
using auth::AuthRoles;
using FlashFix = process::motorflashfix::QorMotorFlashFix;
using quorra::motor::FlashState;
using quorra::motor::MotorFlashStatus;
using test::WindowMainController;
using gantrel::test::quorra::SimulatedDisplay;
using gantrel::test::quorra::SimulatedMotor;
using gantrel::test::quorra::SimulatedQuorraBike;

// Drives the main window's handling of the motor flash fix by calling the Quorra duties with
// states, results and statuses, then reading the dialog's panes and the notices sent. The fixture
// builds a live window around a simulated bike and puts hooks in place of the fix lookup, the
// consent answer and the record loading. The tests play the fix's states in rather than run it.
// The last two cover the kick-overrun correction, first as a bare rule and then on the simulated
// bike.
class Notices : public Notifiable
{
public:
    // The value is kept with the type because unreachable() counts only the pairs that hold true.
    void notify(NotificationType type, bool value) override { received.emplace_back(type, value); }
    std::vector<std::pair<NotificationType, bool>> received;
};

// The defaults describe a motor that was reported, which in state INTACT needs no fix. A test that
// wants one in need of fixing passes another firmware version and false for cloudReported.
MotorFlashStatus statusOf(FlashState state, std::int64_t fwVersion = quorra::motor::Motor::FW_VERSION_2_1(),
                          bool cloudReported = true)
{
    return MotorFlashStatus(fwVersion, QStringLiteral("1234567890123456"), cloudReported, state, 2265, 2265, 0, 25.0,
                            25.0);
}

class FlashFixWindowTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // No web service: every online check ends unreachable at once.
        QFile deployment(tempPath("deployment.properties"));
        ASSERT_TRUE(deployment.open(QIODevice::WriteOnly));
        deployment.close();
        deployment.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        utility::Secrets::setFilePathForTesting(deployment.fileName());
        // Stored before the application is set up, so the value is in place for whatever reads it
        // on start.
        helpers::Preferences::userNode(helpers::Preferences::SERVICE_NODE).put(settings::Settings::SYS_TYPE, "QUORRA");
        helpers::ui::MaterialDialog::setDefaultTimings({0});
        ServiceGantrelApp::setup(GantrelVariant::BASIC, AuthRoles::BASIC);
        // Registered before the window starts, so the count in unreachable() also covers anything
        // that is checked during startup.
        ServiceGantrelApp::registerNotifiable(NotificationType::FIRMWARE_UPDATE_NOT_REACHABLE, m_notices);
        quorra::QuorraKeys::resetForTesting();
        quorra::QuorraKeys::install(gantrel::test::quorra::TestKeyStore::keys());
        quorra::QorSystem::Options options;
        options.allInterfaceTypes = true;
        options.timings.tick = 50ms;
        m_system = std::make_shared<quorra::QorSystem>(options);
        m_system->forceSetCANInterface(m_bike.toolEnd());
        FlashFix::Settings fixSettings;
        fixSettings.fixBundle = [] { return FlashFix::Bundle{}; };
        // The returned pointer is also what the flashFix hook hands out below, so a snapshot set
        // by a test is seen by the window.
        m_fix = FlashFix::replaceInstance(fixSettings);
        m_main = std::make_shared<WindowMainController>();
        m_main->setSlideDuration(1);
        // Set before prepare, so the window works with the system attached to m_bike instead of
        // making one of its own.
        m_main->setRoot<gantrel::quorra::QorSystem>(m_system);
        QorMainDuties::FlashFixHooks hooks;
        hooks.flashFix = [fix = m_fix] { return fix; };
        hooks.answerConsent = [this](bool yes) { m_answers.push_back(yes); };
        // Captures the shared counter by value and not the fixture, so the hook stays valid for as
        // long as it is held. The counter is atomic so that a load on another thread can be
        // counted.
        hooks.loadRecords = [loads = m_recordLoads] { ++*loads; };
        hooks.kickOverrunDelay = 500ms;
        // The hooks must be in place before the window starts, because its first layout already
        // loads the records.
        m_main->quorra().setFlashFixHooks(hooks);
        ServiceGantrelApp::prepare(m_main);
        m_stage = new QMainWindow;
        ServiceGantrelApp::windowStart(m_stage);
        m_stage->show();
        // windowStart can return before the first page is active. Without this wait a test could
        // begin on a window that is still being set up.
        ASSERT_TRUE(gantrel::test::eventually([&] { return m_main->getActivePage() != nullptr; }));
    }
    void TearDown() override
    {
        // The simulated modules go first, so that they send nothing into a window that is being
        // taken down.
        m_bike.clear();
        m_main->releasePageTable();
        delete m_stage;
        m_main.reset();
        // Undoes the forced interface from SetUp before the fixture lets go of the system.
        m_system->forceSetCANInterface(nullptr);
        m_system.reset();
        m_fix.reset();
        quorra::QuorraKeys::resetForTesting();
        // The dialog timings and the secrets path are process-wide, like the keys above, and would
        // otherwise carry over into the next test.
        helpers::ui::MaterialDialog::setDefaultTimings({});
        utility::Secrets::setFilePathForTesting(utility::Secrets::defaultFilePath());
        ShellFixture::TearDown();
    }

    helpers::ui::MaterialDialog* dialog() const { return m_main->quorra().dialogs().fwFlashFixDialog(); }
    QWidget* widget(const char* name) const
    {
        return m_main->quorra().dialogs().flashFixWidget(QString::fromLatin1(name));
    }
    // The pane in front of the stack that holds the named pane (the dialog's panel for "").
    QString frontOf(const char* pane) const
    {
        // The named pane serves only to reach its stack, so the answer can be a sibling:
        // frontOf("furtherUpdate") gives "noFurtherUpdate" when that one is in front. Tests
        // therefore compare the result with the name they passed in.
        auto* stack = *pane ? qobject_cast<QStackedWidget*>(widget(pane)->parentWidget())
                            : m_main->quorra().dialogs().parentPane();
        // Without a stack or a current pane the name is empty, so a comparison with a real pane
        // name fails instead of following a null pointer.
        return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
    }
    // With GANTREL_SCREENSHOT_DIR set, the window as it stands goes to <dir>/<name>.png.
    void screenshot(const QString& name) const
    {
        const QString dir = qEnvironmentVariable("GANTREL_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        // Pending layout and paint work is handled first, or the picture could show the window as
        // it was before the last change.
        QCoreApplication::processEvents();
        m_stage->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    // Plays one state in as if the fix had reported it, then runs the events it posted, so that
    // expectations can follow directly.
    void state(FlashFix::State s)
    {
        m_main->quorra().handleQorMotorFlashFixState(s);
        QCoreApplication::processEvents();
    }
    std::size_t unreachable() const
    {
        return std::count(m_notices->received.begin(), m_notices->received.end(),
                          std::pair{NotificationType::FIRMWARE_UPDATE_NOT_REACHABLE, true});
    }

    // Declared before m_system and so destroyed after it, because the system is given this bike's
    // end of the bus.
    SimulatedQuorraBike m_bike;
    std::shared_ptr<quorra::QorSystem> m_system;
    std::shared_ptr<FlashFix> m_fix;
    std::shared_ptr<WindowMainController> m_main;
    QMainWindow* m_stage = nullptr;
    std::vector<bool> m_answers;
    std::shared_ptr<std::atomic<int>> m_recordLoads = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<Notices> m_notices = std::make_shared<Notices>();
};

TEST_F(FlashFixWindowTest, TheFirstLayoutLoadsTheLocalRecords)
{
    // At least one load is asked for, since further layouts may load again before the count is
    // read.
    EXPECT_TRUE(gantrel::test::eventually([&] { return m_recordLoads->load() >= 1; }));
}

TEST_F(FlashFixWindowTest, ProgressReachesTheBarInAboutAHundredSteps)
{
    auto* bar = qobject_cast<QProgressBar*>(widget("motorProgressBar"));
    ASSERT_NE(bar, nullptr);
    std::vector<int> shown;
    QObject::connect(bar, &QProgressBar::valueChanged, [&shown](int v) { shown.push_back(v); });
    const auto notifier = m_main->quorra().flashFixProgressNotifier();
    ASSERT_NE(notifier, nullptr);
    // The filter compares with the last value passed on, not the last one received: 0.111 is only
    // 0.006 above 0.105 but 0.011 above 0.10, so it shows as 111. The drop from 0.5 to 0.2 passes,
    // and so does 1.0, although it is just 0.005 above 0.995.
    for (const double p : {0.10, 0.105, 0.111, 0.5, 0.2, 0.995, 0.999, 1.0})
        notifier->updateProgress(p);
    QCoreApplication::processEvents();
    // 0.105 and 0.999 grew by less than 0.01; a drop and 1.0 always pass.
    EXPECT_EQ(shown, (std::vector<int>{100, 111, 500, 200, 995, 1000}));
    // The bar already stood at 1000, so it is set back to show that updateFinished(true) fills it
    // by itself.
    bar->setValue(0);
    notifier->updateFinished(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 1000);
}

TEST_F(FlashFixWindowTest, ResultPanelFollowsFlashStateAndResults)
{
    struct Case
    {
        FlashState flash;
        bool updated;
        bool further;
        AuthRoles role;
        const char* panel;
        const char* sub;     // pane in front of the panel's own stack ("" none)
        const char* text;    // pane in front of the sub-panel's stack ("" none)
        const char* heading; // of the sub-panel ("" not looked at)
        // Looked at only for recoveryInterruptedBox, where the BASIC row shows the line and the
        // DEALER row does not.
        bool dealerLine;
    };
    // The flash state chooses the panel. Within successBox, further chooses between the
    // furtherUpdate and noFurtherUpdate panes, and updated chooses the heading: "UPDATE COMPLETED"
    // when true, "SETTINGS UPDATE COMPLETED" when false. In configurationLostBox only further
    // matters: two rows with different updated values lead to the same pane.
    const Case cases[] = {
        {FlashState::ERASED_DISABLED, true, true, AuthRoles::BASIC, "driveSystemDisabledBox", "", "", "", false},
        {FlashState::INTACT_DISABLED, false, false, AuthRoles::BASIC, "driveSystemDisabledBox", "", "", "", false},
        {FlashState::ERASED, false, false, AuthRoles::BASIC, "recoveryInterruptedBox", "", "", "", true},
        {FlashState::ERASED_LEGALIZED, false, false, AuthRoles::DEALER, "recoveryInterruptedBox", "", "", "", false},
        {FlashState::ERASED_FULLY_RECOVERED, true, true, AuthRoles::BASIC, "successBox", "furtherUpdate",
         "motorUpdatedRecovered", "UPDATE COMPLETED", false},
        {FlashState::ERASED_FULLY_RECOVERED, true, false, AuthRoles::BASIC, "successBox", "noFurtherUpdate",
         "motorUpdatedRecoveredNoFurtherUpdate", "UPDATE COMPLETED", false},
        {FlashState::INTACT, true, false, AuthRoles::BASIC, "successBox", "noFurtherUpdate",
         "motorUpdatedNoFurtherUpdate", "UPDATE COMPLETED", false},
        {FlashState::INTACT_CORRECTED_OEM_WRONG_DATA, false, true, AuthRoles::BASIC, "successBox", "furtherUpdate",
         "onlyRecovered", "SETTINGS UPDATE COMPLETED", false},
        {FlashState::ERASED_FULLY_RECOVERED, false, false, AuthRoles::BASIC, "successBox", "noFurtherUpdate",
         "onlyRecoveredNoFurtherUpdate", "SETTINGS UPDATE COMPLETED", false},
        {FlashState::ERASED_MES_DATA_RECOVERED, true, true, AuthRoles::BASIC, "configurationLostBox",
         "configurationLostFurtherUpdate", "", "", false},
        {FlashState::ERASED_OEM_DATA_RECOVERED, false, false, AuthRoles::BASIC, "configurationLostBox",
         "configurationLostNoFurtherUpdate", "", "", false},
        {FlashState::ERASED_LEGALIZED_NOT_RECOVERED, false, true, AuthRoles::BASIC, "configurationLostBox",
         "configurationLostFurtherUpdate", "", "", false},
    };
    // The rows share one dialog that is not closed in between, so each also checks that the panel
    // of the row before gives way.
    for (const Case& c : cases) {
        SCOPED_TRACE(quorra::motor::toString(c.flash).toStdString() + (c.updated ? " updated" : "")
                     + (c.further ? " further" : ""));
        // Set before the result is shown, because the panel's content depends on the role.
        m_main->setRole(c.role);
        dialog()->showDialog();
        m_main->quorra().showFlashFixResult(c.flash, c.updated, c.further);
        EXPECT_TRUE(dialog()->isOpen());
        EXPECT_EQ(frontOf(""), c.panel);
        if (*c.sub) {
            EXPECT_EQ(frontOf(c.sub), c.sub);
            // Being current in its stack is not enough, as a pane can still be hidden. isVisibleTo
            // asks whether it would show whenever the panel does.
            EXPECT_TRUE(widget(c.sub)->isVisibleTo(widget(c.panel)));
        }
        if (*c.text) {
            EXPECT_EQ(frontOf(c.text), c.text);
        }
        if (*c.heading) {
            // Searched inside the sub-panel only, because more than one sub-panel is expected to
            // carry a heading.
            EXPECT_EQ(widget(c.sub)->findChildren<QLabel*>(QRegularExpression("^lblSuccess")).value(0)->text(),
                      c.heading);
        }
        if (std::string(c.panel) == "recoveryInterruptedBox") {
            EXPECT_EQ(widget("lblInterruptedContactDealer")->isVisibleTo(widget(c.panel)), c.dealerLine);
        }
        screenshot(QStringLiteral("flashfix_") + c.panel + QLatin1Char('_')
                   + (*c.text  ? c.text
                      : *c.sub ? c.sub
                               : "")
                   + (c.dealerLine ? "_dealer" : ""));
    }
    m_main->setRole(AuthRoles::BASIC);
}

// Plays one run from consent to the result. The steps build on each other: the bar's value and the
// pane in front are what the step before left, so their order matters.
TEST_F(FlashFixWindowTest, DialogFollowsTheFixThroughConsentUpdateAndRecovery)
{
    using S = FlashFix::State;
    state(S::WAITING_USER_CONSENT);
    EXPECT_TRUE(dialog()->isOpen());
    EXPECT_EQ(frontOf(""), "securityPatchNeededBox");
    // The priority block taken with the consent question must be gone again once IDLE has shown
    // the result.
    EXPECT_TRUE(m_main->isPriorityBlocking());
    screenshot("flashfix_consent");

    QTest::mouseClick(dialog()->findChild<QPushButton*>("flashFixConsentButton"), Qt::LeftButton);
    // The answer goes to the fixture's hook and no state follows it, so the move to waitBox is the
    // window's own reaction to the click.
    EXPECT_EQ(m_answers, std::vector<bool>{true});
    EXPECT_EQ(frontOf(""), "waitBox");

    state(S::FIRMWARE_UPDATE);
    EXPECT_EQ(frontOf("motorProgressBarPane"), "motorProgressBarPane");
    // The bar and the endless indicator take turns: the firmware update disables the indicator,
    // and APPLYING_FIX enables it again and brings its pane to the front.
    EXPECT_FALSE(widget("waitFixProgressIndicator")->isEnabled());
    auto* bar = qobject_cast<QProgressBar*>(widget("motorProgressBar"));
    bar->setValue(400);
    EXPECT_TRUE(bar->isVisibleTo(dialog()));
    screenshot("flashfix_wait_bar");

    // RUNNING must clear the 400 set above, or progress of a finished update would remain in view.
    state(S::RUNNING);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(bar->isVisibleTo(dialog())); // hidden while at 0

    state(S::APPLYING_FIX);
    EXPECT_EQ(frontOf("waitFixProgressIndicatorPane"), "waitFixProgressIndicatorPane");
    auto* indicator = qobject_cast<QProgressBar*>(widget("waitFixProgressIndicator"));
    EXPECT_TRUE(indicator->isEnabled());
    // A QProgressBar whose minimum and maximum are both 0 shows a busy animation instead of a
    // percentage.
    EXPECT_EQ(indicator->maximum(), 0); // spinning
    screenshot("flashfix_wait_indicator");

    state(S::ATTEMPT_AUTOMATIC_RECOVERY);
    EXPECT_EQ(frontOf(""), "waitUpdateSettingsBox");
    screenshot("flashfix_settings");

    // Must be set before IDLE, because the result is then taken from the fix's snapshot. INTACT
    // with no update recorded leads to the success panel with the text for recovered settings
    // only.
    m_fix->setCurrentSnapshot(statusOf(FlashState::INTACT));
    state(S::IDLE);
    // state() has already run the events once; this pass picks up work that those events posted in
    // turn.
    QCoreApplication::processEvents();
    EXPECT_EQ(frontOf(""), "successBox");
    EXPECT_EQ(frontOf("onlyRecoveredNoFurtherUpdate"), "onlyRecoveredNoFurtherUpdate");
    EXPECT_FALSE(m_main->isPriorityBlocking());
    EXPECT_EQ(unreachable(), 0u); // a result shown: no online check

    QTest::mouseClick(dialog()->findChild<QPushButton*>("closeNoFurtherUpdate"), Qt::LeftButton);
    EXPECT_FALSE(dialog()->isOpen());
}

TEST_F(FlashFixWindowTest, CancelOnTheConsentPanelDisablesAtOnce)
{
    state(FlashFix::State::WAITING_USER_CONSENT);
    QTest::mouseClick(dialog()->findChild<QPushButton*>("flashFixNoConsentButton"), Qt::LeftButton);
    EXPECT_EQ(m_answers, std::vector<bool>{false});
    // Checked without playing another state in, so the panel cannot have been waiting for the fix
    // to react.
    EXPECT_EQ(frontOf(""), "driveSystemDisabledBox");
}

TEST_F(FlashFixWindowTest, RecoveryOpensTheClosedDialogOnTheSettingsPanel)
{
    // No consent question came before, so the dialog is still closed and this state has to open
    // it.
    state(FlashFix::State::ATTEMPT_AUTOMATIC_RECOVERY);
    EXPECT_TRUE(dialog()->isOpen());
    EXPECT_EQ(frontOf(""), "waitUpdateSettingsBox");
}

TEST_F(FlashFixWindowTest, RunThatShowedNothingEndsWithOneOnlineCheck)
{
    // Remembered so that a panel switched behind the closed dialog would be noticed as well.
    const QString before = frontOf("");
    // The fix has no snapshot and the dialog was never opened, so there is no result to show and
    // the window checks online instead. With the empty deployment file that check ends
    // unreachable.
    state(FlashFix::State::IDLE);
    ASSERT_TRUE(gantrel::test::eventuallyEquals([&] { return unreachable(); }, 1u));
    EXPECT_FALSE(dialog()->isOpen());
    EXPECT_EQ(frontOf(""), before);
    // Once every online check started so far has ended on its own, the count is final.
    ASSERT_TRUE(gantrel::test::eventually([&] { return m_main->quorra().onlineChecksPending() == 0; }));
    EXPECT_EQ(unreachable(), 1u);
}

TEST_F(FlashFixWindowTest, FlashStateNaClosesTheDialogAndChecksOnline)
{
    // Opened first, or the check that NA closes the dialog would hold without anything having
    // happened.
    dialog()->showDialog();
    m_main->quorra().showFlashFixResult(FlashState::NA, false, false);
    EXPECT_FALSE(dialog()->isOpen());
    EXPECT_TRUE(gantrel::test::eventuallyEquals([&] { return unreachable(); }, 1u));
}

TEST_F(FlashFixWindowTest, StatusNeedingTheFixStartsNothingWhileAnotherHolderBlocks)
{
    const MotorFlashStatus status = statusOf(FlashState::NA, MotorFlashStatus::FW_VERSION_1_6(), false);
    // Secures the premise: with a status that needs no fix, nothing would start and the test would
    // pass for the wrong reason.
    ASSERT_TRUE(status.needsFixing());
    // Only the address counts, as the identity of the holder; the same pointer has to be used for
    // the release.
    const int other = 0;
    ASSERT_TRUE(m_main->requestPriorityBlock(&other, false));
    m_main->quorra().handleFlashStatus(status);
    EXPECT_FALSE(m_fix->isRunning());
    // With no snapshot either, the status was turned away before it reached the fix, not merely
    // followed by a fix that ended quickly.
    EXPECT_FALSE(m_fix->getCurrentSnapshot().has_value());
    m_main->releasePriorityBlock(&other);
    // Reported and in no need of the fix: nothing either.
    m_main->quorra().handleFlashStatus(statusOf(FlashState::INTACT));
    EXPECT_FALSE(m_fix->getCurrentSnapshot().has_value());
}

// The rule is static and needs no window. Road controls ask for the switch-off whatever the
// mapping, even an unknown one; ring, digital ring and mode controls ask for it with the URBAN
// mapping. A type that is NA or missing does not, even with URBAN.
TEST(KickOverrunRule, RoadControlsAndUrbanRingControls)
{
    using T = quorra::display::Display::ControlType;
    using M = quorra::display::Display::ControlMapping;
    struct Case
    {
        std::optional<T> type;
        std::optional<M> mapping;
        bool disable;
    };
    const Case cases[] = {
        {T::ROAD, M::FERROW, true},        {T::ROAD_NEW, std::nullopt, true}, {T::RING, M::URBAN, true},
        {T::RING_DIGITAL, M::URBAN, true}, {T::MODE, M::URBAN, true},         {T::RING, M::FERROW, false},
        {T::MODE, std::nullopt, false},    {T::NA, M::URBAN, false},          {std::nullopt, M::URBAN, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QorMainDuties::kickOverrunToBeDisabled(c.type, c.mapping), c.disable)
            << (c.type ? static_cast<int>(*c.type) : -1) << " " << (c.mapping ? static_cast<int>(*c.mapping) : -1);
}

// The whole correction on the simulated bike: after the delay, only a road-type control with
// kick overrun on and not set by hand gets EnableOverrun 0.
TEST_F(FlashFixWindowTest, KickOverrunIsSwitchedOffOnlyWhereTheControlAsksForIt)
{
    struct Case
    {
        const char* bike;
        std::int64_t controlType;    // 0 RING, 1 ROAD
        std::int64_t controlMapping; // 0 URBAN, 1 FERROW
        std::int32_t gantrelVar1;    // 0x80 reported (no flash fix starts); 0x40 set by hand
        bool written;
    };
    // Each of the later rows differs from the first in one input: the second in the control type,
    // the third in the bit 0x40, since 0x00C0 is 0x80 plus 0x40. A missing write can thus be put
    // down to that input.
    const Case cases[] = {
        {"road control", 1, 1, 0x0080, true},
        {"ring control, mountain-bike layout", 0, 1, 0x0080, false},
        {"road control, kick overrun set by hand", 1, 1, 0x00C0, false},
    };
    const auto enableOverrun = quorra::motor::parameters::MotorParam::EnableOverrun.getId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bike);
        m_bike.clear();
        // The old motor must be seen to leave before the next one with the same production data
        // joins, or state of the previous case could pass for that of the new one.
        ASSERT_TRUE(gantrel::test::eventually([&] { return !m_system->getMotor()->isConnected(); }));
        auto& motor = m_bike.add<SimulatedMotor>();
        motor.setProductionData(QStringLiteral("1234567890123456"), c.gantrelVar1);
        // Overrun starts switched on; otherwise there would be nothing to correct and a missing
        // write would prove nothing.
        motor.setTyped(quorra::motor::parameters::MotorParameter::ENABLE_OVERRUN, quorra::parameters::Value{true});
        m_bike.add<SimulatedDisplay>(
            SimulatedDisplay::Options{.controlType = c.controlType, .controlMapping = c.controlMapping});
        // The decision needs the overrun setting from the motor and the control type from the
        // display, so the case goes on only when both were read. qWaitFor keeps the event loop
        // running meanwhile, for up to 10 seconds.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return m_system->getMotor()->getKickOverrunEnabled() == std::optional<bool>(true)
                       && m_system->getDisplay()->getControlType().has_value();
            },
            10000));
        // Counts only writes whose first byte is 0. Reads of the parameter and writes that switch
        // it on are left out, and the empty check comes before data[0] is touched.
        const auto writes = [&] {
            int n = 0;
            for (const auto& r : motor.requestsFor(enableOverrun))
                n += r.write && !r.data.empty() && r.data[0] == 0;
            return n;
        };
        // A write can simply be waited for, but its absence cannot. The other branch therefore
        // brings the decision to a known end before it counts.
        if (c.written) {
            EXPECT_TRUE(gantrel::test::eventually([&] { return writes() > 0; }));
        } else {
            // Both modules of this case connected and their connection's work done (the motor's
            // kick-overrun state is computed anew for it): one more announcement of that state
            // makes the window decide with every input known (on this thread: a correction it
            // starts is pending when the call returns); once none is pending, a write it made
            // has been answered.
            const auto motorModule = m_system->getMotor();
            const auto displayModule = m_system->getDisplay();
            ASSERT_TRUE(gantrel::test::eventually(
                [&] { return motorModule->isAppConnected() && displayModule->isAppConnected(); }));
            ASSERT_TRUE(motorModule->waitUntilQuiet());
            ASSERT_TRUE(displayModule->waitUntilQuiet());
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return motorModule->getKickOverrunState() != quorra::motor::KickOverrunState::NA
                           && motorModule->getKickOverrunEnabled() == std::optional<bool>(true)
                           && displayModule->getControlType().has_value();
                },
                10000));
            // Repeats the state the motor already has, so the window's listener decides again
            // while no setting on the bike changes.
            m_system->getMotor()->dispatchProperty(quorra::motor::MotorProperty::KICK_OVERRUN_STATUS(),
                                                   m_system->getMotor()->getKickOverrunState());
            ASSERT_TRUE(gantrel::test::eventually([&] { return m_main->quorra().kickOverrunCorrectionsPending() == 0; }));
            EXPECT_EQ(writes(), 0);
        }
    }
}

} // namespace
} // namespace gantrel::core::controllers
