// The Quorra single-module update window, loaded offscreen: its choices per role and module, the
// progress throttle, the state display, the image read off the UI thread and its cap, and runs
// of the real updater against a simulated motor (a stop while it waits for the bootloader; a run
// that another caller owns).
#include "core/controllers/quorra/QorFirmwareUpdateController.h"

#include "core/process/FWUpdate/FlashablePeer.h"
#include "core/process/quorra/FWUpdate/UpdaterFixture.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/controllers/ProgressThrottle.h"
#include "core/process/FWUpdate/FirmwareImageFile.h"
#include "core/process/quorra/FWUpdate/QorFWUpdateError.h"
#include "core/process/quorra/QuorraProcessContext.h"
#include "quorra/QorSystem.h"
#include "quorra/QuorraKeys.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/parameters/MotorParam.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/TestKeyStore.h"

#include "core/helpers/popups/PopUp.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "support/core/ShownErrorPopUp.h"
#include "support/utility/Eventually.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace gantrel::core::controllers {

using ::gantrel::test::eventually;
namespace {

using process::FWUpdate::QorFWUpdater;
using process::FWUpdate::test::FlashablePeer;
using process::FWUpdate::test::RecordingCaller;
using process::FWUpdate::test::UpdaterFixture;
using quorra::FirmwareType;
using quorra::ModuleType;
using State = QorFWUpdater::State;
using auth::AuthRoles;

class QorFirmwareUpdateControllerTest : public UpdaterFixture
{
protected:
    void SetUp() override
    {
        UpdaterFixture::SetUp();
        quorra::QuorraKeys::resetForTesting();
        quorra::QuorraKeys::install(gantrel::test::quorra::TestKeyStore::keys());
        quorra::QorSystem::Options options;
        options.allInterfaceTypes = true;
        options.timings.tick = std::chrono::milliseconds(50);
        m_system = std::make_shared<quorra::QorSystem>(options);
        m_system->forceSetCANInterface(m_bike.toolEnd());
        process::QuorraProcessContext::Providers providers;
        providers.qorSystem = [system = m_system] { return system; };
        process::QuorraProcessContext::install(providers);
        QorFWUpdater::Settings s = settings();
        s.timings.bootloaderCatchLimit = std::chrono::seconds(20);
        m_updater = makeUpdater(s);
    }
    void TearDown() override
    {
        m_window.reset();
        if (m_updater && m_updater->isBusy()) {
            m_updater->requestStop();
            m_updater->stopProcess();
            eventually([&] { return !m_updater->isBusy(); });
        }
        m_peer.reset();
        m_bike.clear();
        process::QuorraProcessContext::resetForTesting();
        m_system->forceSetCANInterface(nullptr);
        m_system.reset();
        quorra::QuorraKeys::resetForTesting();
        ServiceGantrelApp::setRole(AuthRoles::BASIC);
        UpdaterFixture::TearDown();
    }

    QorFirmwareUpdateController& open(AuthRoles role, const QByteArray& moreTexts = {})
    {
        ServiceGantrelApp::setRole(role);
        m_window = std::make_unique<QorFirmwareUpdateController>(m_updater);
        m_root.reset(m_loader.load(QorFirmwareUpdateController::VIEW, m_window.get(),
                                   helpers::MessageBundle::parse(
                                       "qor_fw_upd.waitingForBootloader=Waiting for Bootloader\n" + moreTexts, "en")));
        m_root->show();
        m_window->prepareView();
        return *m_window;
    }
    template <class T>
    T* control(const char* name) const
    {
        return m_root->findChild<T*>(QString::fromLatin1(name));
    }
    void selectModule(ModuleType type)
    {
        auto* combo = control<QComboBox>("moduleSelectionCombo");
        combo->setCurrentIndex(combo->findData(static_cast<int>(type)));
    }
    void selectType(FirmwareType type)
    {
        auto* combo = control<QComboBox>("fwTypeSelectionCombo");
        combo->setCurrentIndex(combo->findData(static_cast<int>(type)));
    }
    bool typeChooserVisible() const { return control<QWidget>("fwTypeSelectionCombo")->isVisible(); }
    QString panel() const { return m_window->frontPanel()->objectName(); }
    bool stopUsable() const { return control<QPushButton>("stopBtn")->isEnabledTo(m_root.get()); }
    // A motor that heart-beats in its application and never comes to its bootloader.
    void addStubbornMotor() { addMotor(false); }
    // A G4 motor in its application that comes to its bootloader on request, or never.
    void addMotor(bool entersBootloader)
    {
        gantrel::test::quorra::SimulatedMotor::Options o;
        o.heartBeatPeriod = std::chrono::milliseconds(0);
        auto& motor = m_bike.add<gantrel::test::quorra::SimulatedMotor>(o);
        m_simMotor = &motor;
        FlashablePeer::Options p;
        p.appVersion = 0x02058001;
        p.bootloaderVersion = 0x00090000;
        p.flashedAppVersion = 0x02058002;
        p.entersBootloader = entersBootloader;
        const auto go2bl = quorra::motor::parameters::MotorParam::Go2BL.getId();
        m_peer = std::make_unique<FlashablePeer>(m_bike, p,
                                                 [&motor, go2bl] { return int(motor.requestsFor(go2bl).size()); });
        ASSERT_TRUE(eventually([&] { return m_system->getMotor()->isAppConnected(); }));
    }
    // The question the window asks over its panels before it writes, or null while none shows.
    helpers::popups::PopUp* question() const
    {
        for (auto* dialog : control<QWidget>("panels")->findChildren<helpers::ui::MaterialDialog*>())
            if (auto* popUp = dialog->findChild<helpers::popups::PopUp*>(); popUp && dialog->isVisible())
                return popUp;
        return nullptr;
    }
    helpers::popups::PopUp* waitForQuestion() const
    {
        helpers::popups::PopUp* asked = nullptr;
        EXPECT_TRUE(eventually([&] { return (asked = question()) != nullptr; }));
        return asked;
    }
    // Waits for the question and answers it: write (the right button) or cancel (the left one).
    void answerQuestion(bool write)
    {
        helpers::popups::PopUp* asked = waitForQuestion();
        ASSERT_NE(asked, nullptr);
        QTest::mouseClick(write ? asked->rightButton() : asked->leftButton(), Qt::LeftButton);
        ASSERT_TRUE(eventually([&] { return question() == nullptr; }));
    }
    // The console's closing lines of update runs.
    QStringList closingLines() const { return m_console->lines().filter(QStringLiteral("Firmware update of ")); }
    QString imageFile(const QByteArray& bytes = QByteArray(2048, '\x5a'))
    {
        const QString path = m_files.filePath(QStringLiteral("motor.bin"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    // The window's image reads wait in m_reads until the test runs them.
    void holdBackReads(QorFirmwareUpdateController& window)
    {
        window.setRunAsync([this](std::function<void()> task) { m_reads.push_back(std::move(task)); });
    }
    // Runs the read held back first on a thread of its own.
    void runHeldBackRead()
    {
        ASSERT_FALSE(m_reads.empty());
        auto read = std::move(m_reads.front());
        m_reads.erase(m_reads.begin());
        std::thread(std::move(read)).join();
    }

    gantrel::test::quorra::SimulatedQuorraBike m_bike;
    std::shared_ptr<quorra::QorSystem> m_system;
    std::unique_ptr<FlashablePeer> m_peer;
    gantrel::test::quorra::SimulatedMotor* m_simMotor = nullptr;
    std::shared_ptr<QorFWUpdater> m_updater;
    ViewLoader m_loader;
    std::unique_ptr<QorFirmwareUpdateController> m_window;
    std::unique_ptr<QWidget> m_root;
    QTemporaryDir m_files;
    std::vector<std::function<void()>> m_reads;
};

// Role x module x type: the type chooser (superuser only, never for the hubs), the downgrade box
// (motor applications only; unchecked when it turns off) and the file filter (zip for the hubs).
TEST_F(QorFirmwareUpdateControllerTest, ChoicesFollowRoleModuleAndType)
{
    struct Row
    {
        AuthRoles role;
        ModuleType module;
        FirmwareType type;
        bool chooser;
        bool downgrade;
        const char* pattern;
    };
    const Row rows[] = {
        {AuthRoles::VELKO_SUPERUSER, ModuleType::MOTOR_F4, FirmwareType::APP, true, true, "*.bin"},
        {AuthRoles::VELKO_SUPERUSER, ModuleType::MOTOR_F4, FirmwareType::BOOTLOADER, true, false, "*.bin"},
        {AuthRoles::VELKO_SUPERUSER, ModuleType::VESSA480_C, FirmwareType::APP, true, false, "*.bin"},
        {AuthRoles::VELKO_SUPERUSER, ModuleType::GLIMRA_HUB, FirmwareType::APP, false, false, "*.zip"},
        {AuthRoles::VELKO_SUPERUSER, ModuleType::HARTH_HUB, FirmwareType::APP, false, false, "*.zip"},
        {AuthRoles::VELKO_SUPERUSER, ModuleType::TORQUE_SENSOR, FirmwareType::APP, true, false, "*.bin"},
        {AuthRoles::VELKO_PRODUCTION, ModuleType::MOTOR_G4, FirmwareType::APP, false, true, "*.bin"},
        {AuthRoles::VELKO_PRODUCTION, ModuleType::GLIMRA_HUB, FirmwareType::APP, false, false, "*.zip"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.role) << " " << quorra::toString(row.module).toStdString() << " "
                                        << quorra::toString(row.type).toStdString());
        auto& window = open(row.role);
        // The first choices are the motor and the application, with the box usable.
        EXPECT_EQ(window.selectedModule(), ModuleType::MOTOR_G4);
        EXPECT_EQ(window.selectedFirmwareType(), FirmwareType::APP);
        control<QCheckBox>("downgradeCheck")->setChecked(true);
        selectModule(row.module);
        if (row.chooser)
            selectType(row.type);
        EXPECT_EQ(typeChooserVisible(), row.chooser);
        EXPECT_EQ(window.selectedFirmwareType(), row.chooser ? row.type : FirmwareType::APP);
        EXPECT_EQ(control<QCheckBox>("downgradeCheck")->isEnabled(), row.downgrade);
        EXPECT_EQ(control<QCheckBox>("downgradeCheck")->isChecked(), row.downgrade);
        QStringList patterns;
        window.setFileDialog([&](helpers::CustomFileChooser& chooser, QWidget*) {
            for (const auto& filter : chooser.getExtensionFilters())
                patterns += filter.patterns();
            return std::optional<QString>();
        });
        window.chooseFile();
        EXPECT_EQ(patterns, QStringList{QString::fromLatin1(row.pattern)});
    }
}

TEST_F(QorFirmwareUpdateControllerTest, StartWaitsForAFileAndTakesTheFocus)
{
    auto& window = open(AuthRoles::VELKO_PRODUCTION);
    auto* start = control<QPushButton>("startBtn");
    EXPECT_FALSE(start->isEnabled());
    // A cancelled dialog keeps the earlier choice (none); a chosen file enables START.
    window.setFileDialog([](helpers::CustomFileChooser&, QWidget*) { return std::optional<QString>(); });
    window.chooseFile();
    EXPECT_FALSE(start->isEnabled());
    const QString file = imageFile();
    window.setFileDialog([&](helpers::CustomFileChooser&, QWidget*) { return std::optional<QString>(file); });
    window.chooseFile();
    EXPECT_TRUE(start->isEnabled());
    EXPECT_TRUE(start->hasFocus() || !QApplication::focusWindow());
    EXPECT_EQ(control<QLabel>("filePathLbl")->text(), QFileInfo(file).absoluteFilePath());
    // A file that has gone: START does nothing.
    QFile::remove(file);
    window.start();
    EXPECT_EQ(panel(), QStringLiteral("startContainer"));
    EXPECT_FALSE(m_updater->isBusy());
}

// Only a fraction that falls, is 0.0 or 1.0, or has grown by 0.01 passes.
TEST(ProgressThrottleTest, PassesFallsEndsAndStepsOfOnePercent)
{
    struct Row
    {
        std::vector<double> in;
        std::vector<double> out;
    };
    const Row rows[] = {
        {{0.004, 0.008, 0.011}, {0.011}},
        {{0.0, 0.004, 0.009, 0.011, 0.5, 0.2, 1.0}, {0.0, 0.011, 0.5, 0.2, 1.0}},
        {{0.01, 0.02, 0.025, 0.03}, {0.01, 0.02, 0.03}},
        {{0.999, 1.0, 1.0}, {0.999, 1.0, 1.0}},
    };
    for (const Row& row : rows) {
        ProgressThrottle throttle;
        std::vector<double> passed;
        for (double f : row.in)
            if (throttle.pass(f))
                passed.push_back(f);
        EXPECT_EQ(passed, row.out);
    }
}

// Fractions from the transfer thread reach the bar through the throttle, on the UI thread.
TEST_F(QorFirmwareUpdateControllerTest, TransferProgressMovesTheBarOnce)
{
    auto& window = open(AuthRoles::VELKO_SUPERUSER);
    auto* bar = control<QProgressBar>("flashing");
    std::vector<int> values;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { values.push_back(v); });
    std::thread transfer([caller = window.caller()] {
        for (double f : {0.004, 0.008, 0.011})
            caller->handleDeviceProgress(quorra::DeviceRole::MOTOR, f);
    });
    transfer.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(values, std::vector<int>{11});
}

// The state display: which panel is in front and whether STOP can be used.
TEST_F(QorFirmwareUpdateControllerTest, StatesChoosePanelAndStop)
{
    struct Row
    {
        State state;
        const char* panel;
        bool stop;
        const char* waitText;
    };
    const Row rows[] = {
        {State::WAITING_MOTOR_BOOTLOADER, "waitBLContainer", true, "Waiting for Bootloader"},
        {State::PERFORMING_PRE_DOWNGRADE_ACTIONS, "waitBLContainer", false,
         "Performing pre-downgrade procedure please wait..."},
        {State::WAITING_TS_BOOTLOADER, "waitBLContainer", true, "Waiting for Bootloader"},
        {State::FLASHING_TS_FIRMWARE, "flashContainer", false, nullptr},
        {State::WAITING_BATTERY_SOC, "flashContainer", false, nullptr},
        {State::PERFORMING_POST_DOWNGRADE_ACTIONS, "waitBLContainer", false,
         "Performing post-downgrade procedure please wait..."},
        {State::FINISHED_SUCCESSFULLY, "successContainer", false, nullptr},
        {State::IDLE, "successContainer", false, nullptr},
        {State::FINISHED_WITH_ERROR, "failContainer", false, nullptr},
    };
    auto& window = open(AuthRoles::VELKO_SUPERUSER);
    for (const Row& row : rows) {
        SCOPED_TRACE(QorFWUpdater::toString(row.state).toStdString());
        window.handleUpdateState(row.state);
        EXPECT_EQ(panel(), QString::fromLatin1(row.panel));
        EXPECT_EQ(stopUsable(), row.stop);
        if (row.waitText) {
            EXPECT_EQ(control<QLabel>("waitTextLbl")->text(), QString::fromLatin1(row.waitText));
        }
    }
    EXPECT_EQ(control<QLabel>("error_contents")->text(), QString());
    // BACK keeps the choices and returns to the start panel with an empty bar.
    control<QProgressBar>("flashing")->setValue(500);
    window.back();
    EXPECT_EQ(panel(), QStringLiteral("startContainer"));
    EXPECT_EQ(control<QProgressBar>("flashing")->value(), 0);
}

// START hands the image read to the pool and returns: while the read is held back the event
// loop turns, START stays disabled (a new module choice does not enable it, a second START reads
// nothing) and the updater has nothing. The bytes then start the run with the click's choices.
TEST_F(QorFirmwareUpdateControllerTest, StartReadsTheImageOffTheUiThread)
{
    auto& window = open(AuthRoles::VELKO_SUPERUSER);
    holdBackReads(window);
    const QByteArray image(2048, '\x3c');
    window.setChosenFile(imageFile(image));
    selectModule(ModuleType::TORQUE_SENSOR);
    auto* start = control<QPushButton>("startBtn");
    ASSERT_TRUE(start->isEnabled());
    start->click();

    ASSERT_EQ(m_reads.size(), 1u);
    EXPECT_TRUE(window.readingFile());
    EXPECT_FALSE(start->isEnabled());
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    EXPECT_TRUE(eventually([&] { return turned; }));
    selectModule(ModuleType::MOTOR_G4);
    EXPECT_FALSE(start->isEnabled());
    window.start();
    EXPECT_EQ(m_reads.size(), 1u);
    EXPECT_EQ(panel(), QStringLiteral("startContainer"));
    EXPECT_FALSE(m_updater->isBusy());
    EXPECT_FALSE(m_updater->getUpdateBundle());

    runHeldBackRead();
    ASSERT_TRUE(eventually([&] { return !window.readingFile(); }));
    answerQuestion(true); // the bike has no torque sensor
    ASSERT_TRUE(waitIdle(*m_updater));
    const auto bundle = m_updater->getUpdateBundle();
    ASSERT_TRUE(bundle);
    const auto* entry = bundle->getFirmware(ModuleType::TORQUE_SENSOR, FirmwareType::APP);
    ASSERT_TRUE(entry && entry->getImage());
    EXPECT_EQ(*entry->getImage(), image);
    EXPECT_TRUE(m_reads.empty());
}

// An image one byte over the cap (a sparse file) is refused before anything is sent: an error
// pop-up over the panels says why, the start panel stays with START usable, the updater never
// starts.
TEST_F(QorFirmwareUpdateControllerTest, AnImageOverTheCapIsRefusedWithAPopUp)
{
    auto& window = open(AuthRoles::VELKO_PRODUCTION);
    const QString path = m_files.filePath(QStringLiteral("huge.bin"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(process::FWUpdate::FirmwareImageFile::MAX_SIZE + 1));
    }
    window.setChosenFile(path);
    control<QPushButton>("startBtn")->click();
    helpers::popups::ErrorPopUp* error = nullptr;
    ASSERT_TRUE(eventually([&] { return (error = test::shownErrorPopUp(control<QWidget>("panels"))) != nullptr; }));
    EXPECT_TRUE(error->contentLabel()->text().contains(QStringLiteral("is larger than 16777216 bytes")))
        << error->contentLabel()->text().toStdString();
    EXPECT_FALSE(window.readingFile());
    EXPECT_TRUE(control<QPushButton>("startBtn")->isEnabled());
    EXPECT_EQ(panel(), QStringLiteral("startContainer"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_updater->isBusy());
    EXPECT_FALSE(m_updater->getUpdateBundle()) << "nothing was handed to the updater";
    EXPECT_TRUE(m_console->lines().filter(QStringLiteral("The firmware file could not be read: ")).size() == 1)
        << m_console->lines().join('\n').toStdString();
}

// A window closed while its image is read starts nothing when the bytes come back.
TEST_F(QorFirmwareUpdateControllerTest, AWindowClosedDuringTheReadStartsNothing)
{
    auto& window = open(AuthRoles::VELKO_PRODUCTION);
    holdBackReads(window);
    window.setChosenFile(imageFile());
    control<QPushButton>("startBtn")->click();
    ASSERT_EQ(m_reads.size(), 1u);
    window.close();
    runHeldBackRead();
    ASSERT_TRUE(eventually([&] { return !window.readingFile(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_updater->isBusy());
    EXPECT_FALSE(m_updater->getUpdateBundle());
}

// The real updater against a motor that never comes to its bootloader: START shows the wait,
// STOP ends the run as stopped by the user, and no report goes to the object store.
TEST_F(QorFirmwareUpdateControllerTest, StopWhileWaitingEndsExitedByUser)
{
    addStubbornMotor();
    auto& window = open(AuthRoles::VELKO_PRODUCTION);
    const QString file = imageFile();
    window.setChosenFile(file);
    control<QPushButton>("startBtn")->click();
    EXPECT_TRUE(eventually([&] { return panel() == QStringLiteral("waitBLContainer"); }));
    ASSERT_TRUE(eventually([&] { return m_updater->getState() == State::WAITING_MOTOR_BOOTLOADER; }));
    ASSERT_TRUE(eventually([&] { return stopUsable(); }));
    EXPECT_TRUE(window.ownsRun());
    control<QPushButton>("stopBtn")->click();
    ASSERT_TRUE(eventually([&] { return panel() == QStringLiteral("failContainer"); }));
    EXPECT_EQ(control<QLabel>("error_contents")->text(), QStringLiteral("Exited by user"));
    ASSERT_TRUE(eventually([&] { return !m_updater->isBusy(); }));
    EXPECT_TRUE(m_uploader.uploads.empty());
    // RETRY returns to the start panel with the file kept.
    control<QPushButton>("restartFailBtn")->click();
    EXPECT_EQ(panel(), QStringLiteral("startContainer"));
    EXPECT_EQ(window.chosenFile(), file);
}

// Failed runs of the real updater list what they stored under the failure panel's heading, one
// line each (level in the window's language, code, text), the second run's list in place of the
// first's: a motor that is not on the bus (stored as a warning, but it ended the run: an error),
// then one that never comes to its bootloader.
TEST_F(QorFirmwareUpdateControllerTest, AFailedRunListsItsStoredErrors)
{
    using process::FWUpdate::QorFWUpdateError;
    using E = QorFWUpdateError::E;
    m_updater = makeUpdater(); // the bootloader wait gives up within 1.5 s
    auto& window = open(AuthRoles::VELKO_PRODUCTION, "qor_fw_upd.error=Fehler\nqor_fw_upd.warning=Warnung\n");
    window.setChosenFile(imageFile());
    const auto failsWith = [&](const QString& line) {
        ASSERT_TRUE(control<QPushButton>("startBtn")->isEnabled());
        control<QPushButton>("startBtn")->click();
        if (!m_system->getMotor()->isConnected())
            answerQuestion(true);
        ASSERT_TRUE(eventually([&] { return panel() == QStringLiteral("failContainer"); }));
        EXPECT_EQ(control<QLabel>("error_contents")->text(), line);
        ASSERT_TRUE(eventually([&] { return !m_updater->isBusy(); }));
        control<QPushButton>("restartFailBtn")->click();
    };

    failsWith(QStringLiteral("Fehler ") + QorFWUpdateError(E::MOTOR_NOT_DETECTED).getGlobalCode()
              + QStringLiteral(": The motor was not detected"));
    ASSERT_FALSE(HasFatalFailure());
    addStubbornMotor();
    failsWith(QStringLiteral("Fehler ") + QorFWUpdateError(E::MOTOR_BOOTLOADER_NOT_ACTIVATED).getGlobalCode()
              + QStringLiteral(": The motor bootloader could not be activated"));
    EXPECT_TRUE(m_uploader.uploads.empty());
}

// A run that another caller owns: this window's START waits, and its STOP and CLOSE leave the
// run alone.
// The success and failure icons are green and red, drawn with the icon font or not.
TEST_F(QorFirmwareUpdateControllerTest, ResultIconsAreGreenAndRed)
{
    open(AuthRoles::BASIC);
    EXPECT_TRUE(control<QLabel>("successIcon")->styleSheet().contains(QStringLiteral("#8bb63c")))
        << control<QLabel>("successIcon")->styleSheet().toStdString();
    EXPECT_TRUE(control<QLabel>("failIcon")->styleSheet().contains(QStringLiteral("#d32f2f")))
        << control<QLabel>("failIcon")->styleSheet().toStdString();
}

TEST_F(QorFirmwareUpdateControllerTest, StopAndCloseOfANonOwnerChangeNothing)
{
    addStubbornMotor();
    auto other = std::make_shared<RecordingCaller>();
    ASSERT_TRUE(m_updater->start(other, QByteArray(512, '\x11'), ModuleType::MOTOR_G4, FirmwareType::APP,
                                 std::numeric_limits<std::int64_t>::max(), false));
    ASSERT_TRUE(other->waitFor(State::WAITING_MOTOR_BOOTLOADER));
    auto& window = open(AuthRoles::VELKO_SUPERUSER);
    window.setChosenFile(imageFile());
    window.start();
    // Once the image is back the refused start leaves the window waiting.
    ASSERT_TRUE(eventually([&] { return !window.readingFile(); }));
    EXPECT_EQ(panel(), QStringLiteral("waitBLContainer"));
    EXPECT_FALSE(window.ownsRun());
    window.stop();
    window.close();
    // STOP and CLOSE reach the updater as they are called, and what the close posted (deferred
    // deletes included) runs now: a stop either made is requested by then.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_updater->isStopRequested());
    EXPECT_TRUE(m_updater->isBusy());
    EXPECT_EQ(m_updater->getCaller(), other);
    EXPECT_EQ(m_updater->getState(), State::WAITING_MOTOR_BOOTLOADER);
}

// A module the bike reports as another type, or does not report at all, is named in a question
// before anything is sent: CANCEL sends no frame; WRITE ANYWAY starts the run, which ends on what
// the run found, as an error, the refused file naming its type and the bike's.
TEST_F(QorFirmwareUpdateControllerTest, AnotherTypeOrAnAbsentModuleIsWrittenOnlyOnTheTechniciansWord)
{
    using process::FWUpdate::QorFWUpdateError;
    using E = QorFWUpdateError::E;
    const struct
    {
        const char* name;
        ModuleType chosen;
        const char* heading;
        const char* body;
        QString ending;
    } rows[] = {
        {"motor F4 file on a G4 motor", ModuleType::MOTOR_F4, "OTHER MODULE TYPE",
         "The Motor on the bike reports the type Motor G4, the chosen firmware is for Motor F4.\nWrite it all the same?",
         QStringLiteral("Error ") + QorFWUpdateError(E::BUNDLE_HAS_NO_FW_FOR_MOTOR_TYPE).getGlobalCode()
             + QStringLiteral(": The file motor.bin holds firmware for Motor F4, the Motor on the bike reports the "
                              "type Motor G4: nothing was written.")},
        {"no torque sensor", ModuleType::TORQUE_SENSOR, "MODULE NOT FOUND",
         "No Torque Sensor is heard on the bike: it sends no heart-beat.\nWrite the Torque Sensor firmware all the same?",
         QStringLiteral("Error ") + QorFWUpdateError(E::TS_NOT_DETECTED).getGlobalCode()
             + QStringLiteral(": The torque sensor was not detected")},
    };
    addStubbornMotor();
    const int go2bl = quorra::motor::parameters::MotorParam::Go2BL.getId();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto& window = open(AuthRoles::VELKO_SUPERUSER);
        window.setChosenFile(imageFile());
        selectModule(row.chosen);
        // The tool's own reads of a module that just came (or came back) are over first.
        m_bike.toolEnd()->setRecording(true);
        std::size_t written = 0;
        ASSERT_TRUE(eventually(
            [&] {
                // A second without a frame: a slow (sanitized) build still reads a module that
                // just came in bursts further apart than a few hundred milliseconds.
                const std::size_t before = m_bike.toolEnd()->writtenFrames().size();
                QTest::qWait(1000);
                written = m_bike.toolEnd()->writtenFrames().size();
                return written == before;
            },
            std::chrono::seconds(10)));
        const auto bundleBefore = m_updater->getUpdateBundle();
        control<QPushButton>("startBtn")->click();
        auto* asked = waitForQuestion();
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->headerLabel()->text(), QString::fromLatin1(row.heading));
        EXPECT_EQ(asked->contentLabel()->text(), QString::fromLatin1(row.body));
        QTest::mouseClick(asked->leftButton(), Qt::LeftButton);
        ASSERT_TRUE(eventually([&] { return question() == nullptr; }));
        QTest::qWait(50); // the bike keeps talking; the tool says nothing
        EXPECT_EQ(m_bike.toolEnd()->writtenFrames().size(), written) << "no frame went out";
        EXPECT_FALSE(m_updater->isBusy());
        EXPECT_EQ(m_updater->getUpdateBundle(), bundleBefore) << "the updater was not started";
        EXPECT_EQ(panel(), QStringLiteral("startContainer"));
        m_bike.toolEnd()->setRecording(false);

        control<QPushButton>("startBtn")->click();
        answerQuestion(true);
        ASSERT_TRUE(eventually([&] { return panel() == QStringLiteral("failContainer"); })) << panel().toStdString();
        EXPECT_EQ(control<QLabel>("error_contents")->text(), row.ending);
        ASSERT_TRUE(waitIdle(*m_updater));
        ASSERT_NE(m_updater->getUpdateBundle(), bundleBefore) << "WRITE ANYWAY started the run";
        EXPECT_EQ(m_simMotor->requestsFor(go2bl).size(), 0u) << "the motor was never asked into its bootloader";
        m_window.reset();
        m_root.reset();
    }
}

// Every run ends with one line on the console: the module type, the firmware type and the file,
// then success, or the failure with the error that ended it.
TEST_F(QorFirmwareUpdateControllerTest, EveryRunEndsWithOneClosingLine)
{
    using process::FWUpdate::QorFWUpdateError;
    using E = QorFWUpdateError::E;
    const struct
    {
        const char* name;
        bool motorEntersBootloader;
        bool stop;
        QString ending;
    } rows[] = {
        {"written", true, false, QStringLiteral("finished successfully")},
        {"no bootloader", false, false,
         QStringLiteral("failed: Error ") + QorFWUpdateError(E::MOTOR_BOOTLOADER_NOT_ACTIVATED).getGlobalCode()
             + QStringLiteral(": The motor bootloader could not be activated")},
        {"stopped", false, true, QStringLiteral("failed: Exited by user")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The peer follows the motor's requests on a thread of its own: it goes before the motor.
        m_peer.reset();
        m_bike.clear();
        m_updater = makeUpdater(); // the bootloader wait gives up within 1.5 s
        addMotor(row.motorEntersBootloader);
        auto& window = open(AuthRoles::VELKO_PRODUCTION);
        const QString file = imageFile();
        window.setChosenFile(file);
        const int before = closingLines().size();
        control<QPushButton>("startBtn")->click();
        if (row.stop) {
            ASSERT_TRUE(eventually([&] { return m_updater->getState() == State::WAITING_MOTOR_BOOTLOADER; }));
            window.stop();
        }
        ASSERT_TRUE(eventually([&] { return closingLines().size() > before; }, std::chrono::seconds(30)));
        ASSERT_TRUE(waitIdle(*m_updater, std::chrono::seconds(30)));
        const QStringList lines = closingLines().mid(before);
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        // A success is a message, a failure an error line.
        EXPECT_TRUE(lines.front().startsWith(row.ending.startsWith(QLatin1String("finished")) ? "M " : "E "));
        EXPECT_TRUE(lines.front().endsWith(
            QStringLiteral("Firmware update of Motor G4 %1 from ").arg(quorra::toString(FirmwareType::APP))
            + QFileInfo(file).absoluteFilePath() + QStringLiteral(": ") + row.ending))
            << lines.front().toStdString();
        m_window.reset();
        m_root.reset();
    }
}

} // namespace
} // namespace gantrel::core::controllers
