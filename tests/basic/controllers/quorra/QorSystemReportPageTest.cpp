// The overview page on a simulated bike: the system report from the button to the PDF (dialog
// steps, keys, a comment typed and edited in its box and its limit, the PDF's module rows against
// the tiles, the line telling why the event log is missing, file names, the suffix and its
// overwrite question, failures on the console and in a pop-up, the success line), and
// the module tiles fed by the modules' parameter reads (serial numbers, the IoT and gear-sensor
// tiles by the motor's flags, the write-back of the gear-sensor flag), and the tiles of a module
// that leaves the bus or of a bus that goes.
#include "basic/BasicMainController.h"
#include "basic/controllers/quorra/QorProductInformationDataController.h"

#include "connectivity/CANManager.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "quorra/Challenge.h"
#include "quorra/QorSystem.h"
#include "quorra/QuorraKeys.h"
#include "quorra/display/Display.h"
#include "quorra/gearsensor/GearSensor.h"
#include "quorra/iot/IoTDevice.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorProperty.h"
#include "quorra/motor/parameters/MotorParam.h"
#include "quorra/motor/parameters/MotorParameter.h"
#include "quorra/parameters/Reader.h"
#include "support/core/ShellFixture.h"
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/SimulatedDisplay.h"
#include "support/quorra/SimulatedGearSensor.h"
#include "support/quorra/SimulatedIoT.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/TestKeyStore.h"
#include "utility/OutputConsole.h"

#include "support/utility/Eventually.h"

#include <functional>

#include <QFile>
#include <QLineEdit>
#include <QTextCursor>
#include <QRegularExpression>
#include <QPushButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <thread>
#include <variant>
#include <vector>

namespace gantrel::test {
namespace {

// The shared wait with a limit in milliseconds.
bool waitFor(const std::function<bool()>& condition, int limitMs = 20000)
{
    return gantrel::test::eventually(condition, std::chrono::milliseconds(limitMs));
}

namespace gq = ::gantrel::quorra;
using basic::controllers::QorProductInformationDataController;
using basic::controllers::QorSystemReportCollection;
using core::auth::AuthRoles;
using gq::ModuleState;
using gq::parameters::Value;
using MP = gq::motor::parameters::MotorParameter;
using M = QorProductInformationDataController::Module;
using namespace std::chrono_literals;

// Waits of the report that return at once; the pause can be held by the test.
class FastWaits : public QorSystemReportCollection::Waits
{
public:
    std::shared_future<void> hold;
    bool failPause = false;
    void awaitModule(QorSystemReportCollection::Module, QorSystemReportCollection::Latch&,
                     std::chrono::milliseconds) override
    {
    }
    bool pause(std::chrono::milliseconds, const std::function<bool()>&, std::mutex&, std::condition_variable&) override
    {
        if (hold.valid())
            hold.wait_for(10s);
        return !failPause;
    }
};

class TestPage : public QorProductInformationDataController
{
public:
    void attach(const std::shared_ptr<gq::QorSystem>& system, AuthRoles role)
    {
        m_qorSystem = system;
        m_motor = system->getMotor();
        m_display = system->getDisplay();
        m_battery = system->getBattery();
        m_torqueSensor = system->getTorqueSensor();
        m_iotDevice = system->getIoTDevice();
        m_gearSensor = system->getGearSensor();
        m_rangeExtender = system->getRangeExtender();
        m_role = role;
    }
    std::shared_ptr<FastWaits> waits = std::make_shared<FastWaits>();
    std::map<M, ModuleState> forced;
    std::optional<QString> chosen;
    QString proposed;
    bool replace = false;
    int questions = 0;
    int reportsMade = 0;

protected:
    ModuleState currentState(Module module) const override
    {
        const auto it = forced.find(module);
        return it != forced.end() ? it->second : QorProductInformationDataController::currentState(module);
    }
    std::shared_ptr<QorSystemReportCollection> makeSystemReport() override
    {
        ++reportsMade;
        static QorSystemReportCollection::Latch display, motor, battery, ts;
        return std::make_shared<QorSystemReportCollection>(
            QorSystemReportCollection::Modules{m_motor, m_display, m_battery, m_torqueSensor, m_iotDevice, m_gearSensor,
                                               m_rangeExtender},
            QorSystemReportCollection::Latches{&display, &motor, &battery, &ts}, role(), nullptr, waits);
    }
    std::optional<QString> chooseReportFile(const QString& proposedName) override
    {
        proposed = proposedName;
        return chosen;
    }
    bool confirmOverwrite(const QString&) override
    {
        ++questions;
        return replace;
    }
    QDate today() const override { return QDate(2025, 1, 5); }
};

class QorSystemReportPageTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
        gq::Challenge::global().resetForTesting();
        ASSERT_TRUE(test::quorra::TestKeyStore::install());
        core::helpers::ui::MaterialDialog::setDefaultTimings({0});
        core::ServiceGantrelApp::setup(core::GantrelVariant::BASIC, AuthRoles::BASIC);
        m_main = std::make_shared<basic::BasicMainController>();
        core::ServiceGantrelApp::prepare(m_main);
    }
    void TearDown() override
    {
        if (m_page && m_page->systemReport())
            m_page->systemReport()->requestStop();
        eventually([&] { return !m_page || !m_page->isCollecting(); }, std::chrono::milliseconds(5000));
        m_page.reset();
        delete m_view;
        m_system.reset();
        m_bike.reset();
        m_manager.reset();
        m_main.reset();
        gq::Challenge::global().resetForTesting();
        gq::QuorraKeys::resetForTesting();
        utility::OutputConsole::resetForTesting();
        ShellFixture::TearDown();
    }

    // `beforeConnect` runs once the system exists and before the motor connects (and reads its
    // production data).
    void buildBike(bool gearSensor = false, const std::function<void()>& beforeConnect = {})
    {
        using namespace test::quorra;
        m_bike = std::make_unique<SimulatedQuorraBike>();
        m_motor = &m_bike->add<SimulatedMotor>(SimulatedMotor::Options{});
        m_motor->setProductionData(QStringLiteral("1234567890123456"));
        m_motor->setTyped(MP::BIKE_NAME, Value{QStringLiteral("Demo")});
        m_motor->setTyped(MP::BIKE_SN, Value{QStringLiteral("A1")});
        m_bike->add<SimulatedDisplay>(m_displayOptions);
        if (gearSensor)
            m_bike->add<SimulatedGearSensor>(SimulatedGearSensor::Options{});
        m_manager = std::make_unique<connectivity::CANManager>(connectivity::CANManager::Dependencies{});
        m_system = std::make_shared<gq::QorSystem>(gq::QorSystem::Options{false, m_manager.get(), {}, {}});
        if (beforeConnect)
            beforeConnect();
        m_system->forceSetCANInterface(m_bike->toolEnd());
        ASSERT_TRUE(eventually([&] {
            return m_system->getMotor()->isAppConnected() && m_system->getDisplay()->isAppConnected()
                   && (!gearSensor || m_system->getGearSensor()->isConnected());
        }));
    }

    TestPage& open(AuthRoles role)
    {
        m_page = std::make_shared<TestPage>();
        m_view = QorProductInformationDataController::buildView();
        core::ViewLoader::resolveTexts(m_view, core::ServiceGantrelApp::getCoreBundle());
        m_page->attach(m_system, role);
        m_page->bindView(m_view);
        m_page->onLoad();
        m_page->onLayOut();
        m_view->resize(1400, 1000);
        m_view->show();
        return *m_page;
    }

    template <class W>
    W* find(const char* name) const
    {
        W* w = m_view->findChild<W*>(QLatin1String(name));
        if (!w && m_page->reportDialog())
            w = m_page->reportDialog()->findChild<W*>(QLatin1String(name));
        return w;
    }
    // The box the report dialog shows (exactly one of the two).
    QWidget* reportStep() const
    {
        auto* dialog = m_page->reportDialog();
        QWidget* shown = nullptr;
        for (const char* name : {"issueFacedBox", "readParametersWaitBox"})
            if (auto* box = dialog ? dialog->findChild<QWidget*>(QLatin1String(name)) : nullptr; box && !box->isHidden()) {
                EXPECT_EQ(shown, nullptr);
                shown = box;
            }
        return shown;
    }
    // Starts a report and waits for the comment step.
    void collect()
    {
        m_page->exportSystemReport();
        ASSERT_TRUE(m_page->reportDialog() && m_page->reportDialog()->isOpen());
        ASSERT_TRUE(eventually([&] { return !m_page->isCollecting(); }));
        ASSERT_EQ(reportStep()->objectName(), QStringLiteral("issueFacedBox"));
    }
    // With GANTREL_SHOT_DIR set (a run under Xvfb), the page goes to <dir>/<name>.png once the
    // events of `settle` (animations, deferred layouts) have run.
    void shot(const char* name, std::chrono::milliseconds settle = 0ms) const
    {
        const QString dir = qEnvironmentVariable("GANTREL_SHOT_DIR");
        if (dir.isEmpty())
            return;
        eventually([] { return false; }, settle);
        m_view->grab().save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
    }
    // How often the page printed the error line.
    qsizetype printed(const QString& line) const { return m_console->lines().count(QStringLiteral("E ") + line); }

    // The error pop-up whose heading is shown on the page, if any.
    bool errorShown(const QString& heading) const
    {
        for (auto* label : m_view->findChildren<QLabel*>())
            if (label->text() == heading && label->isVisible())
                return true;
        return false;
    }

    test::quorra::SimulatedDisplay::Options m_displayOptions;
    std::shared_ptr<test::quorra::CapturingConsole> m_console = std::make_shared<test::quorra::CapturingConsole>();
    std::shared_ptr<basic::BasicMainController> m_main;
    std::unique_ptr<test::quorra::SimulatedQuorraBike> m_bike;
    test::quorra::SimulatedMotor* m_motor = nullptr;
    std::unique_ptr<connectivity::CANManager> m_manager;
    std::shared_ptr<gq::QorSystem> m_system;
    std::shared_ptr<TestPage> m_page;
    QWidget* m_view = nullptr;
};

QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!p.waitForFinished(20000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(QorSystemReportPageTest, AReportFromTheButtonToThePdfWithTheComment)
{
    buildBike();
    open(AuthRoles::OEM);
    const std::size_t statusSubscribers = m_system->getMotor()->subscriberCount(gq::motor::MotorProperty::STATUS_1());
    collect();
    EXPECT_TRUE(m_page->reportDialog()->overlayClose());
    find<QPlainTextEdit>("issueFaced")->setPlainText(QStringLiteral("Rattles\nabove 20 km/h"));
    shot("overview_report_comment");
    m_page->chosen = tempPath(QStringLiteral("report"));

    m_page->saveSystemReport();

    EXPECT_EQ(m_page->proposed, QStringLiteral("250105_VELKO_Quorra_Demo_A1_system_report"));
    EXPECT_FALSE(m_page->reportDialog()->isOpen());
    const QString text = pdfText(tempPath(QStringLiteral("report.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("Rattles above 20 km/h"))) << text.left(400).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1234567890123456")));
    EXPECT_EQ(printed(QStringLiteral("Selected path is not valid")), 0);
    // The snapshot's subscriptions are gone once the comment step shows.
    EXPECT_EQ(m_system->getMotor()->subscriberCount(gq::motor::MotorProperty::STATUS_1()), statusSubscribers);
}

// The comment box has the keyboard focus once the comment step shows, in every report: keys
// typed at once, with no click, are the comment.
TEST_F(QorSystemReportPageTest, KeysTypedWithoutAClickGoToTheComment)
{
    buildBike();
    open(AuthRoles::OEM);
    collect();
    auto* box = find<QPlainTextEdit>("issueFaced");
    ASSERT_NE(box, nullptr);
    QWidget* focused = m_view->window()->focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClicks(focused, QStringLiteral("Rattles"));
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Rattles"));

    // Escape closes it from the comment; the next report's comment step has the focus again.
    QTest::keyClick(focused, Qt::Key_Escape);
    ASSERT_FALSE(m_page->reportDialog()->isOpen());
    collect();
    focused = m_view->window()->focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClicks(focused, QStringLiteral(" after rain"));
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Rattles after rain"));
}

QString pdfLayoutText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(20000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The comment box is a text box like any other: typed keys, Enter and Backspace edit it (Enter
// does not save from inside it), the 300-character limit holds for typing and pasting, and what
// was typed is what the PDF prints.
TEST_F(QorSystemReportPageTest, ATypedCommentIsEditedLikeAnyTextAndReachesThePdf)
{
    buildBike();
    open(AuthRoles::OEM);
    collect();
    auto* box = find<QPlainTextEdit>("issueFaced");
    box->clear();
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("Rattles"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("above 20 km/hx"));
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("Rattles\nabove 20 km/h"));
    EXPECT_TRUE(m_page->reportDialog()->isOpen()); // Enter in the box wrote a line, not the report
    // Typing and pasting stop at 300 characters.
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, QStringLiteral(" ") + QString(300, QLatin1Char('a')));
    EXPECT_EQ(box->toPlainText().size(), QorProductInformationDataController::COMMENT_LIMIT);
    const QString full = box->toPlainText();
    box->moveCursor(QTextCursor::Start);
    box->insertPlainText(QString(50, QLatin1Char('b')));
    EXPECT_EQ(box->toPlainText(), full); // a paste into a full box takes nothing
    box->moveCursor(QTextCursor::End);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(box, Qt::Key_Backspace);
    box->moveCursor(QTextCursor::Start);
    box->insertPlainText(QString(10, QLatin1Char('b'))); // what fits of a paste goes in where it was put
    EXPECT_EQ(box->toPlainText(), QString(5, QLatin1Char('b')) + full.left(295));
    m_page->chosen = tempPath(QStringLiteral("typed"));
    find<QPushButton>("btnSaveSystemRep")->click();
    const QString text = pdfText(tempPath(QStringLiteral("typed.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("Rattles above 20 km/h"))) << text.left(600).toStdString();
    EXPECT_EQ(printed(QStringLiteral("Selected path is not valid")), 0);
    EXPECT_TRUE(
        m_console->lines().contains(QStringLiteral("M System report saved: ") + tempPath(QStringLiteral("typed.pdf"))));

    // Escape is no text: it closes the dialog from inside the box, as from anywhere in it.
    collect();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(m_page->reportDialog()->isOpen());
}

// The PDF's type, firmware and hardware rows of motor and display read what the overview's tiles
// show, with a display whose board makes the tool correct its stored hardware version (as the
// workbench's does).
TEST_F(QorSystemReportPageTest, TheReportShowsTheModulesAsTheOverviewDoes)
{
    m_displayOptions.pcbSerial1 = 7569;
    buildBike();
    open(AuthRoles::OEM);
    // The corrected hardware version is what the display tells from then on.
    ASSERT_TRUE(eventually([&] { return find<QLineEdit>("lblDisplayHw")->text() == QStringLiteral("8"); }));
    collect();
    m_page->chosen = tempPath(QStringLiteral("modules.pdf"));
    m_page->saveSystemReport();
    const QString text = pdfLayoutText(tempPath(QStringLiteral("modules.pdf")));
    ASSERT_FALSE(text.isEmpty());
    const auto row = [&](const QString& label, const char* field) {
        const QString shown = find<QLineEdit>(field)->text();
        EXPECT_FALSE(shown.isEmpty()) << field;
        const QRegularExpression re(QRegularExpression::escape(label) + QStringLiteral(":\\s+")
                                    + QRegularExpression::escape(shown) + QStringLiteral("(\\s|$)"));
        EXPECT_TRUE(text.contains(re)) << label.toStdString() << " " << shown.toStdString() << "\n"
                                       << text.toStdString();
    };
    row(QStringLiteral("MOTOR TYPE"), "lblMotorType");
    row(QStringLiteral("FIRMWARE VERSION"), "lblMotorFw");
    row(QStringLiteral("FIRMWARE VERSION"), "lblDisplayFw");
    row(QStringLiteral("TYPE"), "lblDisplayType");
    // Hardware versions: the drive unit's row comes first, the display's on a later line.
    QStringList hardware;
    for (const auto& m : QRegularExpression(QStringLiteral("HARDWARE VERSION:\\s+(\\S+)")).globalMatch(text))
        hardware << m.captured(1);
    ASSERT_GE(hardware.size(), 2);
    EXPECT_EQ(hardware[0], find<QLineEdit>("lblMotorHw")->text());
    EXPECT_TRUE(hardware.contains(find<QLineEdit>("lblDisplayHw")->text())) << hardware.join(' ').toStdString();
}

// A report without the event log says why in a line after the title.
TEST_F(QorSystemReportPageTest, AReportWithoutTheEventLogSaysWhy)
{
    buildBike();
    const struct
    {
        AuthRoles role;
        const char* why;
    } cases[] = {{AuthRoles::BASIC, "reports made with the BASIC role leave it out"}, {AuthRoles::OEM, "is older than"}};
    for (const auto& c : cases) {
        open(c.role);
        collect();
        const QString path = tempPath(QStringLiteral("why%1.pdf").arg(static_cast<int>(c.role)));
        m_page->chosen = path;
        m_page->saveSystemReport();
        const QString text = pdfText(path).simplified();
        EXPECT_TRUE(text.contains(QStringLiteral("Event log not included"))) << text.left(600).toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.why))) << text.left(600).toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("EVENT LOG")));
        m_page.reset();
        delete m_view;
        m_view = nullptr;
    }
}

TEST_F(QorSystemReportPageTest, TheSuffixedNameIsAskedAboutOnlyWhenItWasAppended)
{
    buildBike();
    open(AuthRoles::OEM);
    collect();
    struct Case
    {
        const char* typed;
        const char* written;
        bool replace;
        int questions;
        bool overwritten;
    };
    const Case cases[] = {{"x", "x.pdf", false, 1, false},
                          {"x", "x.pdf", true, 1, true},
                          {"x.pdf", "x.pdf", false, 0, true},
                          {"x.PDF", "x.PDF.pdf", false, 1, false}};
    for (const Case& c : cases) {
        const QString written = tempPath(QLatin1String(c.written));
        QFile old(written);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old");
        old.close();
        m_page->questions = 0;
        m_page->replace = c.replace;
        m_page->chosen = tempPath(QLatin1String(c.typed));
        m_page->saveSystemReport();
        EXPECT_EQ(m_page->questions, c.questions) << c.typed;
        QFile after(written);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll() != "old", c.overwritten) << c.typed;
    }
}

TEST_F(QorSystemReportPageTest, NoChoiceOrAnUnwritablePlaceIsReportedAndWritesNothing)
{
    buildBike();
    open(AuthRoles::OEM);
    collect();
    QFile plain(tempPath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const std::optional<QString>& chosen :
         {std::optional<QString>(), std::optional<QString>(tempPath(QStringLiteral("plain/sub/report")))}) {
        m_console->clear();
        m_page->chosen = chosen;
        m_page->saveSystemReport();
        EXPECT_EQ(printed(QStringLiteral("Selected path is not valid")), 1);
        // A cancelled save dialog is no failure; a place that cannot be written is, in a pop-up.
        if (chosen)
            EXPECT_TRUE(eventually([&] { return errorShown(QStringLiteral("SYSTEM REPORT NOT SAVED")); }));
        else
            EXPECT_FALSE(errorShown(QStringLiteral("SYSTEM REPORT NOT SAVED")));
    }
    EXPECT_FALSE(QFile::exists(tempPath(QStringLiteral("plain/sub/report.pdf"))));
}

TEST_F(QorSystemReportPageTest, AFailedCollectionStillReachesTheCommentStepAndIsPrinted)
{
    buildBike();
    open(AuthRoles::OEM).waits->failPause = true;
    collect();
    EXPECT_EQ(1, printed(QStringLiteral("System report collection failed: System report collection interrupted")));
    // What was read before the failure is still written.
    m_page->chosen = tempPath(QStringLiteral("partial.pdf"));
    m_page->saveSystemReport();
    EXPECT_TRUE(QFile::exists(tempPath(QStringLiteral("partial.pdf"))));
}

TEST_F(QorSystemReportPageTest, KeysDoNothingWhileWaitingThenEnterSavesAndEscapeCloses)
{
    buildBike();
    auto& page = open(AuthRoles::OEM);
    std::promise<void> release;
    page.waits->hold = release.get_future().share();
    page.exportSystemReport();
    auto* dialog = page.reportDialog();
    ASSERT_TRUE(dialog && dialog->isOpen());
    EXPECT_EQ(reportStep()->objectName(), QStringLiteral("readParametersWaitBox"));
    EXPECT_FALSE(dialog->overlayClose());
    shot("overview_report_wait", 300ms);
    // The dialog handles keys as they are sent: what they did is done when keyClick returns.
    for (auto key : {Qt::Key_Return, Qt::Key_Escape})
        QTest::keyClick(dialog, key);
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_EQ(printed(QStringLiteral("Selected path is not valid")), 0);
    release.set_value();
    ASSERT_TRUE(eventually([&] { return !page.isCollecting(); }));

    QTest::keyClick(dialog, Qt::Key_Return); // saves: no file chosen
    EXPECT_EQ(1, printed(QStringLiteral("Selected path is not valid")));
    EXPECT_FALSE(dialog->isOpen());

    page.waits->hold = {};
    collect();
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isOpen());
    EXPECT_EQ(printed(QStringLiteral("Selected path is not valid")), 1); // Escape saved nothing
}

TEST_F(QorSystemReportPageTest, ABasicUserWhoseWindowIsBlockedGetsNoReport)
{
    buildBike();
    auto& page = open(AuthRoles::BASIC);
    int other = 0;
    ASSERT_TRUE(m_main->requestPriorityBlock(&other, false));
    page.exportSystemReport();
    EXPECT_EQ(page.reportsMade, 0);
    EXPECT_FALSE(page.reportDialog() && page.reportDialog()->isOpen());
    m_main->releasePriorityBlock(&other);

    // Free again: the report holds the block until the comment step.
    collect();
    EXPECT_EQ(page.reportsMade, 1);
    EXPECT_TRUE(m_main->requestPriorityBlock(&other, false));
    m_main->releasePriorityBlock(&other);
}

TEST_F(QorSystemReportPageTest, MotorFlagsDecideTheIoTAndGearSensorTiles)
{
    // The motor's production data holds the flags the bike agrees with before the motor
    // connects: the read on connecting (whose set the page is handed when it subscribes) and the
    // page's first read then write nothing into the cases below.
    auto connectReads = std::make_shared<std::atomic<int>>(0);
    buildBike(/*gearSensor=*/true, [&] {
        m_motor->setTyped(MP::ENABLE_IOT, Value{true});
        m_motor->setTyped(MP::ENABLE_GEAR_SENSOR, Value{true});
        m_system->getMotor()->registerSubscriber<gq::parameters::Parameters>(
            connectReads.get(), gq::motor::MotorProperty::PARAMETERS(),
            [connectReads](const gq::parameters::Parameters& set) {
                // Only a production-data read takes the facility.
                if (!std::holds_alternative<std::monostate>(
                        gq::parameters::Parameters::getReadValue(set, &MP::PRODUCTION_FACILITY)))
                    ++*connectReads;
            });
    });
    ASSERT_TRUE(eventually([&] { return connectReads->load() >= 1; }));
    m_system->getMotor()->removeSubscribers(connectReads.get(), {&gq::motor::MotorProperty::PARAMETERS()});
    // An odometer only the page's first read can find shows when that read has reached the page.
    const auto odometerShows = [&](int km) {
        return eventually([&] { return find<QLineEdit>("odometerLbl")->text().contains(QString::number(km)); });
    };
    m_motor->setTyped(MP::ODOMETER, Value{555.0});
    auto& page = open(AuthRoles::OEM);
    ASSERT_TRUE(odometerShows(555));
    const auto flagWrites = [&] {
        int n = 0;
        for (const auto& r : m_motor->requestsFor(gq::motor::parameters::MotorParam::EnGearSensor.getId()))
            n += r.write ? 1 : 0;
        return n;
    };
    const auto motorHoldsGearSensor = [&] {
        const auto v = m_motor->module().value(gq::motor::parameters::MotorParam::EnGearSensor.getId());
        return v && !v->empty() && v->front() != 0;
    };
    // The motor reads its flags; the answer reaches the page through its parameter property,
    // with an odometer of its own that shows once the page has handled it.
    const auto motorReports = [&](bool enIot, bool enGs, int km) {
        m_motor->setTyped(MP::ENABLE_IOT, Value{enIot});
        m_motor->setTyped(MP::ENABLE_GEAR_SENSOR, Value{enGs});
        m_motor->setTyped(MP::ODOMETER, Value{static_cast<double>(km)});
        bool complete = false;
        std::thread([&] {
            gq::parameters::Reader reader;
            reader.add({&MP::SERIAL_NUMBER, &MP::ENABLE_IOT, &MP::ENABLE_GEAR_SENSOR, &MP::ODOMETER});
            gq::parameters::Parameters set(std::move(reader));
            complete = m_system->getMotor()->readParameters(set);
        }).join();
        return complete && odometerShows(km);
    };
    struct Case
    {
        bool enIot, enGs;
        ModuleState iot, gs;
        bool iotShown, gsShown;
        int writes;
        int km;
    };
    const Case cases[] = {
        {true, true, ModuleState::DISCONNECTED, ModuleState::APP_CONNECTED, true, true, 0, 611},
        {false, true, ModuleState::BL_CONNECTED, ModuleState::APP_CONNECTED, true, true, 0, 622},   // IoT there: stays
        {false, true, ModuleState::DISCONNECTED, ModuleState::APP_CONNECTED, false, true, 0, 633},  // IoT lost: removed
        {false, false, ModuleState::DISCONNECTED, ModuleState::APP_CONNECTED, false, true, 1, 644}, // written back
        {false, false, ModuleState::DISCONNECTED, ModuleState::DISCONNECTED, false, false, 0, 677}, // removed, no write
    };
    int writes = flagWrites();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "EnIOT " << c.enIot << ", EnGearSensor " << c.enGs << ", gear sensor "
                                        << static_cast<int>(c.gs));
        page.forced[M::IOT] = c.iot;
        page.forced[M::GEAR_SENSOR] = c.gs;
        ASSERT_TRUE(motorReports(c.enIot, c.enGs, c.km));
        EXPECT_EQ(page.isTileShown(M::IOT), c.iotShown) << c.enIot << " " << static_cast<int>(c.iot);
        EXPECT_EQ(page.isTileShown(M::GEAR_SENSOR), c.gsShown) << c.enGs << " " << static_cast<int>(c.gs);
        // The page has handled the set, so a write it made is on its way. The write's answer is
        // not waited for by the page and carries the written flag: once the motor holds the flag,
        // has answered every request and its answers have reached the tool, no answer is left
        // for the next case's read to take.
        ASSERT_TRUE(eventually([&] {
            return flagWrites() - writes >= c.writes && (c.writes == 0 || motorHoldsGearSensor())
                   && m_motor->module().answerCount() >= m_motor->module().requestCount();
        }));
        ASSERT_TRUE(m_bike->toolEnd()->waitUntilDelivered());
        EXPECT_EQ(flagWrites() - writes, c.writes);
        writes = flagWrites();
    }
    EXPECT_EQ(find<QLineEdit>("lblMotorSN")->text(), QStringLiteral("1234567890123456"));
    page.forced.clear();
    shot("overview_tiles", 1200ms);
}

TEST_F(QorSystemReportPageTest, LayingThePageOutAgainAddsNoTileAndNoSubscription)
{
    buildBike();
    auto& page = open(AuthRoles::BASIC);
    const auto tiles = [&] {
        return find<QWidget>("quickAccessPane")->findChildren<QWidget*>(QStringLiteral("quickAccessTitle")).size();
    };
    const qsizetype first = tiles();
    const std::size_t beats = m_system->getMotor()->subscriberCount(gq::motor::MotorProperty::HEART_BEAT());
    const std::size_t reads = m_system->getMotor()->subscriberCount(gq::motor::MotorProperty::PARAMETERS());
    for (int i = 0; i < 3; ++i)
        page.onLayOut();
    EXPECT_EQ(first, 4); // live data, configuration, firmware update, calibration
    EXPECT_EQ(tiles(), first);
    EXPECT_EQ(m_system->getMotor()->subscriberCount(gq::motor::MotorProperty::HEART_BEAT()), beats);
    EXPECT_EQ(m_system->getMotor()->subscriberCount(gq::motor::MotorProperty::PARAMETERS()), reads);
}

TEST_F(QorSystemReportPageTest, WithTheBikeConnectedTheFirmwareNoticeShowsTheBikeState)
{
    buildBike();
    auto& page = open(AuthRoles::OEM);
    ASSERT_TRUE(
        eventually([&] { return m_system->isConnected() && find<QWidget>("exportSystemReportBtn")->isEnabled(); }));
    auto* state = find<QStackedWidget>("bikeStateStack");
    auto* values = find<QStackedWidget>("bikeValuesStack");
    EXPECT_EQ(state->currentWidget()->objectName(), QStringLiteral("noInternetStack"));
    EXPECT_EQ(values->currentWidget()->objectName(), QStringLiteral("bikeValues"));
    page.notify(core::NotificationType::FIRMWARE_UPDATE_AVAILABLE, false);
    EXPECT_EQ(state->currentWidget()->objectName(), QStringLiteral("bikeUpToDateLblStack"));
    page.notify(core::NotificationType::FIRMWARE_UPDATE_AVAILABLE, true);
    EXPECT_EQ(state->currentWidget()->objectName(), QStringLiteral("bundleUpdateBtnStack"));
    EXPECT_TRUE(find<QWidget>("exportSystemReportBtn")->isEnabled());
    // The installed-bundle guess reaches its field.
    EXPECT_TRUE(eventually([&] { return !find<QLineEdit>("bundleVersionLbl")->text().isEmpty(); }));
}

TEST_F(QorSystemReportPageTest, AMotorThatLeavesTheBusShowsNothingOfItselfUntilItIsBack)
{
    buildBike();
    auto& page = open(AuthRoles::BASIC);
    const char* identity[] = {"lblMotorType", "lblMotorFw", "lblMotorHw", "lblMotorSN"};
    const auto linkGlyph = [&] { return page.statusIcon(M::MOTOR)->property("glyph").toString(); };
    const auto filled = [&] {
        for (const char* name : identity)
            if (find<QLineEdit>(name)->text().isEmpty())
                return false;
        return find<QLineEdit>("lblMotorStatus")->text() == QStringLiteral("NORMAL");
    };
    ASSERT_TRUE(waitFor(filled));

    ASSERT_TRUE(m_bike->remove(m_motor));
    m_motor = nullptr;
    ASSERT_TRUE(waitFor([&] { return linkGlyph() == QStringLiteral("LINK_OFF"); }));
    for (const char* name : identity)
        EXPECT_EQ(find<QLineEdit>(name)->text(), QString()) << name;
    EXPECT_EQ(find<QLineEdit>("lblMotorStatus")->text(), QStringLiteral("NA"));
    // The display is still there: its tile keeps showing it.
    EXPECT_FALSE(find<QLineEdit>("lblDisplayType")->text().isEmpty());

    // The motor comes back with the same heart-beat: its tile is filled again.
    auto* motor = &m_bike->add<test::quorra::SimulatedMotor>(test::quorra::SimulatedMotor::Options{});
    motor->setProductionData(QStringLiteral("1234567890123456"));
    m_motor = motor;
    EXPECT_TRUE(waitFor([&] { return filled() && linkGlyph() == QStringLiteral("LINK"); }));
    EXPECT_EQ(find<QLineEdit>("lblMotorSN")->text(), QStringLiteral("1234567890123456"));
}

TEST_F(QorSystemReportPageTest, ADroppedBusEmptiesEveryTileAndTheReportUntilTheBikeIsBack)
{
    buildBike();
    auto& page = open(AuthRoles::BASIC);
    // The tiles of the simulated bike, each with the fields its module fills.
    const std::pair<M, std::vector<const char*>> tiles[] = {
        {M::MOTOR, {"lblMotorType", "lblMotorFw", "lblMotorHw", "lblMotorSN"}},
        {M::DISPLAY, {"lblDisplayType", "lblDisplayFw", "lblDisplayHw"}}};
    const char* statuses[] = {"lblMotorStatus", "lblDisplayStatus"};
    const auto filled = [&] {
        for (const auto& [module, fields] : tiles)
            for (const char* name : fields)
                if (find<QLineEdit>(name)->text().isEmpty())
                    return false;
        return find<QWidget>("exportSystemReportBtn")->isEnabled();
    };
    ASSERT_TRUE(waitFor(filled));

    m_system->forceSetCANInterface(nullptr);
    ASSERT_TRUE(waitFor([&] {
        return page.statusIcon(M::MOTOR)->property("glyph") == QStringLiteral("LINK_OFF")
               && page.statusIcon(M::DISPLAY)->property("glyph") == QStringLiteral("LINK_OFF")
               && !m_system->isConnected() && !find<QWidget>("exportSystemReportBtn")->isEnabled();
    }));
    for (const auto& [module, fields] : tiles)
        for (const char* name : fields)
            EXPECT_EQ(find<QLineEdit>(name)->text(), QString()) << name;
    for (const char* name : statuses)
        EXPECT_EQ(find<QLineEdit>(name)->text(), QStringLiteral("NA")) << name;
    EXPECT_FALSE(find<QWidget>("exportSystemReportBtn")->isEnabled());
    EXPECT_EQ(find<QStackedWidget>("bikeValuesStack")->currentWidget()->objectName(),
              QStringLiteral("bikeNotConnectedBlockStack"));

    m_system->forceSetCANInterface(m_bike->toolEnd());
    EXPECT_TRUE(waitFor(filled));
    EXPECT_EQ(find<QLineEdit>("lblMotorSN")->text(), QStringLiteral("1234567890123456"));
    EXPECT_EQ(find<QLineEdit>("lblMotorStatus")->text(), QStringLiteral("NORMAL"));
}

} // namespace
} // namespace gantrel::test
