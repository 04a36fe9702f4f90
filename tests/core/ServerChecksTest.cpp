// The shell's two checks against the maker's web service, through the real HTTPS client and a
// loopback server: the newer-tool check and the online bundle check at Quorra family load.
#include "core/ServiceGantrelApp.h"
#include "core/controllers/MainController.h"
#include "core/controllers/quorra/QorMainDuties.h"
#include "core/helpers/http/HttpsOps.h"
#include "support/core/ShellFixture.h"
#include "support/quorra/CapturingConsole.h"
#include "support/net/NetPeer.h"
#include "support/net/TestPki.h"
#include "utility/OutputConsole.h"
#include "utility/Secrets.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTest>

using gantrel::core::ServiceGantrelApp;
using gantrel::core::controllers::MainController;
using gantrel::core::controllers::QorMainDuties;
using gantrel::core::helpers::http::HttpsOps;
using gantrel::test::net::NetPeer;
using gantrel::test::net::TestPki;

// Runs the newer-tool check and the online bundle check against an HTTPS peer on the loopback
// interface. SetUp ties three things together: the peer's certificate, the client's trust sources,
// and a deployment file that names the peer's base address. A test then sets the peer's routes,
// runs a check and reads the outcome from static getters, a return value, the console or a notice.
// The trust sources and the secrets path are process-wide, so TearDown resets both before the base
// fixture ends.
class ServerChecksTest : public gantrel::test::ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // A fatal failure here skips the test body, but TearDown still runs, so TearDown must not
        // use m_server, which may still be null.
        ASSERT_TRUE(m_pki.ok()) << m_pki.diagnostics().toStdString();
        m_server = NetPeer::https(m_pki.server().cert, m_pki.server().key);
        ASSERT_TRUE(m_server->ok()) << m_server->output().toStdString();
        // Adds the fixture's own root to the system bundle. Without it the handshake with the peer
        // is refused, as the end of the first test shows.
        HttpsOps::setTrustSourcesForTesting(HttpsOps::TrustSources{HttpsOps::DEFAULT_SYSTEM_BUNDLE, m_pki.rootCa()});
        // Written last because the peer's base address can be asked for only once the peer exists.
        deploy("webservice.baseUrl=" + m_server->base().toUtf8() + "\n");
    }
    void TearDown() override
    {
        HttpsOps::setTrustSourcesForTesting(std::nullopt);
        gantrel::utility::Secrets::setFilePathForTesting(gantrel::utility::Secrets::defaultFilePath());
        ShellFixture::TearDown();
    }
    // Truncate replaces the whole file, so after each call only the settings passed in exist. The
    // secrets path is set after the close, when the full text is on disk.
    void deploy(const QByteArray& text)
    {
        QFile f(tempPath("deployment.properties"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        gantrel::utility::Secrets::setFilePathForTesting(f.fileName());
    }

    // Members are destroyed in reverse order, so the peer goes before the key material it was
    // started with.
    TestPki m_pki;
    std::unique_ptr<NetPeer> m_server;
};

TEST_F(ServerChecksTest, NewerToolCheckAsksTheServiceOverHttps)
{
    // The blanks and the capital in " True " and the blanks around the Linux path must be
    // tolerated. The six file paths all differ, so picking the wrong platform or edition would
    // show up in the address check below.
    ASSERT_TRUE(m_server->setRoutes({{"/api/software/gantrel/latest/?format=json",
                                      QJsonObject{{"body", R"({"published":" True ","version_number":"9.1",
        "basic_windows_file":"/w","basic_mac_file":"/m","basic_linux_file":" /files/gantrel-9.1.deb ",
        "advanced_windows_file":"/aw","advanced_mac_file":"/am","advanced_linux_file":"/al"})"}}}}));
    ServiceGantrelApp::runLatestVersionCheck();
    EXPECT_EQ(ServiceGantrelApp::getLatestGantrelVersion(), "9.1");
    EXPECT_GT(ServiceGantrelApp::getLatestGantrelRawVersion(), 0);
#if defined(__x86_64__)
    // ASSERT guards the dereference on the next line: the address is optional.
    ASSERT_TRUE(ServiceGantrelApp::getLatestGantrelPath());
    EXPECT_EQ(ServiceGantrelApp::getLatestGantrelPath()->toString(), m_server->url("/files/gantrel-9.1.deb"));
#endif

    // A server the client does not trust: the check fails like an unreachable service.
    HttpsOps::setTrustSourcesForTesting(HttpsOps::TrustSources{HttpsOps::DEFAULT_SYSTEM_BUNDLE, std::nullopt});
    // The route still gives a valid 9.1 reply, so only the missing root can make this run fail.
    // The -1 also proves that a failed check replaces the result of the earlier good one.
    ServiceGantrelApp::runLatestVersionCheck();
    EXPECT_EQ(ServiceGantrelApp::getLatestGantrelRawVersion(), -1);
}

// An unset address is no failure: a notice naming the setting and the file, in no error colour.
TEST_F(ServerChecksTest, AMissingServiceAddressIsReportedWithItsSettingAndFile)
{
    auto console = std::make_shared<gantrel::test::quorra::CapturingConsole>(false);
    gantrel::utility::OutputConsole::init(console);
    const QString file = tempPath("deployment.properties");
    // One case leaves the key out, the other gives it an empty value; both must produce the same
    // single line.
    const struct
    {
        const char* deployment;
        QString line;
    } cases[] = {
        {"archive.password=x\n",
         "M Latest gantrel not checked: The web service's address is not configured: set \"webservice.baseUrl\" in "
             + file},
        {"webservice.baseUrl=\n",
         "M Latest gantrel not checked: The web service's address is not configured: set \"webservice.baseUrl\" in "
             + file},
    };
    for (const auto& c : cases) {
        // The whole list of lines is compared below, so lines from the previous case must go
        // first.
        console->clear();
        deploy(c.deployment);
        ServiceGantrelApp::runLatestVersionCheck();
        EXPECT_EQ(ServiceGantrelApp::getLatestGantrelRawVersion(), -1);
        EXPECT_EQ(console->lines(), QStringList{c.line}) << c.deployment;
    }
    // The console is shared by the process. The loop uses EXPECT, so a failed comparison still
    // reaches this reset.
    gantrel::utility::OutputConsole::resetForTesting();
}

TEST_F(ServerChecksTest, OnlineBundleCheckNeedsAManifestThatMatchesItsDigest)
{
    const QByteArray manifest = R"({"version":"3.0","content":{"entries":[]}})";
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(manifest, QCryptographicHash::Sha1).toHex());
    // Serves a listing with one item plus the manifest it points to; only the manifest's stated
    // hash varies. No route is given for the bundle itself and its hash is just "00", so a true
    // result rests on the manifest alone.
    auto publish = [&](const QString& hash) {
        return m_server->setRoutes({
            {"/website_api/v2/firmware/latest/?format=json&type=2",
             QJsonObject{{"body", QStringLiteral(R"({"items":[{"firmware_url":"/b.bundle","file_hash":"00",
                 "firmware_manifest_url":"/b.json","firmware_manifest_hash":"%1"}]})")
                                      .arg(hash)}}},
            {"/b.json", QJsonObject{{"body", QString::fromLatin1(manifest)}}},
        });
    };
    ASSERT_TRUE(publish(digest));
    EXPECT_TRUE(QorMainDuties::onlineBundleReachable());
    // Forty digits is the right length for a SHA-1 in hex (20 bytes), so this is refused for its
    // value and not for its form.
    ASSERT_TRUE(publish(QString(40, QLatin1Char('0'))));
    EXPECT_FALSE(QorMainDuties::onlineBundleReachable());
    ASSERT_TRUE(m_server->setRoutes(
        {{"/website_api/v2/firmware/latest/?format=json&type=2", QJsonObject{{"body", R"({"items":[]})"}}}}));
    EXPECT_FALSE(QorMainDuties::onlineBundleReachable());
    deploy("other=1\n"); // no service configured
    EXPECT_FALSE(QorMainDuties::onlineBundleReachable());
}

namespace {

// Keeps the values in order of arrival. The vector has no lock: it relies on notices being
// delivered on the UI thread, where the test also reads it.
class NoticeRecorder : public gantrel::core::Notifiable
{
public:
    void notify(gantrel::core::NotificationType, bool value) override { values.push_back(value); }
    std::vector<bool> values;
};

// The least concrete main window: the edition's operations do nothing.
class PlainMainController : public MainController
{
public:
    PlainMainController() : MainController(ServiceGantrelApp::shellServices()) {}
    PageList getPages(std::optional<gantrel::core::auth::AuthRoles>, std::optional<ProductFamily>) const override
    {
        return {};
    }
    void initLogger() override {}
    void reload() override {}
    gantrel::core::auth::User getLoggedInUser() const override { return {}; }
    void logout() override {}
    void updateFirmwareViaCAN() override {}
    void warnSessionExpired() override {}
    QString getPageTitle() const override { return {}; }
};

} // namespace

TEST_F(ServerChecksTest, QuorraFamilyLoadRunsTheOnlineCheck)
{
    auto recorder = std::make_shared<NoticeRecorder>();
    // Registered before the load so the notice cannot be missed. The local shared pointer must
    // stay in scope, since a listener that is gone is skipped.
    ServiceGantrelApp::registerNotifiable(gantrel::core::NotificationType::FIRMWARE_UPDATE_NOT_REACHABLE, recorder);
    ASSERT_TRUE(
        m_server->setRoutes({{"/website_api/v2/firmware/latest/?format=json&type=2", QJsonObject{{"status", 503}}}}));
    PlainMainController controller;
    controller.handlePostFamilyLoaded(gantrel::core::helpers::ProductFamily::QUORRA);
    // qWaitFor keeps the event loop running while it polls, so a notice posted to this thread can
    // arrive; a plain sleep would block it. It gives up after 10 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !recorder->values.empty(); }, 10000));
    EXPECT_EQ(recorder->values, std::vector<bool>{true});
}
