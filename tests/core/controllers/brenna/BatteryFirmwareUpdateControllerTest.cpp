// The battery update window, loaded offscreen on a simulated unit with archives made by 7z: when
// START can be pressed, which pane each updater state brings, and real runs through the
// attention panes, the close guard (asks on an attention pane, refuses outright while the
// battery flashes, gone after the end), RETRY and CLOSE after a success.
#include "core/controllers/brenna/BatteryFirmwareUpdateController.h"

#include "core/CoreViews.h"
#include "support/arvion/BatteryFirmwareArchives.h"
#include "support/core/TorvelUpdateFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace gantrel::core::controllers {
namespace {

using namespace std::chrono_literals;
using ::gantrel::test::eventually;
using State = process::BatteryFWUpdate::BatteryFWUpdater::State;
namespace archives = ::gantrel::test::arvion;

class BatteryFirmwareUpdateControllerTest : public gantrel::test::TorvelUpdateFixture
{
protected:
    void SetUp() override
    {
        TorvelUpdateFixture::SetUp();
        CoreViews::registerAll(loader);
        helpers::ui::MaterialDialog::setDefaultTimings({20});
    }
    void TearDown() override
    {
        closeWindow();
        m_controller.reset();
        TorvelUpdateFixture::TearDown();
    }

    BatteryFirmwareUpdateController& open(std::chrono::milliseconds deviceUpdateWait = 1500ms)
    {
        if (!batteryUpdater)
            makeBatteryUpdater(deviceUpdateWait);
        m_controller = std::make_unique<BatteryFirmwareUpdateController>(QList<std::shared_ptr<helpers::Action>>{},
                                                                         batteryUpdater);
        m_controller->setFileDialog([this](helpers::CustomFileChooser&, QWidget*) { return m_nextFile; });
        openWindow(*m_controller, BatteryFirmwareUpdateController::VIEW, helpers::MessageBundle::parse("", "en"),
                   [this] { m_controller->prepareView(); });
        return *m_controller;
    }
    template <class T>
    T* control(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QString pane() const { return m_controller->frontPane()->objectName(); }
    bool startEnabled() const { return control<QPushButton>("startBtn")->isEnabled(); }
    void press(const char* button) { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }
    bool showsPane(const char* name)
    {
        return eventually([&] { return pane() == QLatin1String(name); });
    }
    // The unit reports a battery of the given variant and takes the flashing request.
    void battery(int variant)
    {
        plugged->unit().setAnswer(
            6, 1, frame(QStringLiteral("sysinfo minor=21 major=2 battery_variant=%1 detected=2").arg(variant)));
        plugged->unit().setAnswer(16, 2, QByteArray(1, '\x01'));
    }
    // An archive with the images of both batteries, chosen through the path row.
    void chooseArchive()
    {
        const QByteArray archive =
            archives::archiveOf({{"manifest", archives::manifestOf("1.0", {{"fw250.hex", 5}, {"fw250x.hex", 6}})},
                                 {"fw250.hex", archives::kHex250},
                                 {"fw250x.hex", archives::kHex250X}},
                                archives::kBatteryArchivePassword);
        ASSERT_FALSE(archive.isEmpty()) << "7z is needed";
        const QString path = m_files.filePath(QStringLiteral("battery.bin"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(archive);
        f.close();
        m_nextFile = path;
        QTest::mouseClick(control<QWidget>("fileRow"), Qt::LeftButton);
    }
    // Delivers what Confirmation::show posted.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<BatteryFirmwareUpdateController> m_controller;
    std::optional<QString> m_nextFile;
    QTemporaryDir m_files;
};

TEST_F(BatteryFirmwareUpdateControllerTest, StartWaitsForTheUnitAndAFile)
{
    auto& ctl = open();
    EXPECT_EQ(pane(), QStringLiteral("startContainer"));
    EXPECT_FALSE(startEnabled());
    chooseArchive();
    EXPECT_EQ(control<QLabel>("filePathLbl")->text(), QFileInfo(*m_nextFile).absoluteFilePath());
    EXPECT_FALSE(startEnabled()) << "a file but no unit";
    ASSERT_TRUE(connectUnit());
    EXPECT_TRUE(eventually([&] { return startEnabled(); })) << "the connection alone enables START";
    // A file that has gone: START does nothing.
    QFile::remove(*m_nextFile);
    ctl.start();
    EXPECT_FALSE(batteryUpdater->isBusy());
    EXPECT_FALSE(ctl.closeRedirected());
}

TEST_F(BatteryFirmwareUpdateControllerTest, EachStateBringsItsPane)
{
    auto& ctl = open();
    struct Row
    {
        State state;
        const char* pane;
        QString waiting;
        bool charger;
    };
    const Row rows[] = {
        {State::IDLE, "startContainer", {}, true},
        {State::START, "startContainer", {}, true},
        {State::DETECTING_BATTERY_TYPE, "waitContainer", QStringLiteral("DETECTING BATTERY TYPE"), true},
        {State::DETECTING_BATTERY_TYPE_VIA_BOOTLOADER, "userActionBootloaderDetectContainer", {}, true},
        {State::USER_ACTION_CONNECT, "userActionConnectContainer", {}, true},
        {State::USER_ACTION_NO_DISCONNECT_250X, "userAction250XNoDisconnectContainer", {}, true},
        {State::USER_ACTION_NO_DISCONNECT_250, "userAction250XNoDisconnectContainer", {}, false},
        {State::SENDING_FIRMWARE, "flashContainer", {}, false},
        {State::FLASHING_FIRMWARE, "waitContainer", QStringLiteral("FLASHING FIRMWARE"), false},
        {State::FINISHED_WITH_ERROR, "failContainer", {}, false},
        {State::FINISHED_SUCCESSFULLY, "successContainer", {}, false},
        {State::EXITED_BY_USER, "failContainer", {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pane);
        ctl.handleUpdateState(row.state);
        EXPECT_EQ(pane(), QString::fromLatin1(row.pane));
        if (!row.waiting.isEmpty()) {
            EXPECT_EQ(control<QLabel>("waitingLbl")->text(), row.waiting);
        }
        EXPECT_EQ(!control<QWidget>("battery250XSpecificContainer")->isHidden(), row.charger);
        EXPECT_EQ(control<QProgressBar>("progressIndicator")->maximum() == 0, pane() == QLatin1String("waitContainer"));
    }
    EXPECT_EQ(control<QLabel>("error_contents")->text(), QStringLiteral("Exited by user"));
    EXPECT_FALSE(control<QPushButton>("successHintBtn")->isVisibleTo(window)) << "the success pane shows CLOSE alone";
}

// A Vessa 250X: the warning pane with the charger; closing there asks (CANCEL keeps all); once
// the battery flashes closing is refused without a question; the cancellation ends on the
// failure pane, RETRY returns to the start pane with the same file.
TEST_F(BatteryFirmwareUpdateControllerTest, RunOfA250XGuardsTheCloseRequest)
{
    battery(2);
    ASSERT_TRUE(connectUnit());
    auto& ctl = open(30s); // the unit never reports its device update: the flashing wait holds
    chooseArchive();
    ASSERT_TRUE(eventually([&] { return startEnabled(); }));
    press("startBtn");
    ASSERT_TRUE(showsPane("userAction250XNoDisconnectContainer"));
    EXPECT_TRUE(control<QWidget>("battery250XSpecificContainer")->isVisibleTo(window));

    auto* stack = control<QStackedWidget>("batteryUpdateStack");
    window->close();
    EXPECT_TRUE(windowOpen());
    helpers::popups::PopUp* popUp = nullptr;
    ASSERT_TRUE(eventually([&] { return (popUp = popUpIn(stack)) != nullptr; }));
    EXPECT_EQ(popUp->rightButton()->text(), QStringLiteral("STOP"));
    QTest::mouseClick(popUp->leftButton(), Qt::LeftButton);
    ASSERT_TRUE(eventually([&] { return popUpIn(stack) == nullptr; }));
    EXPECT_TRUE(windowOpen());
    EXPECT_EQ(batteryUpdater->getState(), State::USER_ACTION_NO_DISCONNECT_250X);

    press("userActionNoDisconnectContinueBtn");
    ASSERT_TRUE(eventually([&] { return batteryUpdater->getState() == State::FLASHING_FIRMWARE; }));
    ASSERT_TRUE(showsPane("waitContainer"));
    EXPECT_FALSE(plugged->unit().receivedFrames(16, 1).empty());
    window->close();
    settle();
    EXPECT_TRUE(windowOpen());
    EXPECT_EQ(popUpIn(stack), nullptr) << "no question while the battery flashes";

    // The cancellation shows "Exited by user"; the run's worker then ends with an error of its own.
    batteryUpdater->cancel();
    ASSERT_TRUE(showsPane("failContainer"));
    ASSERT_TRUE(eventually([&] { return !batteryUpdater->isBusy(); }));
    settle();
    EXPECT_FALSE(control<QLabel>("error_contents")->text().isEmpty());
    EXPECT_FALSE(ctl.closeRedirected());
    const QString file = control<QLabel>("filePathLbl")->text();
    press("restartFailBtn");
    EXPECT_EQ(pane(), QStringLiteral("startContainer"));
    EXPECT_EQ(control<QLabel>("filePathLbl")->text(), file);
    EXPECT_EQ(control<QProgressBar>("flashing")->value(), 0);
    EXPECT_TRUE(startEnabled());
}

// A Vessa 250: the warning pane without the charger; the run succeeds; CLOSE still cancels (the
// updater ends in EXITED_BY_USER) and the next window starts on the start pane.
TEST_F(BatteryFirmwareUpdateControllerTest, RunOfA250EndsOnSuccessAndCloseStillCancels)
{
    battery(1);
    liveStates({0xDD, 0xDD, 0xFF});
    ASSERT_TRUE(connectUnit());
    open();
    chooseArchive();
    ASSERT_TRUE(eventually([&] { return startEnabled(); }));
    press("startBtn");
    ASSERT_TRUE(showsPane("userAction250XNoDisconnectContainer"));
    EXPECT_FALSE(control<QWidget>("battery250XSpecificContainer")->isVisibleTo(window));
    press("userActionNoDisconnectContinueBtn");
    ASSERT_TRUE(showsPane("successContainer"));
    EXPECT_EQ(batteryUpdater->getState(), State::FINISHED_SUCCESSFULLY);
    EXPECT_FALSE(control<QPushButton>("successHintBtn")->isVisibleTo(window));
    press("closeSuccessBtn");
    EXPECT_FALSE(windowOpen());
    EXPECT_EQ(batteryUpdater->getState(), State::EXITED_BY_USER);

    open();
    EXPECT_EQ(pane(), QStringLiteral("startContainer"));
}

} // namespace
} // namespace gantrel::core::controllers
