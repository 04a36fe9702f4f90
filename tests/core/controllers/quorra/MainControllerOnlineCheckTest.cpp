// The main window's online firmware check against a loopback web service: what it announces
// for a bundle that cannot be used and for a bike that is not connected, and, in the live
// window on the simulated bike, which modules count as an update, how often the invitation
// shows and which second line it carries.
#include "core/Page.h"
#include "core/ServiceGantrelApp.h"
#include "core/controllers/MainController.h"
#include "core/helpers/ui/MaterialDialog.h"
#include "quorra/QorSystem.h"
#include "quorra/QuorraKeys.h"
#include "quorra/VersionUtil.h"
#include "quorra/battery/Battery.h"
#include "quorra/motor/Motor.h"
#include "quorra/torquesensor/TorqueSensor.h"
#include "support/quorra/SimulatedBattery.h"
#include "support/quorra/SimulatedMotor.h"
#include "support/quorra/SimulatedQuorraBike.h"
#include "support/quorra/SimulatedTorqueSensor.h"
#include "support/quorra/TestKeyStore.h"
#include "core/helpers/http/HttpsOps.h"
#include "core/process/quorra/FWUpdate/QorFWUpdater.h"
#include "core/controllers/TestMainControllers.h"
#include "support/core/ShellFixture.h"
#include "support/net/NetPeer.h"
#include "support/net/TestPki.h"
#include "support/utility/Eventually.h"
#include "utility/Secrets.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

using gantrel::core::NotificationType;
using gantrel::core::ServiceGantrelApp;
using gantrel::core::controllers::MainController;
using gantrel::core::helpers::http::HttpsOps;
using gantrel::core::process::FWUpdate::QorFWUpdater;
using gantrel::test::net::NetPeer;
using gantrel::test::net::TestPki;

namespace {

class Notices : public gantrel::core::Notifiable
{
public:
    void notify(NotificationType type, bool value) override { received.emplace_back(type, value); }
    std::vector<std::pair<NotificationType, bool>> received;
};

using gantrel::core::controllers::test::PlainMainController;
using gantrel::core::controllers::test::WindowMainController;

QString sha1(const QByteArray& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex());
}

const char* kLatest = "/website_api/v2/firmware/latest/?format=json&type=2";

class MainControllerOnlineCheckTest : public gantrel::test::ShellFixture
{
protected:
    static void SetUpTestSuite()
    {
        // The updater's working folder lives in this home.
        s_home = new QTemporaryDir();
        qputenv("HOME", s_home->path().toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete s_home;
        s_home = nullptr;
    }

    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(m_pki.ok()) << m_pki.diagnostics().toStdString();
        m_server = NetPeer::https(m_pki.server().cert, m_pki.server().key);
        ASSERT_TRUE(m_server->ok()) << m_server->output().toStdString();
        HttpsOps::setTrustSourcesForTesting(HttpsOps::TrustSources{HttpsOps::DEFAULT_SYSTEM_BUNDLE, m_pki.rootCa()});
        QFile f(tempPath("deployment.properties"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("webservice.baseUrl=" + m_server->base().toUtf8() + "\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        gantrel::utility::Secrets::setFilePathForTesting(f.fileName());
        for (const auto type :
             {NotificationType::FIRMWARE_UPDATE_AVAILABLE, NotificationType::FIRMWARE_UPDATE_NOT_REACHABLE})
            ServiceGantrelApp::registerNotifiable(type, m_notices);
    }
    void TearDown() override
    {
        HttpsOps::setTrustSourcesForTesting(std::nullopt);
        gantrel::utility::Secrets::setFilePathForTesting(gantrel::utility::Secrets::defaultFilePath());
        ShellFixture::TearDown();
    }

    // The service publishes a latest bundle whose manifest is `manifest`.
    void publish(const QByteArray& manifest)
    {
        const QJsonObject item{{"firmware_url", "/b/x.bundle"},
                               {"file_hash", sha1("bundle")},
                               {"firmware_manifest_url", "/m/x.json"},
                               {"firmware_manifest_hash", sha1(manifest)}};
        ASSERT_TRUE(m_server->setRoutes({
            {kLatest, QJsonObject{{"status", 200},
                                  {"body", QString::fromUtf8(QJsonDocument(QJsonObject{{"items", QJsonArray{item}}})
                                                                 .toJson(QJsonDocument::Compact))}}},
            {"/m/x.json", QJsonObject{{"status", 200}, {"body", QString::fromUtf8(manifest)}}},
        }));
        QorFWUpdater::getInstance()->checkForFWUpdate();
    }

    static inline QTemporaryDir* s_home = nullptr;
    TestPki m_pki;
    std::unique_ptr<NetPeer> m_server;
    std::shared_ptr<Notices> m_notices = std::make_shared<Notices>();
};

TEST_F(MainControllerOnlineCheckTest, BundleThatCannotBeUsedIsNotReachable)
{
    publish(R"({"version":1,"content":{"version":"1","entries":[]}})");
    ASSERT_NE(QorFWUpdater::getInstance()->getOnlineBundle(), nullptr);
    PlainMainController controller;
    controller.quorra().runOnlineCheck();
    ASSERT_TRUE(gantrel::test::eventually([&] { return !m_notices->received.empty(); }));
    EXPECT_EQ(m_notices->received,
              (std::vector<std::pair<NotificationType, bool>>{{NotificationType::FIRMWARE_UPDATE_NOT_REACHABLE, true}}));
}

TEST_F(MainControllerOnlineCheckTest, BikeWithoutModulesGetsNoNotice)
{
    publish(
        R"({"version":1,"content":{"version":"017","entries":[{"file_name":"app.bin","sha1_hash":"0000000000000000000000000000000000000000","fw-type":222002,"version":34078720}]}})");
    const auto bundle = QorFWUpdater::getInstance()->getOnlineBundle();
    ASSERT_NE(bundle, nullptr);
    ASSERT_TRUE(bundle->isValid());
    PlainMainController controller;
    controller.quorra().runOnlineCheck(); // runs on this thread: what it tells is told when it returns
    EXPECT_TRUE(m_notices->received.empty());
    EXPECT_FALSE(controller.quorra().isFirmwareUpdateNotifiedForSession());
}

// ---- In the live window, on the simulated bike -------------------------------------------

using gantrel::core::Page;
using gantrel::core::auth::AuthRoles;
using gantrel::quorra::ModuleType;
using gantrel::quorra::QorSystem;
using gantrel::quorra::VersionUtil;
using gantrel::test::quorra::SimulatedBattery;
using gantrel::test::quorra::SimulatedMotor;
using gantrel::test::quorra::SimulatedQuorraBike;
using gantrel::test::quorra::SimulatedTorqueSensor;
using namespace std::chrono_literals;

QByteArray manifestOf(int article, const QString& version, ModuleType type)
{
    const auto packed = VersionUtil::constructVersion(type, version);
    return QStringLiteral(R"({"version":1,"content":{"version":"017","entries":[{"file_name":"app.bin",)"
                          R"("sha1_hash":"0000000000000000000000000000000000000000","fw-type":%1,"version":%2}]}})")
        .arg(article)
        .arg(packed)
        .toUtf8();
}

std::uint32_t motorVersion(const char* text)
{
    return static_cast<std::uint32_t>(VersionUtil::constructVersion(ModuleType::MOTOR_G4, QString::fromLatin1(text)));
}

class OnlineCheckOnBikeTest : public MainControllerOnlineCheckTest
{
protected:
    void SetUp() override
    {
        MainControllerOnlineCheckTest::SetUp();
        gantrel::core::helpers::ui::MaterialDialog::setDefaultTimings({0});
        ServiceGantrelApp::setup(gantrel::core::GantrelVariant::BASIC, AuthRoles::BASIC);
        for (const auto type :
             {NotificationType::FIRMWARE_UPDATE_AVAILABLE, NotificationType::FIRMWARE_UPDATE_NOT_REACHABLE})
            ServiceGantrelApp::registerNotifiable(type, m_notices);
        gantrel::quorra::QuorraKeys::resetForTesting();
        gantrel::quorra::QuorraKeys::install(gantrel::test::quorra::TestKeyStore::keys());
        m_main = std::make_shared<WindowMainController>();
        m_main->setSlideDuration(1);
        ServiceGantrelApp::prepare(m_main);
        m_stage = new QMainWindow;
        ServiceGantrelApp::windowStart(m_stage);
        m_stage->show();
        ASSERT_TRUE(gantrel::test::eventually([&] { return m_main->getActivePage() != nullptr; }));
        // The window keeps following the system it was laid out with (never connected here);
        // the checks read the bike's.
        QorSystem::Options options;
        options.allInterfaceTypes = true;
        options.timings.tick = 50ms;
        m_system = std::make_shared<QorSystem>(options);
        m_system->forceSetCANInterface(m_bike.toolEnd());
        m_main->setRoot<gantrel::quorra::QorSystem>(m_system);
        m_main->quorra().setOnlineCheckClockForTesting([this] { return m_now; }, 300ms);
    }
    void TearDown() override
    {
        m_main->quorra().setOnlineCheckClockForTesting({}, 2000ms);
        m_bike.clear();
        m_system->forceSetCANInterface(nullptr);
        m_main->setRoot<gantrel::quorra::QorSystem>(nullptr);
        m_system.reset();
        m_main->releasePageTable();
        delete m_stage;
        m_main.reset();
        gantrel::quorra::QuorraKeys::resetForTesting();
        gantrel::core::helpers::ui::MaterialDialog::setDefaultTimings({});
        MainControllerOnlineCheckTest::TearDown();
    }

    // One check at the given time; whether it opened the invitation (closed again after). With
    // GANTREL_SCREENSHOT_DIR set, an invitation shown goes to <dir>/<shot>.png first.
    bool checkAt(qint64 now, const QString& shot = QString())
    {
        m_now = now;
        m_notices->received.clear();
        m_main->quorra().runOnlineCheck();
        QCoreApplication::processEvents();
        auto* invitation = m_main->quorra().dialogs().onlineDialog();
        const bool shown = invitation->isOpen();
        if (const QString dir = qEnvironmentVariable("GANTREL_SCREENSHOT_DIR");
            shown && !dir.isEmpty() && !shot.isEmpty())
            m_stage->grab().save(dir + QLatin1Char('/') + shot + QStringLiteral(".png"));
        invitation->close();
        QCoreApplication::processEvents();
        return shown;
    }
    std::optional<bool> announced() const
    {
        for (const auto& [type, value] : m_notices->received)
            if (type == NotificationType::FIRMWARE_UPDATE_AVAILABLE)
                return value;
        return std::nullopt;
    }
    QLabel* secondLine() const
    {
        return m_main->quorra().dialogs().onlineDialog()->findChild<QLabel*>(QStringLiteral("updateMsgLbl2"));
    }
    static bool bold(const QLabel* label)
    {
        return label->property("styleClass").toString().split(' ', Qt::SkipEmptyParts).contains("bold");
    }
    void waitConnected(const std::function<bool()>& modulesReady)
    {
        ASSERT_TRUE(gantrel::test::eventually([&] { return m_system->isConnected() && modulesReady(); }));
    }

    std::shared_ptr<WindowMainController> m_main;
    QMainWindow* m_stage = nullptr;
    SimulatedQuorraBike m_bike;
    std::shared_ptr<QorSystem> m_system;
    qint64 m_now = 1'000'000'000;
};

// Which bikes count as updatable by a bundle that holds only a torque-sensor application.
TEST_F(OnlineCheckOnBikeTest, ModulesOutsideTheirApplicationCountAsAnUpdate)
{
    publish(manifestOf(222002, QStringLiteral("2.8"), ModuleType::TORQUE_SENSOR));
    struct Case
    {
        const char* bike;
        std::function<void()> build;
        std::function<bool()> ready;
        bool update;
        bool blocked = false; // a priority block is held meanwhile
    };
    const Case cases[] = {
        {"battery in its bootloader", [&] { m_bike.add<SimulatedBattery>(SimulatedBattery::Options{.status = 0x80}); },
         [&] { return m_system->getBattery()->inBootloaderMode(); }, true},
        {"battery in its application", [&] { m_bike.add<SimulatedBattery>(SimulatedBattery::Options{}); },
         [&] { return m_system->getBattery()->isAppConnected(); }, false},
        {"battery in its bootloader while the window is blocked",
         [&] { m_bike.add<SimulatedBattery>(SimulatedBattery::Options{.status = 0x80}); },
         [&] { return m_system->getBattery()->inBootloaderMode(); }, false, true},
        {"torque sensor in its bootloader without a motor",
         [&] { m_bike.add<SimulatedTorqueSensor>(SimulatedTorqueSensor::Options{.status = 0x80}); },
         [&] { return m_system->getTorqueSensor()->inBootloaderMode(); }, false},
    };
    qint64 at = m_now;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bike);
        m_bike.clear();
        ASSERT_TRUE(gantrel::test::eventually([&] { return !m_system->isConnected(); }));
        c.build();
        waitConnected(c.ready);
        at += 400'000; // past the invitation's interval each time
        const int holder = 0;
        if (c.blocked) {
            ASSERT_TRUE(m_main->requestPriorityBlock(&holder, false));
        }
        EXPECT_EQ(checkAt(at), c.update);
        EXPECT_EQ(announced(), std::optional<bool>(c.update));
        m_main->releasePriorityBlock(&holder);
    }
}

TEST_F(OnlineCheckOnBikeTest, InvitationShowsAtMostOnceInFiveMinutes)
{
    publish(manifestOf(222002, QStringLiteral("2.8"), ModuleType::TORQUE_SENSOR));
    m_bike.add<SimulatedBattery>(SimulatedBattery::Options{.status = 0x80});
    waitConnected([&] { return m_system->getBattery()->inBootloaderMode(); });
    const qint64 first = m_now;
    EXPECT_TRUE(checkAt(first));
    EXPECT_FALSE(checkAt(first + 100'000));
    EXPECT_EQ(announced(), std::optional<bool>(true)); // announced on every check all the same
    EXPECT_FALSE(checkAt(first + 300'000));
    EXPECT_TRUE(checkAt(first + 301'000));
}

TEST_F(OnlineCheckOnBikeTest, Vessa480BatteryWithAnOldMotorGetsTheBoldLine)
{
    publish(manifestOf(212002, QStringLiteral("2.2"), ModuleType::MOTOR_G4));
    auto& motor = m_bike.add<SimulatedMotor>(SimulatedMotor::Options{.fwVersion = motorVersion("2.0")});
    // Reported to the cloud (flag 0x80) and in no need of the flash fix: no fix run holds the bike.
    motor.setProductionData(QStringLiteral("1234567890123456"), 0x0080);
    auto* battery = &m_bike.add<SimulatedBattery>(SimulatedBattery::Options{.typeCode = 7}); // VESSA480_C
    waitConnected([&] {
        return m_system->getMotor()->isAppConnected() && m_system->getBattery()->getType() == ModuleType::VESSA480_C;
    });
    EXPECT_TRUE(checkAt(m_now, QStringLiteral("online_invitation_vessa480")));
    EXPECT_EQ(secondLine()->text(),
              "Gantrel detected a firmware incompatibility with your Vessa 480 battery. Please update now!");
    EXPECT_TRUE(bold(secondLine()));

    // A Vessa 430 battery: the default line in normal weight, also after the bold showing.
    m_bike.remove(battery);
    m_bike.add<SimulatedBattery>(SimulatedBattery::Options{.typeCode = 1});
    waitConnected([&] { return m_system->getBattery()->getType() == ModuleType::VESSA430_S; });
    EXPECT_TRUE(checkAt(m_now + 301'000, QStringLiteral("online_invitation_default")));
    EXPECT_EQ(secondLine()->text(), "For best product experience, please update now!");
    EXPECT_FALSE(bold(secondLine()));
}

} // namespace
