// The hub: version and debug flag, language and last-used family, window title, notices and
// the newer-tool check.
#include "core/ServiceGantrelApp.h"
#include "core/helpers/Preferences.h"
#include "support/core/ShellFixture.h"
#include "support/utility/Eventually.h"

#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QThread>
#include <QTest>

#include <atomic>
#include <thread>

using gantrel::core::GantrelVariant;
using gantrel::core::Notifiable;
using gantrel::core::NotificationType;
using gantrel::core::ServiceGantrelApp;
using gantrel::core::auth::AuthRoles;
using gantrel::core::helpers::Preferences;
using gantrel::core::helpers::ProductFamily;

// Checks the process-wide state held by ServiceGantrelApp: version, edition, language, last
// family, styles, listeners and the outcome of the newer-tool check. Tests feed it through a
// properties file, stored preferences or a replaced HTTP function, then read it back through
// static getters. Order matters, because setup keeps the first edition it is given, and stored
// preferences take effect only when initUserPreference or loadSettings reads them. Notices sent
// from another thread need the event loop to run before a listener sees them.
class ServiceGantrelAppTest : public gantrel::test::ShellFixture
{
protected:
    // Redirects the version lookup to a small file in the temporary folder. A version that was
    // already read has to be dropped with resetForTesting first, as the debug test does.
    void writeVersion(const QString& version)
    {
        const QString path = tempPath("project.properties");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("artifactId=gantrel\nversion=" + version + "\n").toUtf8());
        f.close();
        ServiceGantrelApp::setVersionResourceForTesting(path);
    }
    // Writes to the service node and flushes at once, so the value is in the store before the
    // application is told to read it.
    void store(const char* key, const char* value)
    {
        auto node = Preferences::userNode(Preferences::SERVICE_NODE);
        node.put(key, value);
        node.flush();
    }
};

TEST_F(ServiceGantrelAppTest, ShippedVersionIsAReleaseAndTitlesFollowTheRole)
{
    EXPECT_EQ(ServiceGantrelApp::getGantrelVersion(), "2.29");
    EXPECT_FALSE(ServiceGantrelApp::isDebug());
    // The raw number holds the major part from bit 32 up and the minor part in bits 24 to 31, so
    // comparing two raw numbers compares the major part first. For 2.29, 2 << 32 plus 29 << 24 is
    // 9076473856, before any lower parts.
    const qint64 raw = ServiceGantrelApp::getGantrelRawVersion();
    EXPECT_EQ(raw >> 32, 2);
    EXPECT_EQ((raw >> 24) & 0xFF, 29);
    EXPECT_EQ(ServiceGantrelApp::windowTitle(AuthRoles::BASIC), "VELKO Gantrel v2.29");
    // Other roles add two blanks, a dash, two blanks and the role without its VELKO_ prefix; BASIC
    // adds nothing.
    EXPECT_EQ(ServiceGantrelApp::windowTitle(AuthRoles::VELKO_SUPERUSER), "VELKO Gantrel v2.29  -  SUPERUSER");
    EXPECT_EQ(ServiceGantrelApp::windowTitle(AuthRoles::VELKO_SERVICE), "VELKO Gantrel v2.29  -  SERVICE");
    EXPECT_EQ(ServiceGantrelApp::windowTitle(AuthRoles::DEALER), "VELKO Gantrel v2.29  -  DEALER");
}

TEST_F(ServiceGantrelAppTest, DebugModeFollowsTheVersionText)
{
    struct Case
    {
        const char* text;
        bool debug;
    };
    // A dash alone does not mean debug: "1.4.2-7" has a numeric suffix and counts as a release,
    // while the suffixes with letters switch the flag on.
    for (const Case c : {Case{"2.29", false}, Case{"1.4.2-7", false}, Case{"2.29-RC1", true}, Case{"2.29-dirty", true}}) {
        // Without the reset a case could see the version and flag read for the case before it.
        ServiceGantrelApp::resetForTesting();
        writeVersion(c.text);
        // The result is dropped on purpose: the call has the version text read before the flag is
        // asked for.
        ServiceGantrelApp::getGantrelVersion();
        EXPECT_EQ(ServiceGantrelApp::isDebug(), c.debug) << c.text;
    }
}

TEST_F(ServiceGantrelAppTest, SetupFixesEditionOnceAndListsBrennaThenQuorra)
{
    ServiceGantrelApp::setup(GantrelVariant::BASIC, AuthRoles::BASIC);
    // The second call must change neither the edition nor the role, even though both arguments
    // differ from the first.
    ServiceGantrelApp::setup(GantrelVariant::SUPERUSER, AuthRoles::VELKO_SUPERUSER);
    EXPECT_EQ(ServiceGantrelApp::getGantrelVariant(), GantrelVariant::BASIC);
    EXPECT_EQ(ServiceGantrelApp::getRole(), AuthRoles::BASIC);
    auto families = ServiceGantrelApp::getSupportedProductFamilies();
    EXPECT_EQ(families, (QList<ProductFamily>{ProductFamily::BRENNA, ProductFamily::QUORRA}));
    // Appending to the returned list must not widen the set of supported families that
    // isSystemSupported consults.
    families.append(ProductFamily::KOVANTA);
    EXPECT_FALSE(ServiceGantrelApp::isSystemSupported(ProductFamily::KOVANTA));
}

TEST_F(ServiceGantrelAppTest, ReloadWithoutAWindowDoesNothingAndLogExceptionNeverFails)
{
    ServiceGantrelApp::setup(GantrelVariant::BASIC, AuthRoles::BASIC);
    ServiceGantrelApp::reload(ProductFamily::QUORRA, true);
    EXPECT_FALSE(ServiceGantrelApp::hasScene());
    // No expectation follows the two log calls: the test passes if neither throws, with a null
    // exception as well as with a real one.
    ServiceGantrelApp::logException("nothing", nullptr);
    const std::runtime_error error("boom");
    ServiceGantrelApp::logException("with error", &error);
}

TEST_F(ServiceGantrelAppTest, StoredPreferencesAreReadWithTheirDefaults)
{
    ServiceGantrelApp::setup(GantrelVariant::BASIC, AuthRoles::BASIC);
    struct Case
    {
        const char* language;
        const char* type;
        const char* locale;
        ProductFamily family;
    };
    // Language and family fall back separately. "fr" gives "en" and SARNEL gives BRENNA; in the
    // third case "zh" is kept although KOVANTA is replaced by BRENNA.
    for (const Case c :
         {Case{"fr", "SARNEL", "en", ProductFamily::BRENNA}, Case{"de", "QUORRA", "de", ProductFamily::QUORRA},
          Case{"zh", "KOVANTA", "zh", ProductFamily::BRENNA}}) {
        store("LANGUAGE", c.language);
        store("SYS_TYPE", c.type);
        ServiceGantrelApp::initUserPreference();
        EXPECT_EQ(ServiceGantrelApp::getLocale(), c.locale) << c.language;
        EXPECT_EQ(ServiceGantrelApp::lastSeenProductFamily(), c.family) << c.type;
    }
}

// Qt's own texts (the standard buttons of message boxes and file dialogs) follow the chosen
// language, and go back to English when it changes back.
TEST_F(ServiceGantrelAppTest, QtsOwnTextsFollowTheLanguage)
{
    ServiceGantrelApp::setup(GantrelVariant::BASIC, AuthRoles::BASIC);
    // A lambda, because the text must be looked up afresh after each language change; a stored
    // string would keep the first answer.
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    store("LANGUAGE", "de");
    ServiceGantrelApp::loadSettings();
    EXPECT_EQ(cancel(), QStringLiteral("Abbrechen"));
    // Going back to English means that the German translation must no longer answer, not merely
    // that another is added.
    store("LANGUAGE", "en");
    ServiceGantrelApp::loadSettings();
    EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
}

TEST_F(ServiceGantrelAppTest, SavingTheLastFamilyWritesOnlyChanges)
{
    ServiceGantrelApp::setup(GantrelVariant::BASIC, AuthRoles::BASIC);
    ServiceGantrelApp::initUserPreference(); // BRENNA by default
    auto node = Preferences::userNode(Preferences::SERVICE_NODE);
    // The default family is already BRENNA, so saving it is no change and the key must not even be
    // created.
    ServiceGantrelApp::saveLastSeenSystem(ProductFamily::BRENNA);
    EXPECT_FALSE(node.contains("SYS_TYPE"));
    ServiceGantrelApp::saveLastSeenSystem(ProductFamily::QUORRA);
    EXPECT_EQ(node.get("SYS_TYPE"), "QUORRA");
    // A family outside the supported two is saved as BRENNA. The stored value was QUORRA, so this
    // counts as a change and is written.
    ServiceGantrelApp::saveLastSeenSystem(ProductFamily::SARNEL);
    EXPECT_EQ(node.get("SYS_TYPE"), "BRENNA");
}

// The faces and the window icon's picture load on a worker; the styles come once the faces they
// name are there, and the icon is the shipped picture.
TEST_F(ServiceGantrelAppTest, StylesComeWithTheirFacesAndTheIconIsTheShippedPicture)
{
    ServiceGantrelApp::setup(GantrelVariant::BASIC, AuthRoles::BASIC);
    ServiceGantrelApp::prefetchAssets();
    // The test does not wait between the prefetch and this call, so getStyles itself must not
    // return before the faces its styles name are registered.
    const QString styles = ServiceGantrelApp::getStyles().join(QLatin1Char('\n'));
    EXPECT_TRUE(styles.contains(QLatin1String("\"Bebas Neue\"")));
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Bebas Neue")));
    const QIcon icon = ServiceGantrelApp::getStageIcon();
    ASSERT_FALSE(icon.isNull());
    // With 256 by 256 as the one available size, the pixmap below needs no scaling, so its centre
    // pixel can be compared exactly with the shipped picture.
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(256, 256)});
    EXPECT_EQ(icon.pixmap(QSize(256, 256)).toImage().pixel(128, 128),
              QImage(QStringLiteral(":/core/assets/icons/multiresolution_regular_new.png")).pixel(128, 128));
}

namespace {

// Records the latest notice and how many came. The plain fields are written before the atomic
// count goes up, so a reader that has seen the new count also sees the matching type and value.
class Recorder : public Notifiable
{
public:
    void notify(NotificationType type, bool value) override
    {
        onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        lastType = type;
        lastValue = value;
        ++count;
    }
    std::atomic<int> count{0};
    std::atomic<bool> onUiThread{false};
    NotificationType lastType{};
    bool lastValue = false;
};

} // namespace

TEST_F(ServiceGantrelAppTest, NoticesReachListenersOnceOnTheUiThread)
{
    auto listener = std::make_shared<Recorder>();
    ServiceGantrelApp::registerNotifiable(NotificationType::FIRMWARE_UPDATE_AVAILABLE, listener);
    // The same listener is registered twice for the same type on purpose: one notice must still
    // raise the count by one.
    ServiceGantrelApp::registerNotifiable(NotificationType::FIRMWARE_UPDATE_AVAILABLE, listener);
    std::thread worker([] { ServiceGantrelApp::notify(NotificationType::FIRMWARE_UPDATE_AVAILABLE, true); });
    worker.join();
    // The worker has finished, but this thread has not run its event loop since, so the notice is
    // still queued.
    EXPECT_EQ(listener->count, 0); // posted, not yet run
    ASSERT_TRUE(gantrel::test::eventuallyEquals([&] { return listener->count.load(); }, 1));
    EXPECT_TRUE(listener->onUiThread);
    EXPECT_TRUE(listener->lastValue);
    // A listener that is gone is skipped.
    {
        // The inner block drops the last shared pointer. Registration must therefore not keep a
        // listener alive, and the next notice must pass over the dead entry.
        auto shortLived = std::make_shared<Recorder>();
        ServiceGantrelApp::registerNotifiable(NotificationType::FIRMWARE_UPDATE_AVAILABLE, shortLived);
    }
    // Sent from the UI thread, a notice is delivered within the call: the count goes from 1 to 2
    // with no event loop in between.
    ServiceGantrelApp::notify(NotificationType::FIRMWARE_UPDATE_AVAILABLE, false);
    EXPECT_EQ(listener->count, 2);
    EXPECT_FALSE(listener->lastValue);
}

TEST_F(ServiceGantrelAppTest, DownloadAddressStaysOnTheServiceHost)
{
    const QUrl base(QStringLiteral("https://service.example.com/"));
    struct Case
    {
        const char* path;
        const char* expected;
    };
    // A null expected value means refusal. Only a path with a single leading slash is accepted.
    // "//" would name a new host, "@" joined to the base would turn the real host into user
    // information, and full addresses are refused even when they name the service's own host over
    // plain HTTP.
    for (const Case c : {Case{"files/gantrel.deb", nullptr},
                         Case{"/files/gantrel.deb", "https://service.example.com/files/gantrel.deb"},
                         Case{"//evil.example.org/x", nullptr}, Case{"@evil.example.org/x", nullptr},
                         Case{"http://service.example.com/x", nullptr}, Case{"https://other.example.com/x", nullptr},
                         Case{"", nullptr}}) {
        const auto address = ServiceGantrelApp::resolveDownloadAddress(base, QString::fromLatin1(c.path));
        if (c.expected) {
            ASSERT_TRUE(address.has_value()) << c.path;
            EXPECT_EQ(address->toString(), QString::fromLatin1(c.expected)) << c.path;
        } else {
            EXPECT_FALSE(address.has_value()) << c.path;
        }
    }
    EXPECT_FALSE(ServiceGantrelApp::resolveDownloadAddress(QUrl("http://service.example.com/"), "x").has_value());
}

TEST_F(ServiceGantrelAppTest, NewerToolCheckReadsTheReply)
{
    ServiceGantrelApp::setWebServiceBase(QUrl(QStringLiteral("https://service.example.com")));
    QUrl asked;
    QString reply;
    // Replaces the network call. It holds asked and reply by reference, so assigning reply changes
    // what the next check receives, and "fail" makes it throw as a 503 answer would.
    ServiceGantrelApp::setHttpGet([&](const QUrl& url, int timeoutMs) {
        asked = url;
        EXPECT_EQ(timeoutMs, 10000);
        if (reply == "fail")
            throw std::runtime_error("Failed to get resource. Status code: 503");
        return reply;
    });
    auto listener = std::make_shared<Recorder>();
    auto unreachable = std::make_shared<Recorder>();
    // Registered before the first check, so its count covers every failure in this test.
    ServiceGantrelApp::registerNotifiable(NotificationType::GANTREL_UPDATE_NOT_REACHABLE, unreachable);

    // The fields that the published and the unpublished reply share. Each platform and edition has
    // a file, so the two replies differ only in the published flag and the version.
    const QString member = R"("basic_linux_file":" files/g.deb ","basic_windows_file":"w","basic_mac_file":"m",)"
                           R"("advanced_linux_file":"a","advanced_windows_file":"a","advanced_mac_file":"a")";
    reply = "{\"published\":\" TRUE \",\"version_number\":\"2.31\"," + member + "}";
    ServiceGantrelApp::runLatestVersionCheck();
    EXPECT_EQ(asked.toString(), "https://service.example.com/api/software/gantrel/latest/?format=json");
    EXPECT_EQ(ServiceGantrelApp::getLatestGantrelVersion(), "2.31");
    // 2.31 ranks above the shipped 2.29 because the minor parts, 31 and 29, are compared as
    // numbers.
    EXPECT_GT(ServiceGantrelApp::getLatestGantrelRawVersion(), ServiceGantrelApp::getGantrelRawVersion());
    // Known now: a registration is told at once, on its own thread.
    ServiceGantrelApp::registerNotifiable(NotificationType::GANTREL_UPDATE_AVAILABLE, listener);
    EXPECT_EQ(listener->count, 1);
    EXPECT_TRUE(listener->lastValue);

    reply = "not json";
    ServiceGantrelApp::runLatestVersionCheck();
    // An unreadable reply also wipes the 2.31 stored by the first check, both as number and as
    // text.
    EXPECT_EQ(ServiceGantrelApp::getLatestGantrelRawVersion(), -1);
    EXPECT_EQ(ServiceGantrelApp::getLatestGantrelVersion(), "");
    // Exactly one: the successful check before it sent nothing to this listener.
    EXPECT_EQ(unreachable->count, 1);
    EXPECT_FALSE(unreachable->lastValue);

    reply = "{\"published\":\"false\",\"version_number\":\"9.0\"," + member + "}";
    ServiceGantrelApp::runLatestVersionCheck();
    EXPECT_EQ(ServiceGantrelApp::getLatestGantrelRawVersion(), -1); // unpublished: nothing stored
    EXPECT_EQ(listener->count, 1);

    reply = "fail";
    ServiceGantrelApp::runLatestVersionCheck();
    // The count goes from 1 to 2 across two checks, which also shows that the unpublished reply
    // was not reported as unreachable.
    EXPECT_EQ(unreachable->count, 2);
}
