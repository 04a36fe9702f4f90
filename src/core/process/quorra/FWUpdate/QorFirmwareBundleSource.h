#pragma once
// Where the Quorra updater's bundles come from: the online check of the maker's latest bundle
// (kept for a while after it was built), the list of every published bundle for the release
// history, the download of a bundle known only by its manifest, the two cache files of the
// working folder, and the intake of local firmware files and display packages.
//
// Threads: checkForFWUpdate runs on its caller's thread, one check at a time; getOnlineBundle,
// setOnlineBundle, downloadBundle and setReleaseHistory may come from any thread. The online
// bundle, the published digests and the history are guarded by one lock that is never held
// while a hook of the owner runs.
#include "core/process/FWUpdate/FirmwareCacheFile.h"
#include "core/process/LOG_LEVEL.h"
#include "quorra/FirmwareBundle.h"
#include "utility/Zipper.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace gantrel::quorra {
class FirmwareHistory;
} // namespace gantrel::quorra

namespace gantrel::core::process::FWUpdate {

class QorFirmwareBundleSource
{
public:
    using Bundle = std::shared_ptr<const quorra::FirmwareBundle>;

    // The cache files in the working folder.
    static inline const QString FW_CACHE_FILE = QStringLiteral("qor_latest_fw_cache");
    static inline const QString MANIFEST_CACHE_FILE = QStringLiteral("qor_latest_manifest_cache");
    // The SHA-1 text of a digest that is not available.
    static inline const QString INVALID_SHA1 = FirmwareCacheFile::INVALID_SHA1;

    // The waits of the web service's answers and the online bundle's lifetime.
    struct Timings
    {
        std::chrono::milliseconds latestBundleTimeout{20000};
        std::chrono::milliseconds latestManifestTimeout{30000};
        std::chrono::milliseconds bundleListTimeout{20000};
        std::chrono::milliseconds listedManifestTimeout{10000};
        std::chrono::milliseconds downloadTimeout{300000};
        // How long an online bundle is offered after it was built.
        std::chrono::milliseconds onlineBundleLifetime{7200000};
    };

    struct Settings
    {
        Timings timings;
        // The working folder of the cache files; none: nothing is cached.
        std::optional<QString> cacheFolder;
        // The web service; the deployment setting "webservice.baseUrl" when none.
        std::optional<QUrl> webServiceBase;
        // The current time; QDateTime::currentDateTime when empty.
        std::function<QDateTime()> clock;
        // Where the source's own failures are logged; dropped when empty.
        std::function<void(const QString& line, LOG_LEVEL level)> log;
    };

    // What a download tells its watcher: the fraction done, and at the end whether the bundle
    // was taken. The end comes only after the bytes were checked against the published digest.
    struct DownloadWatch
    {
        std::function<void(double fraction)> progress;
        std::function<void(bool success)> result;
    };

    explicit QorFirmwareBundleSource(Settings settings);

    // ---- online bundle --------------------------------------------------------------------------
    // The bundle of the last online check while it is at most the lifetime old; forgotten after.
    Bundle getOnlineBundle();
    void setOnlineBundle(Bundle bundle);
    // The online check on the calling thread, one at a time; never fails (a stop of the calling
    // worker passes as utility::InterruptedError).
    void checkForFWUpdate();
    // Every published bundle whose manifest matches its digest into the release history.
    void fetchAllBundles();
    // Where fetchAllBundles hands the verified bundles.
    void setReleaseHistory(std::shared_ptr<quorra::FirmwareHistory> history);
    // The full bundle of a manifest bundle, checked against the published digest before it is
    // cached or built; any failure throws UPDATE_SERVER_DOWN.
    Bundle downloadBundle(const quorra::FirmwareBundle& manifestBundle, const DownloadWatch& watch);

    // The main window's online check, started at the end of every run: installed by the main
    // window, removed (empty) before the window goes. Once this returns, the previous starter is
    // not running and is never called again.
    static void setOnlineCheckStarter(std::function<void()> starter);
    static void startOnlineCheck();

    // Why no online check can reach the web service (its address is not configured), or
    // nullopt when one is configured.
    std::optional<QString> webServiceProblem() const;

    // ---- cache ----------------------------------------------------------------------------------
    // The cache file when it exists, is readable and its SHA-1 text equals the hash exactly.
    std::optional<std::filesystem::path> checkCashedFW(const std::optional<QString>& hash) const;
    std::optional<std::filesystem::path> checkCashedManifest(const std::optional<QString>& hash) const;
    // SHA-1 as 40 lower-case hex digits; "invalid" when the file cannot be read.
    static QString createSha1(const std::filesystem::path& file);
    static QString createSha1(const QByteArray& bytes);
    // The manifest as the cache keeps it: compact JSON in the reader's key order, as ASCII.
    static std::optional<QByteArray> manifestCacheText(const QString& manifestText);

    // ---- intake ---------------------------------------------------------------------------------
    // A firmware file's bytes; empty when it cannot be read.
    static QByteArray parseBinFile(const std::filesystem::path& file);
    // What a display package may unpack to: an init packet, the display's image (a few MiB of
    // flash) and its small manifest; an entry over 16 MiB or more than 32 MiB in all is no such
    // package. Refused by the declared sizes before inflating, and inflating stops at the caps.
    static constexpr utility::ZipperLimits DISPLAY_PACKAGE_LIMITS{16ull * 1024 * 1024, 32ull * 1024 * 1024, 32};
    // A display package's "initPacket" (.dat) and "firmware" (.bin); what was found before a
    // failure, nothing for a package beyond DISPLAY_PACKAGE_LIMITS.
    static std::map<QString, QByteArray> parseZipFile(const QByteArray& package);

private:
    QDateTime now() const;
    void log(const QString& line, LOG_LEVEL level) const;
    std::optional<QUrl> webServiceBase() const;
    std::filesystem::path cacheFile(const QString& name) const;
    std::optional<QString> publishedFileHash(const QString& downloadPath) const;
    static bool replaceCacheFile(const std::filesystem::path& file, const QByteArray& content, QString* failure);

    const Settings m_settings;

    mutable std::mutex m_mutex; // online bundle, published digests, history
    Bundle m_onlineBundle;
    std::map<QString, QString> m_publishedFileHashes; // download path -> "file_hash"
    std::shared_ptr<quorra::FirmwareHistory> m_releaseHistory;

    std::mutex m_checkMutex; // one online check at a time
};

} // namespace gantrel::core::process::FWUpdate
