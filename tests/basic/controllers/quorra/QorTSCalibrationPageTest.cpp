// The Quorra calibration page: the start button's rule over connection, role and the motor's
// flash status (also after leaving and entering again), the guide in the user's language (one
// guide however often the page is laid out) and the opener.
#include "basic/controllers/quorra/QorTSCalibrationController.h"

#include "core/ControllerRegistry.h"
#include "core/ServiceGantrelApp.h"
#include "core/ViewLoader.h"
#include "quorra/QorSystem.h"
#include "quorra/motor/Motor.h"
#include "quorra/motor/MotorFlashStatus.h"
#include "quorra/motor/MotorProperty.h"
#include "quorra/FirmwareType.h"
#include "quorra/ModuleType.h"
#include "quorra/QuorraKeys.h"
#include "quorra/VersionUtil.h"
#include "support/core/ShellFixture.h"
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/TestKeyStore.h"
#include "utility/OutputConsole.h"
#include "utility/PropertyChangeListener.h"

#include "support/utility/Eventually.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>

namespace gantrel::test {
namespace {

namespace gq = ::gantrel::quorra;
using basic::controllers::QorTSCalibrationController;
using core::auth::AuthRoles;
using gq::motor::MotorFlashStatus;

std::int64_t motorVersion(const char* text)
{
    return static_cast<std::int64_t>(
        gq::VersionUtil::constructVersion(gq::ModuleType::MOTOR_G4, gq::FirmwareType::APP, QString::fromLatin1(text)));
}

MotorFlashStatus statusWithFirmware(std::int64_t firmware)
{
    return MotorFlashStatus(firmware, QStringLiteral("1234567890123456"), true, gq::motor::FlashState::INTACT, 2200,
                            2200, 0, 25.0, 25.0);
}

// The page with the Quorra system handed in as the main controller would.
class Page : public QorTSCalibrationController
{
public:
    void attach(const std::shared_ptr<gq::QorSystem>& system)
    {
        m_qorSystem = system;
        m_motor = system->getMotor();
    }
};

class QorTSCalibrationPageTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        utility::OutputConsole::resetForTesting();
        utility::OutputConsole::init(m_console);
        gq::QuorraKeys::resetForTesting();
        ASSERT_TRUE(gq::QuorraKeys::install(quorra::TestKeyStore::keys()));
        gq::QorSystem::Options options;
        options.allInterfaceTypes = true;
        options.timings.tick = std::chrono::milliseconds(20);
        m_system = std::make_shared<gq::QorSystem>(options);
    }
    void TearDown() override
    {
        m_root.reset();
        m_page.reset();
        m_bike.reset();
        if (m_system)
            m_system->forceSetCANInterface(nullptr);
        m_system.reset();
        gq::QuorraKeys::resetForTesting();
        utility::OutputConsole::resetForTesting();
        core::ServiceGantrelApp::setRole(AuthRoles::BASIC);
        ShellFixture::TearDown();
    }

    Page& open(AuthRoles role, const QString& language = QStringLiteral("en"))
    {
        core::ServiceGantrelApp::setRole(role);
        m_page = std::make_unique<Page>();
        m_page->attach(m_system);
        m_page->setOpener([this] { ++m_opened; });
        QorTSCalibrationController::registerViews(m_loader);
        const auto bundle = core::helpers::MessageBundle::fromFile(
            QStringLiteral(GANTREL_TEST_SOURCE_DIR "/../src/core/assets/Bundles_%1.properties").arg(language), language);
        m_root.reset(m_loader.load(QorTSCalibrationController::VIEW, m_page.get(), bundle));
        m_root->show();
        m_page->onLayOut();
        return *m_page;
    }

    // A bike whose motor runs the firmware; the motor reads its flash status once connected.
    void plugIn(const char* firmware)
    {
        m_bike = std::make_unique<quorra::SimulatedQuorraBike>();
        quorra::SimulatedMotor::Options mo;
        mo.fwVersion = static_cast<std::uint32_t>(motorVersion(firmware));
        mo.heartBeatPeriod = std::chrono::milliseconds(30);
        // The motor holds its production data before the tool reaches the bus: the first read
        // of a motor that answered "invalid parameter" is never made again.
        m_bike->add<quorra::SimulatedMotor>(mo).setProductionData(QStringLiteral("1234567890123456"));
        m_system->forceSetCANInterface(m_bike->toolEnd());
        ASSERT_TRUE(eventually([&] {
            const auto status = m_system->getMotor()->getMotorFlashStatus();
            return m_system->isConnected() && status && status->fwVersion() == motorVersion(firmware);
        }));
    }
    void unplug()
    {
        m_system->forceSetCANInterface(nullptr);
        m_bike.reset();
        ASSERT_TRUE(eventually([&] { return !m_system->isConnected(); }));
    }

    // A subscriber taken after the page's: it gets each flash status after the page's subscriber
    // and on the same thread, so once it has seen a status the page has handled it.
    void watchFlashStatus()
    {
        m_seenStatus.reset();
        m_system->getMotor()->removeAllSubscribers(&m_marker);
        m_system->getMotor()->registerSubscriber<MotorFlashStatus>(
            &m_marker, gq::motor::MotorProperty::FLASH_STATUS(),
            [this](const MotorFlashStatus& s) { m_seenStatus = s; }, &m_marker);
    }
    // Waits until the page has handled the motor's present flash status.
    bool pageSawFlashStatus()
    {
        const auto wanted = m_system->getMotor()->getMotorFlashStatus();
        return wanted && eventually([&] { return m_seenStatus && m_seenStatus->fwVersion() == wanted->fwVersion(); });
    }
    // A listener taken after the page's: it hears each change of the system after the page's
    // listener, on the same thread, and counts on the UI thread the changes fired once the
    // system was no longer connected, from `m_countNotices` on (the page's update for them, if
    // any, has run by then).
    std::shared_ptr<utility::PropertyChangeListener> countDisconnectedNotices()
    {
        auto listener = utility::PropertyChangeListener::fromFunction([this](const utility::PropertyChangeEvent&) {
            if (m_countNotices && !m_system->isConnected())
                QMetaObject::invokeMethod(
                    &m_marker, [this] { ++m_disconnectedNotices; }, Qt::QueuedConnection);
        });
        m_system->addPropertyChangeListener(listener);
        return listener;
    }

    bool enabled() const
    {
        QCoreApplication::processEvents();
        return m_page->startButton()->isEnabled();
    }

    std::shared_ptr<quorra::CapturingConsole> m_console = std::make_shared<quorra::CapturingConsole>();
    std::unique_ptr<quorra::SimulatedQuorraBike> m_bike;
    std::shared_ptr<gq::QorSystem> m_system;
    core::ViewLoader m_loader;
    std::unique_ptr<Page> m_page;
    std::unique_ptr<QWidget> m_root;
    int m_opened = 0;
    QObject m_marker;
    std::optional<MotorFlashStatus> m_seenStatus;
    int m_disconnectedNotices = 0;
    std::atomic<bool> m_countNotices{false};
};

TEST(QorTSCalibrationRuleTest, TheStartRuleOverConnectionRoleAndFlashStatus)
{
    const std::optional<MotorFlashStatus> none;
    const auto fw = [](const char* text) { return std::optional(statusWithFirmware(motorVersion(text))); };
    const struct
    {
        const char* name;
        bool connected;
        AuthRoles role;
        std::optional<MotorFlashStatus> status;
        bool allowed;
    } rows[] = {
        {"no bike", false, AuthRoles::VELKO_SUPERUSER, fw("1.9"), false},
        {"BASIC without a status", true, AuthRoles::BASIC, none, false},
        {"BASIC with 1.9", true, AuthRoles::BASIC, fw("1.9"), true},
        {"BASIC with 1.5", true, AuthRoles::BASIC, fw("1.5"), true},
        {"BASIC with 1.6", true, AuthRoles::BASIC, fw("1.6"), false},
        {"BASIC with 1.7", true, AuthRoles::BASIC, fw("1.7"), false},
        {"DEALER with 1.8", true, AuthRoles::DEALER, fw("1.8"), false},
        {"DEALER with 2.0", true, AuthRoles::DEALER, fw("2.0"), true},
        {"OEM without a status", true, AuthRoles::OEM, none, true},
        {"VELKO_SERVICE with 1.7", true, AuthRoles::VELKO_SERVICE, fw("1.7"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QorTSCalibrationController::calibrationAllowed(row.connected, row.role, row.status), row.allowed);
    }
}

TEST_F(QorTSCalibrationPageTest, TheButtonFollowsTheBikeRoleAndFlashStatus)
{
    const struct
    {
        AuthRoles role;
        const char* firmware;
        bool enabled;
    } rows[] = {
        {AuthRoles::BASIC, "1.9", true},
        {AuthRoles::BASIC, "1.7", false},
        {AuthRoles::DEALER, "1.6", false},
        {AuthRoles::OEM_PRODUCTION, "1.7", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.firmware) + " role " + std::to_string(int(row.role)));
        open(row.role);
        watchFlashStatus();
        EXPECT_FALSE(enabled());
        plugIn(row.firmware);
        if (row.enabled)
            EXPECT_TRUE(eventually([&] { return enabled(); }));
        else {
            ASSERT_TRUE(pageSawFlashStatus());
            EXPECT_FALSE(enabled());
        }
        unplug();
        EXPECT_TRUE(eventually([&] { return !enabled(); }));
        m_system->getMotor()->removeAllSubscribers(&m_marker);
        m_root.reset();
        m_page.reset();
    }
}

TEST_F(QorTSCalibrationPageTest, ReEntryChecksAgainAtLayoutAndOnFlashStatusesOnly)
{
    Page& page = open(AuthRoles::BASIC);
    const auto notices = countDisconnectedNotices();
    plugIn("1.9");
    ASSERT_TRUE(eventually([&] { return enabled(); }));
    // Leaving ends the observation of the system; the flash-status subscription stays.
    ASSERT_TRUE(page.unLoad());
    m_countNotices = true;
    unplug();
    ASSERT_TRUE(eventually([&] { return m_disconnectedNotices > 0; })); // the system told of the loss
    EXPECT_TRUE(enabled());
    page.onLayOut();
    EXPECT_FALSE(enabled());
    // Back on the bike: the motor's new flash status enables the button.
    plugIn("1.9");
    EXPECT_TRUE(eventually([&] { return enabled(); }));
}

TEST_F(QorTSCalibrationPageTest, TheGuideFollowsTheLanguageAndIsReplacedOnEachLayout)
{
    const struct
    {
        const char* language;
        const char* heading;
    } rows[] = {{"de", "Vorbereitung:"}, {"en", "Preparation:"}, {"zh", "Preparation:"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        Page& page = open(AuthRoles::BASIC, QString::fromLatin1(row.language));
        for (int entry = 0; entry < 3; ++entry)
            page.onLayOut();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(m_root->findChildren<QWidget*>(QStringLiteral("qorTSCalibrationGuide")).size(), 1);
        auto* grid = m_root->findChild<QGridLayout*>(QStringLiteral("mainGrid"));
        ASSERT_NE(grid->itemAtPosition(0, 0), nullptr);
        EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), page.guide());
        auto* heading = page.guide()->findChild<QLabel*>(QStringLiteral("guidePreparationHeading"));
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->text(), QString::fromUtf8(row.heading));
        m_root.reset();
        m_page.reset();
    }
}

// On a page wider than the guide's text column, every wrapped text of the guide gets the height
// its lines need at the width it is shown at (the German "why" paragraph lost its last line).
TEST_F(QorTSCalibrationPageTest, TheGuideTextsAreNotCutOnAWidePage)
{
    for (const char* language : {"de", "en"}) {
        SCOPED_TRACE(language);
        Page& page = open(AuthRoles::BASIC, QString::fromLatin1(language));
        m_root->resize(1370, 900);
        QCoreApplication::sendPostedEvents();
        m_root->layout()->activate();
        const auto labels = page.guide()->findChildren<QLabel*>();
        ASSERT_FALSE(labels.isEmpty());
        for (QLabel* label : labels) {
            if (!label->wordWrap())
                continue;
            SCOPED_TRACE(label->objectName().toStdString());
            EXPECT_LE(label->width(), 800);
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        }
        m_root.reset();
        m_page.reset();
    }
}

TEST_F(QorTSCalibrationPageTest, TheEnabledButtonOpensTheWindowAndThePageIsRegistered)
{
    open(AuthRoles::VELKO_SUPERUSER);
    plugIn("2.0");
    ASSERT_TRUE(eventually([&] { return enabled(); }));
    QTest::mouseClick(m_page->startButton(), Qt::LeftButton);
    EXPECT_EQ(m_opened, 1);
    EXPECT_EQ(m_page->startButton()->text(), QStringLiteral("START"));

    QorTSCalibrationController::registerPage();
    EXPECT_NE(core::ControllerRegistry::instance().create(QorTSCalibrationController::CLASS_NAME), nullptr);
}

} // namespace
} // namespace gantrel::test
