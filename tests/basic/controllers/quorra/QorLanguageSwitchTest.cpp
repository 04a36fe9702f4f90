// The Quorra pages in the program's main window on the whole simulated bike: live values taken
// and stopped, the display's event memory read, the product information shown; the language is
// changed to German and back, and each time the pages are relabelled and still show the same
// values, records and counter.
#include "basic/BasicMainController.h"
#include "basic/controllers/quorra/QorLiveDataController.h"
#include "basic/controllers/quorra/QorLogMemoryController.h"
#include "basic/controllers/quorra/QorProductInformationDataController.h"
#include "connectivity/CANManager.h"
#include "core/Page.h"
#include "core/ServiceGantrelApp.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "quorra/Challenge.h"
#include "quorra/QorCANMessage.h"
#include "quorra/QorSystem.h"
#include "quorra/QuorraKeys.h"
#include "support/basic/LanguageSwitch.h"
#include "support/basic/LogRecords.h"
#include "support/core/ShellFixture.h"
#include "support/quorra/SimulatedBattery.h"
#include "support/quorra/SimulatedDisplay.h"
#include "support/quorra/SimulatedEventLog.h"
#include "support/quorra/SimulatedGearSensor.h"
#include "support/quorra/SimulatedIoT.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/SimulatedRangeExtender.h"
#include "support/quorra/SimulatedTorqueSensor.h"
#include "support/quorra/TestKeyStore.h"
#include "support/utility/Eventually.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMap>
#include <gtest/gtest.h>

namespace gantrel::test::quorra {
namespace {

using basic::controllers::QorLiveDataController;
using basic::controllers::QorLogMemoryController;
using basic::controllers::QorProductInformationDataController;
using core::ServiceGantrelApp;
using core::auth::AuthRoles;
using core::helpers::ProductFamily;

// The firmware updater made by the program keeps its system until the program ends, and a system
// leaves its interface manager as it goes: the manager lasts as long.
connectivity::CANManager& interfaceManager()
{
    // Built on the first call and kept until the process exits, so every system made in this
    // binary shares the one manager. A fixture member would be gone after TearDown(), while a
    // system may still hold the raw pointer.
    static connectivity::CANManager manager{connectivity::CANManager::Dependencies{}};
    return manager;
}

// The edition's main controller with a signed-in VELKO_SERVICE technician (who sees the log page).
class ServiceMainController : public basic::BasicMainController
{
public:
    // The role has to agree with the one given to ServiceGantrelApp::setup() and with the one
    // pageOf() asks for; otherwise the pages searched would not be those of the signed-in user.
    core::auth::User getLoggedInUser() const override
    {
        core::auth::User user;
        user.name = QStringLiteral("service");
        user.role = AuthRoles::VELKO_SERVICE;
        return user;
    }
};

// Builds the whole program around a simulated bike: modules first, then the system on the bike's
// tool end, then the main controller and its window. The test body starts once the Quorra family
// is loaded and its slide has ended.
class QorLanguageSwitchTest : public ShellFixture
{
protected:
    // Three sectors of 15 records make 45. The expected counter texts in the test spell out 45, so
    // they have to change with this number.
    static constexpr int kRecords = 3 * 15;

    void SetUp() override
    {
        ShellFixture::SetUp();
        // The challenge is process-wide state, so it is reset both here and in TearDown() to keep
        // tests independent of each other.
        gantrel::quorra::Challenge::global().resetForTesting();
        // A failed assertion here leaves SetUp() at once and skips the test body, but TearDown()
        // still runs. That is why TearDown() checks m_main and m_system before using them.
        ASSERT_TRUE(TestKeyStore::install());
        core::helpers::ui::MaterialDialog::setDefaultTimings({0});
        ServiceGantrelApp::setup(core::GantrelVariant::BASIC, AuthRoles::VELKO_SERVICE);
        // The bike keeps the module; the pointer is only borrowed so that the test can send frames
        // from it.
        m_motor = &m_bike.add<SimulatedMotor>(SimulatedMotor::Options{});
        m_motor->setProductionData(QStringLiteral("1234567890123456"), 0x0080);
        m_display = &m_bike.add<SimulatedDisplay>(SimulatedDisplay::Options{.fwVersion = 0x02060100});
        m_bike.add<SimulatedBattery>();
        m_bike.add<SimulatedTorqueSensor>();
        m_bike.add<SimulatedIoT>();
        m_bike.add<SimulatedGearSensor>();
        m_bike.add<SimulatedRangeExtender>();
        SimulatedEventLog::Options log;
        log.oldest = 0;
        log.newest = 2;
        // The second argument differs for every record: sector 0 ends at +14, sector 1 starts at
        // +100 and sector 2 ends at +214, so no two sectors overlap.
        for (int s = 0; s < 3; ++s) {
            std::vector<std::vector<std::uint8_t>> records;
            for (int i = 0; i < kRecords / 3; ++i)
                records.push_back(logrecords::recordBytes(0x601101, 1706792700 + s * 100 + i, i, true));
            log.sectors[s] = logrecords::sectorImage(records);
        }
        m_bike.add<SimulatedEventLog>(std::move(log));
        m_system = std::make_shared<gantrel::quorra::QorSystem>(
            gantrel::quorra::QorSystem::Options{false, &interfaceManager(), {}, {}});
        // The system is connected after all modules have been added, so it finds the complete bike
        // from the start.
        m_system->forceSetCANInterface(m_bike.toolEnd());

        m_main = std::make_shared<ServiceMainController>();
        m_main->setRoot<gantrel::quorra::QorSystem>(m_system);
        // Short slides keep the many waits on isAnimationRunning() brief.
        m_main->setSlideDuration(5);
        ServiceGantrelApp::prepare(m_main);
        m_stage = new QMainWindow;
        m_stage->resize(1600, 1000);
        ServiceGantrelApp::windowStart(m_stage);
        QComboBox* families = m_main->familyCombo();
        ASSERT_NE(families, nullptr);
        // If no entry contains the text, findText() gives -1 and the combo box is left without a
        // selection; the wait below then reports the failure.
        families->setCurrentIndex(families->findText(QStringLiteral("QUORRA"), Qt::MatchContains));
        // Both conditions matter: the family may already be loaded while its slide is still
        // running.
        ASSERT_TRUE(eventually(
            [&] { return m_main->getLoadedSystem() == ProductFamily::QUORRA && !m_main->isAnimationRunning(); }));
    }
    void TearDown() override
    {
        // The order goes from the outside in: the page table, the window, the controller, and last
        // the system, which loses its interface before it is released.
        if (m_main)
            m_main->releasePageTable();
        delete m_stage;
        m_main.reset();
        if (m_system)
            m_system->forceSetCANInterface(nullptr);
        m_system.reset();
        gantrel::quorra::Challenge::global().resetForTesting();
        gantrel::quorra::QuorraKeys::resetForTesting();
        ShellFixture::TearDown();
    }
    // Returns null when the role has no page with that controller class, so callers check before
    // they use the result.
    std::shared_ptr<core::Page> pageOf(const QString& controllerClass) const
    {
        for (const auto& page : m_main->getPages(AuthRoles::VELKO_SERVICE, ProductFamily::QUORRA))
            if (page->controllerClass() == controllerClass)
                return page;
        return nullptr;
    }
    QWidget* show(const std::shared_ptr<core::Page>& page)
    {
        // The wait covers the page becoming active and the end of the slide. A null result means
        // that the time ran out.
        m_main->loadPage(page);
        if (!eventually([&] { return m_main->getActivePage() == page && !m_main->isAnimationRunning(); }))
            return nullptr;
        return page->loadedView();
    }
    // The texts of the live-value labels that show one.
    static QMap<QString, QString> liveValues(QWidget* view)
    {
        // Labels without text are left out, so a missing key means an empty label. The map is
        // ordered by object name, which makes two results comparable whatever order the labels are
        // found in.
        QMap<QString, QString> values;
        for (auto* label : view->findChildren<QLabel*>())
            if (label->objectName().endsWith(QLatin1String("Property")) && !label->text().isEmpty())
                values.insert(label->objectName(), label->text());
        return values;
    }

    SimulatedQuorraBike m_bike;
    SimulatedMotor* m_motor = nullptr;
    SimulatedDisplay* m_display = nullptr;
    std::shared_ptr<gantrel::quorra::QorSystem> m_system;
    std::shared_ptr<basic::BasicMainController> m_main;
    QMainWindow* m_stage = nullptr;
};

TEST_F(QorLanguageSwitchTest, ASwitchRelabelsThePagesAndKeepsValuesRecordsAndProductInformation)
{
    const auto livePage = pageOf(QorLiveDataController::CLASS_NAME);
    const auto logPage = pageOf(QorLogMemoryController::CLASS_NAME);
    const auto infoPage = pageOf(QorProductInformationDataController::CLASS_NAME);
    ASSERT_TRUE(livePage && logPage && infoPage);

    QWidget* live = show(livePage);
    ASSERT_NE(live, nullptr);
    auto* start = live->findChild<QAbstractButton*>(QStringLiteral("btnStart"));
    ASSERT_TRUE(eventually([&] { return start->isEnabled(); }));
    start->click();
    // A motor status frame (charge and more) and a display status frame (active).
    using CANID = gantrel::quorra::QorCANMessage::CANID;
    // Both frames are sent again on every poll, so one that arrives too early to be shown does no
    // harm. The second byte of the motor frame is the charge: 42 becomes "42 %".
    ASSERT_TRUE(eventually([&] {
        m_motor->sendFrame(CANID::MotorStatus1, {0x0a, 42, 0x3c, 0x09, 0x4b, 0xe7, 0x9c, 0xff});
        m_display->sendFrame(CANID::DispStatus, {0x01, 0x85, 0x84, 0x00, 0x78, 0x00, 0xe4, 0x0c});
        const auto values = liveValues(live);
        return values.value(QStringLiteral("lblBatteryRSOCProperty")) == QStringLiteral("42 %")
               && values.contains(QStringLiteral("lblSystemActiveProperty"));
    })) << QStringList(liveValues(live).keys()).join(',').toStdString();
    live->findChild<QAbstractButton*>(QStringLiteral("btnStop"))->click();
    // Label updates already queued before Stop run now. Otherwise one could arrive after
    // liveBefore is taken and look like a change made by the language switch.
    QCoreApplication::processEvents();
    const QMap<QString, QString> liveBefore = liveValues(live);

    QWidget* logs = show(logPage);
    ASSERT_NE(logs, nullptr);
    auto* logController = dynamic_cast<QorLogMemoryController*>(logPage->controller().get());
    ASSERT_TRUE(logController);
    auto* read = logs->findChild<QAbstractButton*>(QStringLiteral("btnReadLogs"));
    ASSERT_TRUE(eventually([&] { return read->isEnabled(); }));
    read->click();
    // Waiting for the end of reading alone could accept a partial result; the count must be 45 as
    // well. On failure the message shows how many records came.
    ASSERT_TRUE(eventually([&] { return !logController->isReading() && logController->inData().size() == kRecords; }))
        << logController->inData().size();
    QCoreApplication::processEvents();
    auto* list = logs->findChild<QListView*>(QStringLiteral("logsListView"));
    ASSERT_EQ(list->model()->rowCount(), kRecords);

    QWidget* info = show(infoPage);
    ASSERT_NE(info, nullptr);
    // On this page the values sit in line edits, although their object names start with "lbl"; a
    // search for QLabel would not find them.
    const auto field = [&](const char* name) { return info->findChild<QLineEdit*>(QLatin1String(name))->text(); };
    const char* const serials[] = {"lblMotorSN", "lblDisplaySN", "lblBatterySN", "lblIOTSN"};
    const auto infoValues = [&] {
        QStringList values;
        for (const char* name : serials)
            values << field(name);
        return values;
    };
    // An empty text compares equal to a null QString, so this waits until all four serial numbers
    // are filled.
    ASSERT_TRUE(eventually([&] { return !infoValues().contains(QString()); })) << infoValues().join('|').toStdString();
    const QStringList infoBefore = infoValues();

    struct Language
    {
        const char* code;
        const char* infoHeading;
        const char* liveHeading;
        const char* logHeading;
        const char* counter;
        const char* liveShortcut;
    };
    // German comes first and English second, so the second round proves the way back. Both rounds
    // compare with the values taken before the first switch.
    for (const Language& l :
         {Language{"de", "QUORRA PRODUKTINFORMATIONEN", "QUORRA LIVE-DATEN", "PROTOKOLLE", "Angezeigt: 45 Logs",
                   "LIVE-DATEN"},
          Language{"en", "QUORRA PRODUCT INFORMATION", "QUORRA LIVE DATA", "LOGS", "Showing: 45 logs", "LIVE DATA"}}) {
        SCOPED_TRACE(l.code);
        switchLanguage(QString::fromLatin1(l.code));
        ASSERT_TRUE(eventually([&] { return !m_main->isAnimationRunning(); }));
        EXPECT_EQ(m_main->getActivePage(), infoPage);
        // The views must be the same widgets as before, relabelled in place. These are assertions
        // because live, logs, info and list are used further down and would dangle if a view had
        // been rebuilt.
        ASSERT_EQ(infoPage->loadedView(), info);
        ASSERT_EQ(livePage->loadedView(), live);
        ASSERT_EQ(logPage->loadedView(), logs);
        EXPECT_EQ(info->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), QLatin1String(l.infoHeading));
        EXPECT_EQ(live->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), QLatin1String(l.liveHeading));
        EXPECT_EQ(logs->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(), QLatin1String(l.logHeading));
        // Several labels may share this object name; the first one found is expected to be the
        // shortcut to the live-data page.
        const auto shortcuts = info->findChildren<QLabel*>(QStringLiteral("quickAccessTitle"));
        ASSERT_FALSE(shortcuts.isEmpty());
        EXPECT_EQ(shortcuts.first()->text(), QLatin1String(l.liveShortcut));
        EXPECT_EQ(infoValues(), infoBefore);
        EXPECT_EQ(liveValues(live), liveBefore);
        EXPECT_EQ(logController->inData().size(), kRecords);
        EXPECT_EQ(list->model()->rowCount(), kRecords);
        // The counter is text built around a number, so it must change its words and still count
        // 45.
        EXPECT_EQ(logs->findChild<QLabel*>(QStringLiteral("logCounterLbl"))->text(), QLatin1String(l.counter));
    }
}

} // namespace
} // namespace gantrel::test::quorra
