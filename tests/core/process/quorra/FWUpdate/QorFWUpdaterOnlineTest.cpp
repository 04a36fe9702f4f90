#include "core/helpers/http/HttpsOps.h"
#include "core/process/quorra/FWUpdate/UpdaterFixture.h"
#include "quorra/FirmwareHistory.h"
#include "support/net/NetPeer.h"
#include "support/net/TestPki.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace gantrel::core::process::FWUpdate::test {
namespace {

using helpers::http::HttpsOps;
using gantrel::test::net::NetPeer;
using gantrel::test::net::TestPki;

const QString kLatest = QStringLiteral("/website_api/v2/firmware/latest/?format=json&type=2");
const QString kList = QStringLiteral("/website_api/v2/firmware/?format=json&type=2");
const QString kManifest = QStringLiteral("/m/latest.json");
const QString kBundle = QStringLiteral("/b/latest.bundle");

QJsonObject answer(const QByteArray& body, int status = 200)
{
    return QJsonObject{{"status", status}, {"body", QString::fromUtf8(body)}};
}

QJsonObject binaryAnswer(const QByteArray& body)
{
    QJsonArray bytes;
    for (const char c : body)
        bytes.append(static_cast<unsigned char>(c));
    return QJsonObject{{"status", 200}, {"body", bytes}};
}

QByteArray items(const QJsonArray& list)
{
    return QJsonDocument(QJsonObject{{"items", list}}).toJson(QJsonDocument::Compact);
}

class QorFWUpdaterOnlineTest : public UpdaterFixture
{
protected:
    static void SetUpTestSuite()
    {
        UpdaterFixture::SetUpTestSuite();
        s_pki = new TestPki();
        ASSERT_TRUE(s_pki->ok()) << s_pki->diagnostics().toStdString();
        s_server = NetPeer::https(s_pki->server().cert, s_pki->server().key).release();
        ASSERT_TRUE(s_server->ok()) << s_server->output().toStdString();
        HttpsOps::setTrustSourcesForTesting(HttpsOps::TrustSources{s_pki->rootCa(), std::nullopt});
    }
    static void TearDownTestSuite()
    {
        HttpsOps::setTrustSourcesForTesting(std::nullopt);
        delete s_server;
        delete s_pki;
        s_server = nullptr;
        s_pki = nullptr;
        UpdaterFixture::TearDownTestSuite();
    }

    void SetUp() override
    {
        UpdaterFixture::SetUp();
        m_manifest = indexText("1");
        m_file = bundleFile("1");
    }

    QorFWUpdater::Settings onlineSettings()
    {
        QorFWUpdater::Settings s = settings();
        s.webServiceBase = QUrl(s_server->base());
        s.timings.latestBundleTimeout = std::chrono::milliseconds(3000);
        s.timings.latestManifestTimeout = std::chrono::milliseconds(3000);
        s.timings.bundleListTimeout = std::chrono::milliseconds(3000);
        s.timings.listedManifestTimeout = std::chrono::milliseconds(3000);
        s.timings.downloadTimeout = std::chrono::milliseconds(5000);
        return s;
    }

    QJsonObject latestItem(const QString& fileHash, const QString& manifestHash) const
    {
        return QJsonObject{{"firmware_url", kBundle},
                           {"file_hash", fileHash},
                           {"firmware_manifest_url", kManifest},
                           {"firmware_manifest_hash", manifestHash}};
    }

    // The service publishing the latest bundle with the digests of m_file and m_manifest.
    QJsonObject routes() const
    {
        return QJsonObject{
            {kLatest, answer(items({latestItem(BundleFactory::sha1Hex(m_file), BundleFactory::sha1Hex(m_manifest))}))},
            {kList, answer(items({}))},
            {kManifest, answer(m_manifest)},
            {kBundle, binaryAnswer(m_file)},
        };
    }

    bool cached(const QString& name) const { return QFile::exists(QDir(cacheFolder()).filePath(name)); }
    QByteArray cacheContent(const QString& name) const
    {
        QFile f(QDir(cacheFolder()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool consoleHas(const QString& text) const
    {
        for (const QString& line : m_console->lines())
            if (line.contains(text))
                return true;
        return false;
    }

    static inline TestPki* s_pki = nullptr;
    static inline NetPeer* s_server = nullptr;
    QByteArray m_manifest;
    QByteArray m_file;
};

TEST_F(QorFWUpdaterOnlineTest, EmptyItemsLeaveNoBundleAndNoCache)
{
    QJsonObject r = routes();
    r[kLatest] = answer(items({}));
    ASSERT_TRUE(s_server->setRoutes(r));
    auto updater = makeUpdater(onlineSettings());
    updater->checkForFWUpdate();
    EXPECT_EQ(updater->getOnlineBundle(), nullptr);
    EXPECT_FALSE(cached(QorFWUpdater::MANIFEST_CACHE_FILE));
    EXPECT_FALSE(consoleHas(QStringLiteral("Error checking latest firmware")));
}

TEST_F(QorFWUpdaterOnlineTest, LatestManifestIsOfferedCachedAndReusedWhileItsDigestHolds)
{
    ASSERT_TRUE(s_server->setRoutes(routes()));
    auto updater = makeUpdater(onlineSettings());
    updater->checkForFWUpdate();
    auto online = updater->getOnlineBundle();
    ASSERT_NE(online, nullptr);
    EXPECT_TRUE(online->isOnlyManifest());
    EXPECT_EQ(online->getFwDownloadPath(), kBundle);
    EXPECT_EQ(cacheContent(QorFWUpdater::MANIFEST_CACHE_FILE), m_manifest);

    // Unchanged digest: the cached manifest serves; the manifest is not asked for again.
    QJsonObject r = routes();
    r.remove(kManifest);
    ASSERT_TRUE(s_server->setRoutes(r));
    updater->checkForFWUpdate();
    online = updater->getOnlineBundle();
    ASSERT_NE(online, nullptr);
    EXPECT_TRUE(online->isOnlyManifest());
}

TEST_F(QorFWUpdaterOnlineTest, LatestManifestNotMatchingItsDigestIsRefused)
{
    QJsonObject r = routes();
    r[kManifest] = answer(m_manifest + " ");
    ASSERT_TRUE(s_server->setRoutes(r));
    auto updater = makeUpdater(onlineSettings());
    updater->checkForFWUpdate();
    EXPECT_EQ(updater->getOnlineBundle(), nullptr);
    EXPECT_FALSE(cached(QorFWUpdater::MANIFEST_CACHE_FILE));
    EXPECT_TRUE(consoleHas(QStringLiteral("Error checking latest firmware ")));
}

TEST_F(QorFWUpdaterOnlineTest, ListKeepsOnlyManifestsMatchingTheirDigestExactly)
{
    const QByteArray other = indexText("2", "\"018\"");
    QJsonObject r = routes();
    r[kList] = answer(items({
        QJsonObject{{"firmware_url", "/b/1"},
                    {"firmware_manifest_url", kManifest},
                    {"firmware_manifest_hash", BundleFactory::sha1Hex(m_manifest).toUpper()}},
        QJsonObject{{"firmware_url", "/b/2"},
                    {"firmware_manifest_url", "/m/other.json"},
                    {"firmware_manifest_hash", BundleFactory::sha1Hex(other)}},
    }));
    r["/m/other.json"] = answer(other);
    ASSERT_TRUE(s_server->setRoutes(r));
    auto updater = makeUpdater(onlineSettings());
    auto history = std::make_shared<quorra::FirmwareHistory>();
    updater->setReleaseHistory(history);
    updater->fetchAllBundles();
    const auto bundles = history->getOnlineBundles();
    ASSERT_EQ(bundles.size(), 1u);
    EXPECT_EQ(bundles[0]->getFwDownloadPath(), QStringLiteral("/b/2"));
}

TEST_F(QorFWUpdaterOnlineTest, FailedListStillLetsTheLatestCheckRun)
{
    QJsonObject r = routes();
    r[kList] = answer("down", 500);
    ASSERT_TRUE(s_server->setRoutes(r));
    auto updater = makeUpdater(onlineSettings());
    auto history = std::make_shared<quorra::FirmwareHistory>();
    updater->setReleaseHistory(history);
    updater->checkForFWUpdate();
    EXPECT_NE(updater->getOnlineBundle(), nullptr);
    EXPECT_TRUE(history->getOnlineBundles().empty());
    EXPECT_TRUE(consoleHas(QStringLiteral("Error fetching firmware bundles: ")));
}

TEST_F(QorFWUpdaterOnlineTest, StalledServerEndsTheCheckAtItsTimeout)
{
    QJsonObject r = routes();
    QJsonObject stalled = answer(items({}));
    stalled["stall"] = 5.0;
    r[kLatest] = stalled;
    ASSERT_TRUE(s_server->setRoutes(r));
    QorFWUpdater::Settings s = onlineSettings();
    s.timings.latestBundleTimeout = std::chrono::milliseconds(300);
    auto updater = makeUpdater(s);
    const auto begin = std::chrono::steady_clock::now();
    updater->checkForFWUpdate();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(4));
    EXPECT_EQ(updater->getOnlineBundle(), nullptr);
    EXPECT_TRUE(consoleHas(QStringLiteral("Error checking latest firmware ")));
}

TEST_F(QorFWUpdaterOnlineTest, OnlineBundleIsOfferedForTwoHoursExactly)
{
    ASSERT_TRUE(s_server->setRoutes(routes()));
    auto updater = makeUpdater(onlineSettings());
    updater->checkForFWUpdate();
    const auto online = updater->getOnlineBundle();
    ASSERT_NE(online, nullptr);
    setNow(online->getDate().addMSecs(7200000));
    EXPECT_EQ(updater->getOnlineBundle(), online);
    setNow(online->getDate().addMSecs(7200001));
    EXPECT_EQ(updater->getOnlineBundle(), nullptr);
    setNow(online->getDate());
    EXPECT_EQ(updater->getOnlineBundle(), nullptr);
}

TEST_F(QorFWUpdaterOnlineTest, DownloadIsUsedAndCachedOnlyWhenItMatchesThePublishedDigest)
{
    struct Case
    {
        const char* name;
        bool tampered;
    };
    for (const Case c : {Case{"published bundle", false}, Case{"tampered bundle", true}}) {
        SCOPED_TRACE(c.name);
        QDir(cacheFolder()).removeRecursively();
        QDir().mkpath(cacheFolder());
        QJsonObject r = routes();
        if (c.tampered) {
            QByteArray altered = m_file;
            altered[altered.size() / 2] = static_cast<char>(altered[altered.size() / 2] ^ 0x01);
            r[kBundle] = binaryAnswer(altered);
        }
        ASSERT_TRUE(s_server->setRoutes(r));
        auto updater = makeUpdater(onlineSettings());
        updater->checkForFWUpdate();
        const auto manifest = updater->getOnlineBundle();
        ASSERT_NE(manifest, nullptr);
        ASSERT_TRUE(manifest->isOnlyManifest());

        auto caller = std::make_shared<RecordingCaller>();
        ASSERT_TRUE(updater->start(caller, manifest, false, false, false, false, false, true, false));
        ASSERT_TRUE(waitIdle(*updater));
        const auto states = caller->states();
        EXPECT_NE(std::find(states.begin(), states.end(), State::DOWNLOADING_BUNDLE), states.end());
        ASSERT_FALSE(caller->progress().empty());
        EXPECT_EQ(caller->progress().front(), 0.0);
        if (c.tampered) {
            EXPECT_EQ(errorCodes(*updater), std::vector<QString>{"310011"});
            EXPECT_EQ(caller->downloadResults(), std::vector<bool>{false});
            EXPECT_FALSE(cached(QorFWUpdater::FW_CACHE_FILE));
            EXPECT_EQ(updater->getOnlineBundle(), manifest);
        } else {
            EXPECT_TRUE(errorCodes(*updater).empty());
            EXPECT_EQ(caller->downloadResults(), std::vector<bool>{true});
            EXPECT_EQ(caller->progress().back(), 1.0);
            EXPECT_EQ(cacheContent(QorFWUpdater::FW_CACHE_FILE), m_file);
            const auto full = updater->getOnlineBundle();
            ASSERT_NE(full, nullptr);
            EXPECT_FALSE(full->isOnlyManifest());
            EXPECT_TRUE(full->isValid());
            EXPECT_EQ(updater->getUpdateBundle(), full);
        }
    }
}

TEST_F(QorFWUpdaterOnlineTest, WriteProtectedBundleCacheStillGivesTheBundle)
{
    ASSERT_TRUE(s_server->setRoutes(routes()));
    const QString stale = QDir(cacheFolder()).filePath(QorFWUpdater::FW_CACHE_FILE);
    {
        QFile f(stale);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ASSERT_TRUE(QFile::setPermissions(stale, QFileDevice::ReadOwner));
    auto updater = makeUpdater(onlineSettings());
    updater->checkForFWUpdate();
    auto caller = std::make_shared<RecordingCaller>();
    ASSERT_TRUE(updater->start(caller, updater->getOnlineBundle(), false, false, false, false, false, true, false));
    ASSERT_TRUE(waitIdle(*updater));
    EXPECT_TRUE(errorCodes(*updater).empty());
    EXPECT_EQ(cacheContent(QorFWUpdater::FW_CACHE_FILE), QByteArray("old"));
    QFile::setPermissions(stale, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(QorFWUpdaterOnlineTest, CacheFilesCountOnlyForTheirExactDigest)
{
    auto updater = makeUpdater(onlineSettings());
    const QString file = QDir(cacheFolder()).filePath(QorFWUpdater::FW_CACHE_FILE);
    EXPECT_EQ(updater->checkCashedFW(BundleFactory::sha1Hex(m_file)), std::nullopt);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(m_file);
    }
    const QString hash = BundleFactory::sha1Hex(m_file);
    EXPECT_EQ(QorFWUpdater::createSha1(std::filesystem::path(file.toStdString())), hash);
    EXPECT_EQ(updater->checkCashedFW(hash), std::filesystem::path(file.toStdString()));
    EXPECT_EQ(updater->checkCashedFW(hash.toUpper()), std::nullopt);
    EXPECT_EQ(updater->checkCashedFW(std::nullopt), std::nullopt);
    EXPECT_EQ(updater->checkCashedManifest(hash), std::nullopt);
    EXPECT_EQ(QorFWUpdater::createSha1(std::filesystem::path(m_dir.filePath("absent").toStdString())),
              QorFWUpdater::INVALID_SHA1);
}

TEST_F(QorFWUpdaterOnlineTest, CachedBundleServesWhenTheManifestCannotBeHad)
{
    {
        QFile f(QDir(cacheFolder()).filePath(QorFWUpdater::FW_CACHE_FILE));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(m_file);
    }
    QJsonObject r = routes();
    r[kManifest] = answer("gone", 404);
    ASSERT_TRUE(s_server->setRoutes(r));
    auto updater = makeUpdater(onlineSettings());
    updater->checkForFWUpdate();
    const auto online = updater->getOnlineBundle();
    ASSERT_NE(online, nullptr);
    EXPECT_FALSE(online->isOnlyManifest());
    EXPECT_TRUE(online->isValid());
    EXPECT_TRUE(consoleHas(QStringLiteral("Error checking latest firmware ")));

    // A failure before the cache is looked at leaves nothing.
    r[kLatest] = answer("down", 503);
    ASSERT_TRUE(s_server->setRoutes(r));
    updater->checkForFWUpdate();
    EXPECT_EQ(updater->getOnlineBundle(), nullptr);
}

} // namespace
} // namespace gantrel::core::process::FWUpdate::test
