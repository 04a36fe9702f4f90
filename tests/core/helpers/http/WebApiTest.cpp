/*
 * Runs the WebApi client against a local HTTPS peer with a certificate from a test PKI, and checks
 * how it parses answers, resolves paths, verifies digests and finds its base address. The suite
 * set-up starts the peer once and adds the test root to the trusted sources; a test that needs
 * answers installs its own routes with setRoutes before it calls api(), because the whole suite
 * shares the peer. Parsing and path resolution go through static WebApi functions and need no
 * route. A bad answer or digest shows as WebApiError, a failed request as HttpsError.
 */
#include "core/helpers/http/HttpsError.h"
#include "core/helpers/http/HttpsOps.h"
#include "core/helpers/http/WebApi.h"
#include "core/helpers/http/WebApiError.h"
#include "support/net/NetPeer.h"
#include "support/net/TestPki.h"
#include "utility/Secrets.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace gantrel::core::helpers::http;
using gantrel::test::net::NetPeer;
using gantrel::test::net::TestPki;

namespace {

// Lower-case hex, as toHex writes it. The bundle list compares digests with letter case, so
// upper-casing this result is enough to make a mismatch.
QString sha1(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

class WebApiTest : public ::testing::Test
{
protected:
    // The order is fixed: the peer needs the certificate and key of the PKI, and the trust sources
    // need its root. A failed check returns here, before the next step can use a bad object.
    static void SetUpTestSuite()
    {
        pki = new TestPki();
        ASSERT_TRUE(pki->ok()) << pki->diagnostics().toStdString();
        // release() gives up the smart pointer's ownership, so TearDownTestSuite has to delete the
        // peer.
        server = NetPeer::https(pki->server().cert, pki->server().key).release();
        ASSERT_TRUE(server->ok()) << server->output().toStdString();
        HttpsOps::setTrustSourcesForTesting(HttpsOps::TrustSources{HttpsOps::DEFAULT_SYSTEM_BUNDLE, pki->rootCa()});
    }
    static void TearDownTestSuite()
    {
        // The trust sources are static state that would outlive the suite, so they are reset
        // before the PKI that supplied the root is deleted.
        HttpsOps::setTrustSourcesForTesting(std::nullopt);
        delete server;
        delete pki;
    }

    // Builds a new client on each call, so no test depends on what an earlier client did.
    WebApi api() const { return WebApi(QUrl(server->base())); }

    static inline TestPki* pki = nullptr;
    static inline NetPeer* server = nullptr;
};

// The flag may arrive as a string or as a JSON boolean. A string is trimmed and compared without
// regard to case, so " true " counts as true, while "yes", an empty string and JSON null read as
// false instead of failing the answer.
TEST_F(WebApiTest, PublishedIsTrueInAnyCaseOnceTrimmed)
{
    struct Case
    {
        QJsonValue published;
        bool expected;
    };
    const Case cases[] = {{"TRUE", true}, {" true ", true}, {"True", true}, {true, true},
                          {"yes", false}, {"false", false}, {"", false},    {QJsonValue::Null, false}};
    for (const Case& c : cases) {
        QJsonObject answer{{"published", c.published}, {"version_number", " 2.31 "}};
        // Each value is built from its own key and has a blank on both sides, so the lookup below
        // shows both that the value was trimmed and that it was stored under the right key.
        for (const char* key : {"basic_windows_file", "basic_mac_file", "basic_linux_file", "advanced_windows_file",
                                "advanced_mac_file", "advanced_linux_file"})
            answer.insert(QLatin1String(key), QStringLiteral(" /files/%1 ").arg(QLatin1String(key)));
        const auto release = WebApi::parseToolRelease(json(answer));
        EXPECT_EQ(release.published, c.expected) << json(answer).toStdString();
        EXPECT_EQ(release.versionNumber, "2.31");
        EXPECT_EQ(release.files.at("advanced_linux_file"), "/files/advanced_linux_file");
    }
    // The file keys are absent here, and the next answer is an array instead of an object. Both
    // fail as a whole; no release with gaps is returned.
    EXPECT_THROW(WebApi::parseToolRelease(R"({"published":"true","version_number":"2.3"})"), WebApiError);
    EXPECT_THROW(WebApi::parseToolRelease("[]"), WebApiError);
}

// Each firmware kind asks with its own type number, and the three routes tell them apart by their
// answers: 2 for QUORRA_BUNDLE, 0 for TORVEL_ARVION, 1 for TORVEL_LATER_VARIANTS.
TEST_F(WebApiTest, LatestFirmwareReadsTheFirstItemAndFailsOnAMissingKey)
{
    const QJsonObject bundle{{"firmware_url", "/media/b2.bundle"},
                             {"file_hash", "aa"},
                             {"firmware_manifest_url", "/media/b2.json"},
                             {"firmware_manifest_hash", "bb"}};
    // The second item of type 2 is an empty object. Reading it would fail on its missing keys, so
    // a good result shows that nothing after the first element is looked at.
    ASSERT_TRUE(server->setRoutes({
        {"/website_api/v2/firmware/latest/?format=json&type=2",
         QJsonObject{{"body", QString::fromUtf8(json({{"items", QJsonArray{bundle, QJsonObject{}}}}))}}},
        {"/website_api/v2/firmware/latest/?format=json&type=0", QJsonObject{{"body", R"({"items":[]})"}}},
        {"/website_api/v2/firmware/latest/?format=json&type=1",
         QJsonObject{{"body", R"({"items":[{"firmware_url":"/media/t1.bin"}]})"}}},
    }));
    const auto latest = api().latestFirmware(WebApi::FirmwareKind::QUORRA_BUNDLE);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->firmwareUrl, "/media/b2.bundle");
    EXPECT_EQ(latest->fileHash, "aa");
    EXPECT_EQ(latest->manifestUrl, QString("/media/b2.json"));
    EXPECT_EQ(latest->manifestHash, QString("bb"));
    // Nothing published of a kind: no firmware, no failure.
    EXPECT_FALSE(api().latestFirmware(WebApi::FirmwareKind::TORVEL_ARVION));
    // A key missing in the element read fails the whole answer.
    EXPECT_THROW(api().latestFirmware(WebApi::FirmwareKind::TORVEL_LATER_VARIANTS), WebApiError);
    // The "items" key must exist and hold an array. An empty array, as in the type 0 answer, is
    // still a valid one.
    EXPECT_THROW(WebApi::parseLatestFirmware(R"({"item":[]})", false), WebApiError);
    EXPECT_THROW(WebApi::parseLatestFirmware(R"({"items":{}})", false), WebApiError);
}

// Each listed manifest is fetched and its SHA-1 compared with the listed digest. A mismatch drops
// that one bundle and the others keep their order, so three items with a changed second one give
// the first and the third.
TEST_F(WebApiTest, BundleListLeavesOutATamperedManifestAndKeepsTheOthers)
{
    const QByteArray first = R"({"version":"2.0","content":{"entries":[]}})";
    const QByteArray second = R"({"version":"2.1","content":{"entries":[]}})";
    const QByteArray third = R"({"version":"2.2","content":{"entries":[]}})";
    // These items have no file_hash, and the good ones are still listed, so the bundle list does
    // not require that key.
    auto item = [](const char* name, const QString& hash) {
        return QJsonObject{{"firmware_url", QStringLiteral("/media/%1.bundle").arg(QLatin1String(name))},
                           {"firmware_manifest_url", QStringLiteral("/media/%1.json").arg(QLatin1String(name))},
                           {"firmware_manifest_hash", hash}};
    };
    const QJsonArray items{item("first", sha1(first)), item("second", sha1(second)), item("third", sha1(third))};
    ASSERT_TRUE(server->setRoutes({
        {"/website_api/v2/firmware/?format=json&type=2",
         QJsonObject{{"body", QString::fromUtf8(json({{"items", items}}))}}},
        {"/media/first.json", QJsonObject{{"body", QString::fromUtf8(first)}}},
        // Changed after its digest was published.
        {"/media/second.json", QJsonObject{{"body", R"({"version":"6.6","content":{"entries":[]}})"}}},
        {"/media/third.json", QJsonObject{{"body", QString::fromUtf8(third)}}},
    }));
    const auto bundles = api().allBundles();
    ASSERT_EQ(bundles.size(), 2u);
    EXPECT_EQ(bundles[0].listing.firmwareUrl, "/media/first.bundle");
    EXPECT_EQ(bundles[0].manifest.value("version").toString(), "2.0");
    EXPECT_EQ(bundles[1].listing.manifestUrl, "/media/third.json");
    // The raw text is kept beside the parsed document. The digest covers exactly these bytes,
    // which writing the JSON anew could change.
    EXPECT_EQ(bundles[1].manifestText.toUtf8(), third);

    // A digest that differs only in letter case is a different digest.
    ASSERT_TRUE(server->setRoutes({
        {"/website_api/v2/firmware/?format=json&type=2",
         QJsonObject{{"body", QString::fromUtf8(json({{"items", QJsonArray{item("first", sha1(first).toUpper())}}}))}}},
        {"/media/first.json", QJsonObject{{"body", QString::fromUtf8(first)}}},
    }));
    EXPECT_TRUE(api().allBundles().empty());
}

// A path from an answer must start with exactly one slash. A full URL is refused even if it names
// the service itself. A null expected value means that resolve must return nothing.
TEST_F(WebApiTest, AnswerPathsStayOnTheService)
{
    const QUrl base(QStringLiteral("https://service.example:8443"));
    struct Case
    {
        const char* path;
        const char* expected;
    };
    // The leading slash decides where the host ends: "@other.host/x" put straight after the base
    // would turn the service name into user info and other.host into the host, while
    // "/@other.host/x" is only a path. For escapes, a lone percent sign becomes %25, but %20 and
    // %2F stay as they are and are not encoded twice.
    const Case cases[] = {
        {"/media/b.bundle", "https://service.example:8443/media/b.bundle"},
        {"/website_api/v2/firmware/?format=json&type=2",
         "https://service.example:8443/website_api/v2/firmware/?format=json&type=2"},
        {"/@other.host/x", "https://service.example:8443/@other.host/x"},
        {"@other.host/x", nullptr},
        {"https://other.host/x", nullptr},
        {"https://service.example:8443/x", nullptr},
        {"//other.host/x", nullptr},
        {"/\\other.host/x", nullptr},
        {"media/b.bundle", nullptr},
        {"", nullptr},
        // What a URL must escape is encoded, escapes already there stay.
        {"/media/Quorra bundle 2.1.bundle", "https://service.example:8443/media/Quorra%20bundle%202.1.bundle"},
        {"/media/b\"<>^`{|}.bin", "https://service.example:8443/media/b%22%3C%3E%5E%60%7B%7C%7D.bin"},
        {"/media/f\u00fcr/\u4e2d.bin", "https://service.example:8443/media/f%C3%BCr/%E4%B8%AD.bin"},
        {"/media/100%/a%20b%2Fc", "https://service.example:8443/media/100%25/a%20b%2Fc"},
        {"/media/x.bin?name=a b&v=1", "https://service.example:8443/media/x.bin?name=a%20b&v=1"},
        {"/media/x.bin?next=/y?z", "https://service.example:8443/media/x.bin?next=/y?z"},
        {"/media/a:b@c;d=e", "https://service.example:8443/media/a:b@c;d=e"},
        // Still refused: what could leave the path or smuggle a line.
        {"/media/../admin", nullptr},
        {"/media/%2e%2E/admin", nullptr},
        {"/media/./b", nullptr},
        {"/..", nullptr},
        {"/media/b.bundle\r\nHost: other", nullptr},
        {"/media/b\tc", nullptr},
        {"/media/b\u0085c", nullptr},
    };
    for (const Case& c : cases) {
        const auto url = WebApi::resolve(base, QString::fromUtf8(c.path));
        if (c.expected) {
            ASSERT_TRUE(url) << c.path;
            // The fully encoded form is needed here, because the default toString() may show some
            // escapes decoded and hide a difference.
            EXPECT_EQ(url->toString(QUrl::FullyEncoded), QString::fromLatin1(c.expected)) << c.path;
        } else {
            EXPECT_FALSE(url) << c.path;
        }
    }

    // A listed manifest outside the service fails the list before anything is fetched from it.
    ASSERT_TRUE(server->setRoutes(
        {{"/website_api/v2/firmware/?format=json&type=2",
          QJsonObject{
              {"body",
               R"({"items":[{"firmware_url":"/b","firmware_manifest_url":"@evil.example/m","firmware_manifest_hash":"00"}]})"}}}}));
    // A refused path fails the whole list, whereas a wrong digest only drops its own entry.
    EXPECT_THROW(api().allBundles(), WebApiError);
    EXPECT_THROW(WebApi(QUrl("http://service.example")), WebApiError);
}

TEST_F(WebApiTest, DownloadIsCheckedAgainstItsPublishedDigest)
{
    const QByteArray file(5000, 'z');
    // The second route is written as the request arrives: the blank as %20 and the umlaut as its
    // two UTF-8 bytes, %C3%BC.
    ASSERT_TRUE(
        server->setRoutes({{"/media/b.bundle", QJsonObject{{"body", QString::fromLatin1(file)}}},
                           {"/media/Quorra%20b%C3%BCndle.bundle", QJsonObject{{"body", QString::fromLatin1(file)}}}}));
    EXPECT_EQ(api().downloadFirmware("/media/b.bundle", sha1(file), nullptr, WebApi::FirmwareKind::QUORRA_BUNDLE), file);
    // A file name with a blank and a letter outside ASCII reaches the server encoded.
    EXPECT_EQ(api().downloadFirmware(QStringLiteral("/media/Quorra b\u00fcndle.bundle"), sha1(file), nullptr,
                                     WebApi::FirmwareKind::QUORRA_BUNDLE),
              file);
    EXPECT_THROW(api().downloadFirmware("/media/b.bundle", sha1("other"), nullptr, WebApi::FirmwareKind::QUORRA_BUNDLE),
                 WebApiError);
    // No route has this path, so the request fails before there are any bytes to hash. That is why
    // the type is HttpsError and not WebApiError.
    EXPECT_THROW(api().downloadFirmware("/media/none", sha1(file), nullptr, WebApi::FirmwareKind::TORVEL_ARVION),
                 HttpsError);
}

// A missing key and a plain http address both give no client instead of an exception, although the
// constructor throws for http. The slash at the end of the setting is removed, so paths that start
// with a slash can follow the base directly.
TEST_F(WebApiTest, TheServiceComesFromTheDeploymentSetting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("deployment.properties");
    // ASSERT_TRUE returns only from this lambda, which therefore has to return void. The file is
    // closed before its path is set, so the full text is on disk by then.
    auto deploy = [&](const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        gantrel::utility::Secrets::setFilePathForTesting(path);
    };
    deploy("other=1\n");
    EXPECT_FALSE(WebApi::fromSettings());
    deploy("webservice.baseUrl=http://service.example\n");
    EXPECT_FALSE(WebApi::fromSettings());
    deploy("webservice.baseUrl=https://service.example:8443/\n");
    const auto api = WebApi::fromSettings();
    ASSERT_TRUE(api);
    EXPECT_EQ(api->base().toString(), "https://service.example:8443");
    // The path is static state, so the default goes back before dir removes the temporary file.
    gantrel::utility::Secrets::setFilePathForTesting(gantrel::utility::Secrets::defaultFilePath());
}

} // namespace
