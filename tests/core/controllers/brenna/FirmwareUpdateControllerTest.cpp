// The Torvel unit's update window, loaded offscreen on a simulated unit: when START can be
// pressed (source, file, bootloader box, connection, role), which pane each updater state
// brings, the throttled bars, RETRY, the success follow-up, the close guard during a real run
// that waits for the bootloader, and the failure text when no web service is configured.
#include "core/controllers/brenna/FirmwareUpdateController.h"

#include "core/CoreViews.h"
#include "core/controllers/ProgressBarListener.h"
#include "core/controllers/brenna/BreWindows.h"
#include "core/controllers/ProgressThrottle.h"
#include "quorra/QorSystem.h"
#include "quorra/QuorraKeys.h"
#include "support/core/TorvelUpdateFixture.h"
#include "support/utility/CapturingConsole.h"
#include "support/quorra/SimulatedBattery.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/TestKeyStore.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace gantrel::core::controllers {
namespace {

using ::gantrel::test::eventually;
using auth::AuthRoles;
using State = process::FWUpdate::FWUpdater::State;

// An action whose applicability is fixed by the test and whose runs are counted. The counter is
// held by reference, so it has to be alive whenever the action runs. The first text ends up on the
// success pane's button, the second on its hint label.
class FollowUp : public helpers::Action
{
public:
    FollowUp(bool applies, int& runs)
        : Action(QStringLiteral("GO TO CALIBRATION"), QStringLiteral("Calibrate now!"), [&runs] { ++runs; })
        , m_applies(applies)
    {
    }
    bool shouldRun() const override { return m_applies; }

private:
    bool m_applies;
};

// Opens the update window on the simulated unit, with the file chooser and the background runner
// replaced, and reads the widgets by object name. Tests either drive the controller directly with
// handleUpdateState() or press START and wait for a real run of the updater.
class FirmwareUpdateControllerTest : public gantrel::test::TorvelUpdateFixture
{
protected:
    void SetUp() override
    {
        TorvelUpdateFixture::SetUp();
        CoreViews::registerAll(loader);
        helpers::ui::MaterialDialog::setDefaultTimings({20});
        makeUpdater();
    }
    // Takes things down in the reverse order of their making: first the window with its widgets,
    // then the controller behind it, and the base fixture last, since the controller was given
    // that fixture's updater.
    void TearDown() override
    {
        closeWindow();
        m_controller.reset();
        TorvelUpdateFixture::TearDown();
    }

    // The role is set before the controller is built and laid out, because the window depends on
    // it, for instance in showing the bootloader box. The returned reference holds only until the
    // next open() or TearDown(), which destroy the controller. Call makeUpdater() first when a
    // test needs another updater, as the current one is handed over here.
    FirmwareUpdateController& open(AuthRoles role,
                                   const helpers::BundlePtr& bundle = helpers::MessageBundle::parse("", "en"))
    {
        ServiceGantrelApp::setRole(role);
        m_controller = std::make_unique<FirmwareUpdateController>(QList<std::shared_ptr<helpers::Action>>{}, updater);
        // Runs the task at once on the calling thread, so work the controller hands to this runner
        // is finished when the call returns.
        m_controller->setRunAsync([](std::function<void()> task) { task(); });
        // Answers at once with m_nextFile, where an empty optional means a cancelled chooser, and
        // counts the calls so that a test can tell whether a click opened the chooser at all.
        m_controller->setFileDialog([this](helpers::CustomFileChooser&, QWidget*) {
            ++m_dialogs;
            return m_nextFile;
        });
        openWindow(*m_controller, FirmwareUpdateController::VIEW, bundle, [this] { m_controller->onLayOut(); });
        return *m_controller;
    }
    // Searches the window's whole tree and gives nullptr for an unknown name or a wrong type. The
    // callers use the result unchecked, so a renamed widget shows up as a crash and not as a
    // failed expectation.
    template <class T>
    T* control(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QString pane() const { return m_controller->frontPane()->objectName(); }
    bool startEnabled() const { return control<QPushButton>("startBtn")->isEnabled(); }
    // Asks for visibility relative to the success pane and not on the screen. A stacked widget
    // hides the panes that are not in front, so isVisible() would be false after RETRY whether or
    // not the button itself had been hidden again.
    bool hintButtonShown() const
    {
        auto* button = control<QPushButton>("successHintBtn");
        return button->isVisibleTo(control<QWidget>("successContainer"));
    }
    void click(const char* box) { QTest::mouseClick(control<QWidget>(box), Qt::LeftButton); }
    // Each call writes to the same path, so a second image replaces the first. The QFile closes
    // when it goes out of scope, which puts the bytes on disk before a caller can use the path.
    // The check is an EXPECT because ASSERT cannot be used in a function that returns a value.
    QString imageFile(const QByteArray& bytes)
    {
        const QString path = m_files.filePath(QStringLiteral("torvel.bin"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    std::unique_ptr<FirmwareUpdateController> m_controller;
    // What the chooser returns next; empty stands for a cancelled chooser.
    std::optional<QString> m_nextFile;
    int m_dialogs = 0;
    QTemporaryDir m_files;
};

TEST_F(FirmwareUpdateControllerTest, StartFollowsSourceFileBootloaderBoxAndConnection)
{
    auto& ctl = open(AuthRoles::VELKO_SERVICE);
    EXPECT_EQ(pane(), QStringLiteral("startContainer"));
    EXPECT_TRUE(control<QRadioButton>("onlineChbx")->isChecked());
    EXPECT_FALSE(startEnabled()) << "online, no unit";

    // The first click on the manual box opens the chooser and selects manual although it was cancelled.
    click("manualBox");
    EXPECT_EQ(m_dialogs, 1);
    EXPECT_TRUE(control<QRadioButton>("manualChbx")->isChecked());
    // The selected source has the blue border and the other one the black, so both boxes must
    // change together with the radio buttons.
    EXPECT_EQ(control<QWidget>("manualBox")->property("styleClass").toString(), QStringLiteral("bordered-box-blue"));
    EXPECT_EQ(control<QWidget>("onlineBox")->property("styleClass").toString(), QStringLiteral("bordered-box-black"));
    EXPECT_FALSE(startEnabled());

    // BL ticked: online box off; a file then makes START usable without any unit.
    control<QCheckBox>("bootloaderChBox")->setChecked(true);
    EXPECT_FALSE(control<QWidget>("onlineBox")->isEnabled());
    m_nextFile = imageFile(QByteArray(64, 'x'));
    click("manualBox");
    EXPECT_EQ(m_dialogs, 2) << "a click while manual is selected opens the chooser again";
    EXPECT_EQ(control<QLabel>("filePathLbl")->text(), QFileInfo(*m_nextFile).absoluteFilePath());
    EXPECT_TRUE(startEnabled());

    // BL cleared: the online box is back, manual stays, and without a unit START is off.
    control<QCheckBox>("bootloaderChBox")->setChecked(false);
    EXPECT_TRUE(control<QWidget>("onlineBox")->isEnabled());
    EXPECT_TRUE(control<QRadioButton>("manualChbx")->isChecked());
    EXPECT_FALSE(startEnabled());

    // The unit connects: the status change alone enables START.
    ASSERT_TRUE(connectUnit());
    EXPECT_TRUE(eventually([&] { return startEnabled(); }));
    click("onlineBox");
    EXPECT_TRUE(control<QRadioButton>("onlineChbx")->isChecked());
    EXPECT_EQ(control<QWidget>("onlineBox")->property("styleClass").toString(), QStringLiteral("bordered-box-blue"));
    EXPECT_TRUE(startEnabled());
    // Still 2: selecting the online source opens no chooser. The file chosen earlier is kept as
    // well, ready for a switch back to manual.
    EXPECT_EQ(m_dialogs, 2);
    EXPECT_EQ(ctl.chosenFile(), m_nextFile);
}

TEST_F(FirmwareUpdateControllerTest, BootloaderBoxIsHiddenForBasicAndDealer)
{
    const std::pair<AuthRoles, bool> rows[] = {
        {AuthRoles::BASIC, false},          {AuthRoles::DEALER, false},       {AuthRoles::OEM, true},
        {AuthRoles::OEM_PRODUCTION, true},  {AuthRoles::VELKO_SERVICE, true}, {AuthRoles::VELKO_PRODUCTION, true},
        {AuthRoles::VELKO_SUPERUSER, true},
    };
    for (const auto& [role, shown] : rows) {
        SCOPED_TRACE(static_cast<int>(role));
        open(role);
        EXPECT_EQ(control<QCheckBox>("bootloaderChBox")->isVisibleTo(window), shown);
        // The window has to go before the next open() replaces the controller it was loaded for.
        closeWindow();
    }
}

TEST_F(FirmwareUpdateControllerTest, EachStateBringsItsPane)
{
    auto& ctl = open(AuthRoles::BASIC);
    // Not even a start that comes to nothing is without effect: from here on a close request is
    // redirected to the question, which the loop below relies on.
    ctl.start(); // online without a unit: nothing starts, the close request asks all the same
    EXPECT_FALSE(updater->isBusy());
    EXPECT_TRUE(ctl.closeRedirected());
    struct Row
    {
        State state;
        const char* pane;
        bool redirected;
    };
    const Row rows[] = {
        {State::IDLE, "startContainer", true},
        {State::START, "startContainer", true},
        {State::DOWNLOADING, "downloadFlashContainer", true},
        {State::FLASHING, "downloadFlashContainer", true},
        {State::WAITING_BOOTLOADER, "waitBLContainer", true},
        {State::WAITING_REBOOT_AFTER_FLASHING, "waitContainer", true},
        {State::MOTOR_CALIBRATION, "waitContainer", true},
        {State::UPDATING_INTERNALLY, "waitContainer", true},
        {State::DOING_POST_INSTALL_ACTIONS, "waitContainer", true},
        {State::FINISHED_WITH_ERROR, "failContainer", false},
        {State::FINISHED_SUCCESSFULLY, "successContainer", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(FWUpdater::toString(row.state).toStdString());
        // Sets the redirection anew, so that a true below means the state left it standing. The
        // two end states get no start(): FINISHED_WITH_ERROR follows directly on a row with the
        // redirection on and has to clear it by itself, and FINISHED_SUCCESSFULLY must not bring
        // it back.
        if (row.redirected)
            ctl.start();
        ctl.handleUpdateState(row.state);
        EXPECT_EQ(pane(), QString::fromLatin1(row.pane));
        EXPECT_EQ(ctl.closeRedirected(), row.redirected);
        // A spinner runs (no known end) only while its pane is in front.
        EXPECT_EQ(control<QProgressBar>("progressIndicator")->maximum() == 0, pane() == QLatin1String("waitContainer"));
        // A QProgressBar whose minimum and maximum are both 0 shows a busy animation. The
        // bootloader pane has a bar of its own, so at most one of the two runs in any row, and
        // both stand still on the start, transfer and end panes.
        EXPECT_EQ(control<QProgressBar>("waitBLprogressIndicator")->maximum() == 0,
                  pane() == QLatin1String("waitBLContainer"));
    }
}

// A bar shows 0 and 1 always, steps of at least 0.01, and a falling fraction only when it is 0.
TEST_F(FirmwareUpdateControllerTest, BarsShowThrottledFractionsFromTheTransferThread)
{
    auto& ctl = open(AuthRoles::BASIC);
    for (const char* name : {"download", "flashing"}) {
        SCOPED_TRACE(name);
        auto* bar = control<QProgressBar>(name);
        // Both names are wrapped because comparing two plain character pointers with == would
        // compare addresses and not text.
        ProgressBarListener& listener = QLatin1String(name) == QLatin1String("download") ? ctl.downloadListener()
                                                                                         : ctl.flashListener();
        std::vector<int> values;
        const auto connection = QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { values.push_back(v); });
        // The fractions are sent from a second thread, as in a real transfer, while the bar
        // belongs to the UI thread. The values are collected without a lock, so the bar may change
        // on the UI thread only.
        std::thread transfer([&listener] {
            for (double f : {0.005, 0.01, 0.015, 0.5, 0.2, 0.499, 1.0, 0.3, 0.0})
                listener.updateProgress(f);
        });
        transfer.join();
        // The join ends only the sending; the changes may still be waiting for the UI thread. Once
        // four values are in, one more round of events lets a surplus fifth arrive, which the
        // comparison would then catch.
        EXPECT_TRUE(eventually([&] { return values.size() >= 4; }));
        QCoreApplication::processEvents();
        // The bar counts in thousandths. 0.005 is too small a step from 0; 0.01 gives 10; 0.015 is
        // only 0.005 further; 0.5 gives 500; 0.2 and 0.499 are falls and dropped; 1.0 gives 1000;
        // 0.3 is dropped as a fall; 0.0 gives 0.
        EXPECT_EQ(values, (std::vector<int>{10, 500, 1000, 0}));
        // The handler refers to the vector of this loop pass, while the bar lives on with the
        // window. Left connected, a later change of the bar would write into a destroyed vector.
        QObject::disconnect(connection);
    }
}

TEST(ProgressThrottleFallsTest, OnlyToZeroPassesAFallOnlyWhenItIsZero)
{
    // In the second row 0.5 passes and 0.2 is dropped without becoming the new reference: 0.509 is
    // still measured against 0.5 and is 0.009 short of a step, while 0.51 passes. The 0.0 does
    // move the reference, so 0.004 is too small and 0.01 passes again. With SHOWN, falls pass as
    // they come.
    const struct
    {
        ProgressThrottle::Falls falls;
        std::vector<double> in;
        std::vector<double> out;
    } rows[] = {
        {ProgressThrottle::Falls::ONLY_TO_ZERO, {0.005, 0.01, 1.0}, {0.01, 1.0}},
        {ProgressThrottle::Falls::ONLY_TO_ZERO, {0.5, 0.2, 0.509, 0.51, 0.0, 0.004, 0.01}, {0.5, 0.51, 0.0, 0.01}},
        {ProgressThrottle::Falls::SHOWN, {0.5, 0.2, 0.0}, {0.5, 0.2, 0.0}},
    };
    for (const auto& row : rows) {
        // A new throttle for each row, since it remembers the last fraction it let through and
        // would carry it into the next row.
        ProgressThrottle throttle(row.falls);
        std::vector<double> passed;
        for (double f : row.in)
            if (throttle.pass(f))
                passed.push_back(f);
        EXPECT_EQ(passed, row.out);
    }
}

TEST_F(FirmwareUpdateControllerTest, RetryKeepsSourceAndFileAndEmptiesTheBars)
{
    int runs = 0;
    auto& ctl = open(AuthRoles::OEM);
    ctl.setOnSucessAction(std::make_shared<FollowUp>(true, runs));
    m_nextFile = imageFile(QByteArray(64, 'x'));
    click("manualBox");
    // The success comes first only to bring up the follow-up button, so that RETRY has something
    // to hide.
    ctl.handleUpdateState(State::FINISHED_SUCCESSFULLY);
    ASSERT_TRUE(hintButtonShown());
    // The bar has to stand at 500 before the failure is shown. A report still under way could
    // otherwise fill it after RETRY had emptied it, and the check for 0 would depend on timing.
    std::thread([&ctl] { ctl.flashListener().updateProgress(0.5); }).join();
    ASSERT_TRUE(eventually([&] { return control<QProgressBar>("flashing")->value() == 500; }));
    ctl.handleUpdateState(State::FINISHED_WITH_ERROR);
    ASSERT_EQ(pane(), QStringLiteral("failContainer"));

    QTest::mouseClick(control<QPushButton>("restartFailBtn"), Qt::LeftButton);
    EXPECT_TRUE(eventually([&] { return pane() == QLatin1String("startContainer"); }));
    EXPECT_EQ(updater->getState(), State::IDLE);
    EXPECT_TRUE(control<QRadioButton>("manualChbx")->isChecked());
    EXPECT_EQ(ctl.chosenFile(), m_nextFile);
    EXPECT_EQ(control<QLabel>("filePathLbl")->text(), QFileInfo(*m_nextFile).absoluteFilePath());
    EXPECT_EQ(control<QProgressBar>("flashing")->value(), 0);
    EXPECT_EQ(control<QProgressBar>("download")->value(), 0);
    EXPECT_FALSE(hintButtonShown());
    // The follow-up was offered but not pressed, and neither the success state nor RETRY may run
    // it on its own.
    EXPECT_EQ(runs, 0);
}

TEST_F(FirmwareUpdateControllerTest, SuccessOffersTheFollowUpOnlyWhenItApplies)
{
    // 1 is an action that applies, 0 one that does not, and -1 no action at all. The last two must
    // look the same: no button and an empty hint.
    for (const int applies : {1, 0, -1}) {
        SCOPED_TRACE(applies);
        int runs = 0;
        auto& ctl = open(AuthRoles::BASIC);
        if (applies >= 0)
            ctl.setOnSucessAction(std::make_shared<FollowUp>(applies == 1, runs));
        ctl.handleUpdateState(State::FINISHED_SUCCESSFULLY);
        EXPECT_EQ(pane(), QStringLiteral("successContainer"));
        EXPECT_EQ(hintButtonShown(), applies == 1);
        if (applies == 1) {
            EXPECT_EQ(control<QLabel>("success_hints")->text(), QStringLiteral("Calibrate now!"));
            EXPECT_EQ(control<QPushButton>("successHintBtn")->text(), QStringLiteral("GO TO CALIBRATION"));
            // One click has to do both, close the window and run the action exactly once.
            QTest::mouseClick(control<QPushButton>("successHintBtn"), Qt::LeftButton);
            EXPECT_FALSE(windowOpen()) << "the follow-up closes the window";
            EXPECT_EQ(runs, 1);
        } else {
            EXPECT_TRUE(control<QLabel>("success_hints")->text().isEmpty());
            // CLOSE after a success closes without a question.
            QTest::mouseClick(control<QPushButton>("closeSuccessBtn"), Qt::LeftButton);
            EXPECT_FALSE(windowOpen());
            EXPECT_EQ(runs, 0);
        }
        closeWindow();
    }
}

// A real run in bootloader mode whose unit never shows its bootloader: closing asks, CANCEL keeps
// window and run, STOP ends the run and closes.
TEST_F(FirmwareUpdateControllerTest, CloseDuringTheBootloaderWaitAsksFirst)
{
    // Keeps the unit from ever showing its bootloader, so the run stays in its wait until somebody
    // stops it. With the bootloader appearing, the pane could change before the close request is
    // made.
    plugged->setRestartIntoBootloader(false);
    ASSERT_TRUE(connectUnit());
    auto& ctl = open(AuthRoles::VELKO_SERVICE);
    ctl.close();
    EXPECT_FALSE(windowOpen()) << "before START the window closes without a question";

    // Builds a new controller and destroys the first one, so ctl must not be used from here on.
    open(AuthRoles::VELKO_SERVICE);
    control<QCheckBox>("bootloaderChBox")->setChecked(true);
    m_nextFile = imageFile(QByteArray(64, 'x'));
    click("manualBox");
    ASSERT_TRUE(startEnabled());
    QTest::mouseClick(control<QPushButton>("startBtn"), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return pane() == QLatin1String("waitBLContainer"); }));

    auto* stack = control<QStackedWidget>("fwUpdateStack");
    // This close is refused and brings the question instead, so the window has to be open still
    // when the call returns. The pop-up appears inside the stack and is waited for.
    window->close();
    EXPECT_TRUE(windowOpen());
    helpers::popups::PopUp* popUp = nullptr;
    ASSERT_TRUE(eventually([&] { return (popUp = popUpIn(stack)) != nullptr; }));
    EXPECT_EQ(popUp->headerLabel()->text(), QStringLiteral("Update in Progress"));
    EXPECT_EQ(popUp->rightButton()->text(), QStringLiteral("STOP"));
    EXPECT_EQ(popUp->leftButton()->text(), QStringLiteral("CANCEL"));
    QTest::mouseClick(popUp->leftButton(), Qt::LeftButton);
    // Waits until the first pop-up is gone; otherwise the search after the second close request
    // could find the old one and press its button.
    ASSERT_TRUE(eventually([&] { return popUpIn(stack) == nullptr; }));
    EXPECT_TRUE(windowOpen());
    EXPECT_TRUE(updater->isBusy());
    EXPECT_EQ(pane(), QStringLiteral("waitBLContainer"));

    window->close();
    ASSERT_TRUE(eventually([&] { return (popUp = popUpIn(stack)) != nullptr; }));
    QTest::mouseClick(popUp->rightButton(), Qt::LeftButton);
    // The window's closing and the end of the run are waited for separately, as neither has to be
    // complete when the click returns.
    EXPECT_TRUE(eventually([&] { return !windowOpen(); }));
    EXPECT_TRUE(eventually([&] { return !updater->isBusy(); }));
    EXPECT_FALSE(plugged->bootloader()) << "nothing was flashed";
}

// STOP on the bootloader pane ends the run without flashing; a failed online run (the service
// is unreachable) shows its error in the window's language, and the window then closes without
// a question.
TEST_F(FirmwareUpdateControllerTest, StopEndsTheRunAndAFailureShowsInTheWindowsLanguage)
{
    plugged->setRestartIntoBootloader(false);
    ASSERT_TRUE(connectUnit());
    // Has to come before open(), which passes the current updater to the controller. Nothing is
    // expected to answer at this local address, so the online run fails without leaving the
    // machine.
    makeUpdater(QUrl(QStringLiteral("https://127.0.0.1:9")));
    auto& ctl = open(AuthRoles::OEM, helpers::MessageBundle::parse(
                                         "online_update.error_desc_2=Der Server war nicht erreichbar.\n", "de"));
    control<QCheckBox>("bootloaderChBox")->setChecked(true);
    m_nextFile = imageFile(QByteArray(64, 'x'));
    click("manualBox");
    QTest::mouseClick(control<QPushButton>("startBtn"), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return pane() == QLatin1String("waitBLContainer"); }));
    QTest::mouseClick(control<QPushButton>("stopBtn"), Qt::LeftButton);
    // The stopped run has to be over before restart() is called, so that its last reports cannot
    // replace the start pane.
    ASSERT_TRUE(eventually([&] { return !updater->isBusy(); }));
    EXPECT_FALSE(plugged->bootloader());

    // Back to the start pane (RETRY, whichever end the stopped run reported), then online.
    ctl.restart();
    ASSERT_TRUE(eventually([&] { return pane() == QLatin1String("startContainer"); }));
    // Clearing the box enables the online box again; while it is ticked the click in the next line
    // would hit a disabled widget and leave manual selected.
    control<QCheckBox>("bootloaderChBox")->setChecked(false);
    click("onlineBox");
    ASSERT_TRUE(eventually([&] { return startEnabled(); }));
    QTest::mouseClick(control<QPushButton>("startBtn"), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return pane() == QLatin1String("failContainer"); }));
    // The bundle holds a single text, so this match shows both that the failure was mapped to that
    // key and that the window's own bundle was used for it.
    EXPECT_EQ(control<QLabel>("error_contents")->text(), QStringLiteral("Der Server war nicht erreichbar."));
    EXPECT_FALSE(ctl.closeRedirected());
    window->close();
    EXPECT_FALSE(windowOpen());
}

TEST_F(FirmwareUpdateControllerTest, AnUnconfiguredWebServiceIsNamedInPlaceOfAServerThatIsDown)
{
    // The directory is new and empty, so the path set below names a file that does not exist and
    // no address can be read from it.
    QTemporaryDir home;
    utility::Secrets::setFilePathForTesting(home.filePath(QStringLiteral("none.properties")));
    // Puts the default path back on every way out, including an ASSERT that leaves the test early.
    // Declared after the directory, it is destroyed first, so the path is never left pointing into
    // a deleted directory.
    struct Restore
    {
        ~Restore() { utility::Secrets::setFilePathForTesting(utility::Secrets::defaultFilePath()); }
    } restore;
    plugged->setRestartIntoBootloader(false);
    ASSERT_TRUE(connectUnit());
    makeUpdater(); // the address comes from the deployment file, which has none
    open(AuthRoles::OEM);
    click("onlineBox");
    ASSERT_TRUE(eventually([&] { return startEnabled(); }));
    QTest::mouseClick(control<QPushButton>("startBtn"), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return pane() == QLatin1String("failContainer"); }));
    const QString shown = control<QLabel>("error_contents")->text();
    // The user has to learn which key is missing. The text about an unavailable server would send
    // them looking for a network fault, so it must not appear.
    EXPECT_TRUE(shown.contains(QStringLiteral("not configured"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("webservice.baseUrl"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("server was unavailable"))) << shown.toStdString();
    // Saves a picture only when the variable names a directory; the events are processed first so
    // that the grabbed window shows the failure pane. No check depends on it.
    if (const QString dir = qEnvironmentVariable("GANTREL_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QCoreApplication::processEvents();
        window->grab().save(dir + QStringLiteral("/torvel_update_unconfigured.png"));
    }
}

} // namespace
} // namespace gantrel::core::controllers

namespace gantrel::core::controllers {
namespace {

// A basic user's image the bootloader refuses: the failure pane names the refusal below the
// window's own text, the unit left in its bootloader still takes a manual update (RETRY, a good
// file, START without the bootloader box), that one succeeds, and the console (not in debug
// mode) shows none of the transfer's internal lines.
TEST_F(FirmwareUpdateControllerTest, ARefusedImageIsNamedAndTheUnitLeftInItsBootloaderTakesTheRetry)
{
    const auto console = std::make_shared<gantrel::test::CapturingConsole>(false);
    // The console is global to the process, so one set earlier is dropped before this one is
    // installed, and the test's last line drops this one in turn.
    utility::OutputConsole::resetForTesting();
    utility::OutputConsole::init(console);
    // With the check on, the noise is refused and only a startable image is accepted, which gives
    // the failure and the later success on one and the same unit.
    plugged->setBootloaderChecksImage(true);
    ASSERT_TRUE(connectUnit());
    auto& ctl = open(AuthRoles::BASIC);
    ASSERT_FALSE(control<QCheckBox>("bootloaderChBox")->isVisibleTo(window));
    m_nextFile = imageFile(gantrel::test::arvion::SimulatedTorvelBootloader::noise(96));
    click("manualBox");
    ASSERT_TRUE(startEnabled());
    QTest::mouseClick(control<QPushButton>("startBtn"), Qt::LeftButton);
    // A real transfer runs up to the refusal, hence the longer limit; the wait ends as soon as the
    // pane appears.
    ASSERT_TRUE(eventually([&] { return pane() == QLatin1String("failContainer"); }, std::chrono::seconds(30)));
    const QString text = control<QLabel>("error_contents")->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Unfortunately, the Firmware could not be installed.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Receiver CANCELED transmission, make sure to have selected a correct binary")))
        << text.toStdString();
    // An ASSERT, because the next line dereferences it. The unit is now reachable through its
    // bootloader only, and this is the state from which the retry has to work.
    ASSERT_TRUE(plugged->bootloader());
    EXPECT_GE(plugged->bootloader()->refusedCount(), 1);
    EXPECT_TRUE(plugged->isBootloaderConnected());
    EXPECT_FALSE(plugged->isApplicationConnected());

    QTest::mouseClick(control<QPushButton>("restartFailBtn"), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return pane() == QLatin1String("startContainer"); }));
    const QByteArray good = gantrel::test::arvion::SimulatedTorvelBootloader::startableImage(96);
    m_nextFile = imageFile(good);
    // RETRY keeps manual as the source, so only the file has to be chosen again. The good image
    // was written to the same path as the refused one, so START must send the new contents of the
    // file.
    ctl.chooseFile();
    ASSERT_TRUE(eventually([&] { return startEnabled(); })) << "a unit in its bootloader takes a manual update";
    QTest::mouseClick(control<QPushButton>("startBtn"), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return pane() == QLatin1String("successContainer"); }, std::chrono::seconds(30)))
        << pane().toStdString() << " " << control<QLabel>("error_contents")->text().toStdString();
    // The bootloader holds the image in its padded form, so it is compared with the padded bytes
    // and not with those of the file.
    EXPECT_EQ(plugged->bootloader()->image(), gantrel::test::arvion::SimulatedTorvelBootloader::padded(good));
    EXPECT_TRUE(plugged->isApplicationConnected());

    const QStringList lines = console->lines();
    EXPECT_TRUE(lines.filter(QStringLiteral("Firmware Upload invoked")).isEmpty()) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("xModemSend()")).isEmpty()) << lines.join('\n').toStdString();
    // The refusal itself has to reach the user's console. This also shows that the console did
    // capture the run, without which the two empty results above would mean nothing.
    EXPECT_FALSE(lines.filter(QStringLiteral("Receiver CANCELED transmission")).isEmpty())
        << lines.join('\n').toStdString();
    utility::OutputConsole::resetForTesting();
}

// The program's openers: each window opens modal for the application, not resizable, on its
// start pane, and closes before any START without a question.
TEST_F(FirmwareUpdateControllerTest, ProgramOpenersShowBothWindows)
{
    // Finds an open window by the object name of its stack, as the openers return nothing the test
    // uses. Hidden dialogs are skipped, so nullptr means that no such window is on the screen,
    // which is what the checks after each close rely on.
    const auto openDialogWith = [](const char* stack) -> QDialog* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w);
                dialog && dialog->isVisible() && dialog->findChild<QWidget*>(stack))
                return dialog;
        return nullptr;
    };
    int runs = 0;
    // The call returns with the dialog still open, so the test can go on to examine it. Opening
    // must not run the follow-up.
    BreWindows::onlineFWUpdater(std::make_shared<FollowUp>(true, runs), {});
    ASSERT_EQ(runs, 0);
    QDialog* unit = openDialogWith("fwUpdateStack");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->windowModality(), Qt::ApplicationModal);
    // Equal minimum and maximum sizes are what makes the window not resizable.
    EXPECT_EQ(unit->minimumSize(), unit->maximumSize());
    EXPECT_EQ(unit->findChild<QStackedWidget*>("fwUpdateStack")->currentWidget()->objectName(),
              QStringLiteral("startContainer"));
    unit->close();
    // Carries out deletions the close may have posted through deleteLater, without waiting for the
    // event loop. The dialog pointer must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openDialogWith("fwUpdateStack"), nullptr);

    BreWindows::batteryUpdater();
    QDialog* battery = openDialogWith("batteryUpdateStack");
    ASSERT_NE(battery, nullptr);
    EXPECT_EQ(battery->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(battery->findChild<QStackedWidget*>("batteryUpdateStack")->currentWidget()->objectName(),
              QStringLiteral("startContainer"));
    EXPECT_FALSE(battery->findChild<QPushButton*>("successHintBtn")->isVisibleTo(battery));
    battery->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(openDialogWith("batteryUpdateStack"), nullptr);
}

// A connected Quorra bike counts as a connection, so START is usable for an online update
// without the unit, and goes off again when the bike leaves. The window learns it from the main
// controller's connected families, which watch the Quorra system.
TEST_F(FirmwareUpdateControllerTest, AConnectedQuorraBikeEnablesOnlineStartWithoutTheUnit)
{
    using namespace std::chrono_literals;
    // The keys are global to the process: old ones are dropped before the test's own are
    // installed, and the clean-up below drops these as well.
    quorra::QuorraKeys::resetForTesting();
    quorra::QuorraKeys::install(gantrel::test::quorra::TestKeyStore::keys());
    gantrel::test::quorra::SimulatedQuorraBike bike;
    quorra::QorSystem::Options options;
    options.allInterfaceTypes = true;
    options.timings.tick = 50ms;
    const auto system = std::make_shared<quorra::QorSystem>(options);
    // Connects the system to the simulated bike's end of the bus. The bike has no parts yet, so
    // the system stays unconnected until the battery is added.
    system->forceSetCANInterface(bike.toolEnd());
    main->setRoot<gantrel::quorra::QorSystem>(system);
    // Without this the main controller would hold the new system but not follow its connection,
    // and the window would never hear of the bike.
    main->watchConnection(system, helpers::ProductFamily::QUORRA);
    // Runs first on every way out: the window goes before the bike and the system it reads.
    struct AtExit
    {
        std::function<void()> run;
        ~AtExit() { run(); }
    } release{[&] {
        closeWindow();
        m_controller.reset();
        bike.clear();
        // The bike is a local of this test, while the main controller shares the system, so the
        // link to the bike's bus is cut before the bike is destroyed.
        system->forceSetCANInterface(nullptr);
        main->setRoot<gantrel::quorra::QorSystem>(nullptr);
        quorra::QuorraKeys::resetForTesting();
    }};

    open(AuthRoles::VELKO_SERVICE);
    ASSERT_TRUE(control<QRadioButton>("onlineChbx")->isChecked());
    EXPECT_FALSE(startEnabled()) << "online, neither the unit nor a Quorra bike";

    bike.add<gantrel::test::quorra::SimulatedBattery>(gantrel::test::quorra::SimulatedBattery::Options{});
    // Waits for the system first and for the button second, so a failure tells whether the bike
    // was not found or the window was not told.
    ASSERT_TRUE(eventually([&] { return system->isConnected(); }));
    EXPECT_TRUE(eventually([&] { return startEnabled(); })) << "the Quorra system's change alone enables START";

    bike.clear();
    ASSERT_TRUE(eventually([&] { return !system->isConnected(); }));
    // START has to go off without any action in the window, which shows that losing the connection
    // is passed on just as gaining it is.
    EXPECT_TRUE(eventually([&] { return !startEnabled(); }));
}

} // namespace
} // namespace gantrel::core::controllers
