// The main window's online firmware check against a loopback web service: what it announces
// for a bundle that cannot be used and for a bike that is not connected.
#include "core/ServiceGantrelApp.h"
#include "core/controllers/MainController.h"
#include "core/helpers/http/HttpsOps.h"
#include "core/process/FWUpdate/QorFWUpdater.h"
#include "support/core/ShellFixture.h"
#include "support/net/NetPeer.h"
#include "support/net/TestPki.h"
#include "utility/Secrets.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

class PlainMainController : public MainController
{
public:
    PageList getPages(std::optional<gantrel::core::auth::AuthRoles>, std::optional<ProductFamily>) const override { return {}; }
    void initLogger() override {}
    void reload() override {}
    gantrel::core::auth::User getLoggedInUser() const override { return {}; }
    void logout() override {}
    void updateFirmwareViaCAN() override {}
    void warnSessionExpired() override {}
    QString getPageTitle() const override { return {}; }
};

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
        for (const auto type : {NotificationType::FIRMWARE_UPDATE_AVAILABLE, NotificationType::FIRMWARE_UPDATE_NOT_REACHABLE})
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
            {kLatest, QJsonObject{{"status", 200}, {"body", QString::fromUtf8(QJsonDocument(QJsonObject{{"items", QJsonArray{item}}}).toJson(QJsonDocument::Compact))}}},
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
    controller.runOnlineCheck();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_notices->received.empty(); }, 5000));
    EXPECT_EQ(m_notices->received,
              (std::vector<std::pair<NotificationType, bool>>{{NotificationType::FIRMWARE_UPDATE_NOT_REACHABLE, true}}));
}

TEST_F(MainControllerOnlineCheckTest, BikeWithoutModulesGetsNoNotice)
{
    publish(R"({"version":1,"content":{"version":"017","entries":[{"file_name":"app.bin","sha1_hash":"0000000000000000000000000000000000000000","fw-type":222002,"version":34078720}]}})");
    const auto bundle = QorFWUpdater::getInstance()->getOnlineBundle();
    ASSERT_NE(bundle, nullptr);
    ASSERT_TRUE(bundle->isValid());
    PlainMainController controller;
    controller.runOnlineCheck();
    QTest::qWait(300);
    EXPECT_TRUE(m_notices->received.empty());
    EXPECT_FALSE(controller.isFirmwareUpdateNotifiedForSession());
}

} // namespace
