#include "core/process/quorra/FWUpdate/QorFirmwareBundleSource.h"

#include "core/helpers/http/HttpsOps.h"
#include "core/helpers/http/WebApi.h"
#include "core/process/FWUpdate/FirmwareCacheFile.h"
#include "core/process/FWUpdate/FirmwareImageFile.h"
#include "core/process/quorra/FWUpdate/QorFWUpdateError.h"
#include "utility/ExactJsonReader.h"
#include "quorra/FirmwareHistory.h"
#include "utility/CheckedFileWriter.h"
#include "utility/InterruptedError.h"
#include "utility/JsonWriter.h"
#include "utility/OutputConsole.h"
#include "utility/ProgressNotifier.h"
#include "utility/Zipper.h"

#include <QCborArray>
#include <QCborMap>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace gantrel::core::process::FWUpdate {

namespace {

using E = QorFWUpdateError::E;
using Api = gantrel::core::helpers::http::WebApi;

QString what(const std::exception& e)
{
    const QString message = QString::fromLocal8Bit(e.what());
    return message.isEmpty() ? QStringLiteral("null") : message;
}

void debugError(const QString& line)
{
    if (auto console = utility::OutputConsole::instance())
        console->debugError(line);
}

// The text as ASCII bytes, a character outside ASCII as "?".
QByteArray asciiBytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?');
    return bytes;
}

void writeCbor(utility::JsonWriter& writer, const QCborValue& value)
{
    switch (value.type()) {
    case QCborValue::Map: {
        writer.beginObject();
        const QCborMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            writer.key(it.key().toString());
            writeCbor(writer, it.value());
        }
        writer.endObject();
        break;
    }
    case QCborValue::Array: {
        writer.beginArray();
        for (const QCborValue& element : value.toArray())
            writeCbor(writer, element);
        writer.endArray();
        break;
    }
    case QCborValue::Integer:
        writer.value(static_cast<long long>(value.toInteger()));
        break;
    case QCborValue::Double:
        writer.value(value.toDouble());
        break;
    case QCborValue::String:
        writer.value(value.toString());
        break;
    case QCborValue::True:
        writer.value(true);
        break;
    case QCborValue::False:
        writer.value(false);
        break;
    default:
        writer.nullValue();
        break;
    }
}

// The address of a path below the web service; a path that would leave it fails.
QString addressOf(const QUrl& base, const QString& path)
{
    const auto url = helpers::http::WebApi::resolve(base, path);
    if (!url)
        throw std::runtime_error("The path is outside the web service: " + path.left(200).toStdString());
    return url->toString(QUrl::FullyEncoded);
}

QUrl requireBase(const std::optional<QUrl>& base)
{
    if (!base)
        throw std::runtime_error(helpers::http::WebApi::unconfiguredReason().toStdString());
    return *base;
}

// The download's progress to its watcher. Its end is held back until the bytes have been
// checked against the published digest, so the watcher never hears of success for a refused
// download.
class DownloadRelay : public utility::ProgressNotifier
{
public:
    explicit DownloadRelay(const QorFirmwareBundleSource::DownloadWatch& watch) : m_watch(watch) {}

    void updateProgress(double fraction) override
    {
        if (m_watch.progress)
            m_watch.progress(fraction);
    }
    void updateFinished(bool) override {}

    void finish(bool success)
    {
        if (success)
            updateProgress(1.0);
        if (m_watch.result)
            m_watch.result(success);
    }

private:
    const QorFirmwareBundleSource::DownloadWatch& m_watch;
};

std::mutex& onlineCheckMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void()>& onlineCheckStarter()
{
    static std::function<void()> starter;
    return starter;
}

} // namespace

QorFirmwareBundleSource::QorFirmwareBundleSource(Settings settings) : m_settings(std::move(settings)) {}

QDateTime QorFirmwareBundleSource::now() const
{
    return m_settings.clock ? m_settings.clock() : QDateTime::currentDateTime();
}

void QorFirmwareBundleSource::log(const QString& line, LOG_LEVEL level) const
{
    if (m_settings.log)
        m_settings.log(line, level);
}

// ---- online bundle -----------------------------------------------------------------------------

QorFirmwareBundleSource::Bundle QorFirmwareBundleSource::getOnlineBundle()
{
    const QDateTime oldest = now().addMSecs(-m_settings.timings.onlineBundleLifetime.count());
    std::lock_guard lock(m_mutex);
    if (m_onlineBundle && m_onlineBundle->getDate() < oldest)
        m_onlineBundle.reset();
    return m_onlineBundle;
}

void QorFirmwareBundleSource::setOnlineBundle(Bundle bundle)
{
    std::lock_guard lock(m_mutex);
    m_onlineBundle = std::move(bundle);
}

void QorFirmwareBundleSource::setReleaseHistory(std::shared_ptr<quorra::FirmwareHistory> history)
{
    std::lock_guard lock(m_mutex);
    m_releaseHistory = std::move(history);
}

void QorFirmwareBundleSource::setOnlineCheckStarter(std::function<void()> starter)
{
    std::lock_guard lock(onlineCheckMutex());
    onlineCheckStarter() = std::move(starter);
}

void QorFirmwareBundleSource::startOnlineCheck()
{
    // Called under the lock, so that a starter being removed is never called afterwards; a
    // starter only hands the check to a thread of its own and returns.
    std::lock_guard lock(onlineCheckMutex());
    if (onlineCheckStarter())
        onlineCheckStarter()();
}

std::optional<QUrl> QorFirmwareBundleSource::webServiceBase() const
{
    if (m_settings.webServiceBase)
        return m_settings.webServiceBase;
    if (const auto api = Api::fromSettings())
        return api->base();
    return std::nullopt;
}

std::optional<QString> QorFirmwareBundleSource::webServiceProblem() const
{
    if (webServiceBase())
        return std::nullopt;
    return Api::unconfiguredReason();
}

void QorFirmwareBundleSource::fetchAllBundles()
{
    quorra::FirmwareHistory::BundleList bundles;
    try {
        const QUrl base = requireBase(webServiceBase());
        const QString answer = helpers::http::HttpsOps::get(addressOf(base, Api::BUNDLE_LIST_PATH),
                                                            m_settings.timings.bundleListTimeout);
        for (const Api::ListedBundle& listed : Api::parseBundleList(answer.toUtf8())) {
            const QString manifest = helpers::http::HttpsOps::get(addressOf(base, listed.manifestUrl),
                                                                  m_settings.timings.listedManifestTimeout);
            if (createSha1(asciiBytes(manifest)) == listed.manifestHash) {
                bundles.push_back(std::make_shared<const quorra::FirmwareBundle>(
                    std::optional<QJsonObject>(Api::parseManifest(manifest.toUtf8())), listed.firmwareUrl));
            } else {
                utility::OutputConsole::toStandardOutput(QStringLiteral("Manifest hash does not match for ")
                                                         + listed.firmwareUrl + " - " + listed.manifestHash);
            }
        }
    } catch (const utility::InterruptedError&) {
        throw;
    } catch (const std::exception& e) {
        debugError(QStringLiteral("Error fetching firmware bundles: ") + what(e));
    }
    std::shared_ptr<quorra::FirmwareHistory> history;
    {
        std::lock_guard lock(m_mutex);
        history = m_releaseHistory;
    }
    if (!bundles.empty() && history)
        history->updateOnlineBundles(bundles);
}

void QorFirmwareBundleSource::checkForFWUpdate()
{
    std::lock_guard one(m_checkMutex);
    setOnlineBundle(nullptr);
    fetchAllBundles();
    try {
        const QUrl base = requireBase(webServiceBase());
        const QString answer = helpers::http::HttpsOps::get(
            addressOf(base, Api::LATEST_FIRMWARE_PATH + QString::number(int(Api::FirmwareKind::QUORRA_BUNDLE))),
            m_settings.timings.latestBundleTimeout);
        const auto latest = Api::parseLatestFirmware(answer.toUtf8(), true);
        if (!latest)
            return;
        if (!latest->manifestUrl || !latest->manifestHash)
            throw std::runtime_error("The answer lacks the manifest of the latest bundle");
        {
            std::lock_guard lock(m_mutex);
            m_publishedFileHashes[latest->firmwareUrl] = latest->fileHash;
        }
        if (const auto cached = checkCashedFW(latest->fileHash))
            setOnlineBundle(std::make_shared<const quorra::FirmwareBundle>(*cached));
        if (const auto cached = checkCashedManifest(latest->manifestHash)) {
            setOnlineBundle(std::make_shared<const quorra::FirmwareBundle>(*cached, latest->firmwareUrl));
            return;
        }
        const QString manifestText = helpers::http::HttpsOps::get(addressOf(base, *latest->manifestUrl),
                                                                  m_settings.timings.latestManifestTimeout);
        // The latest manifest is taken only when it is the one the service published.
        if (createSha1(asciiBytes(manifestText)) != *latest->manifestHash)
            throw std::runtime_error("The manifest " + latest->manifestUrl->left(200).toStdString()
                                     + " does not match its published digest");
        const QJsonObject manifest = Api::parseManifest(manifestText.toUtf8());
        QString failure;
        const auto cacheText = manifestCacheText(manifestText);
        if (!cacheText)
            log(QStringLiteral("The manifest cannot be written back as JSON"), LOG_LEVEL::ERROR);
        else if (!replaceCacheFile(cacheFile(MANIFEST_CACHE_FILE), *cacheText, &failure))
            log(failure, LOG_LEVEL::ERROR);
        setOnlineBundle(
            std::make_shared<const quorra::FirmwareBundle>(std::optional<QJsonObject>(manifest), latest->firmwareUrl));
    } catch (const utility::InterruptedError&) {
        throw;
    } catch (const std::exception& e) {
        debugError(QStringLiteral("Error checking latest firmware ") + what(e));
    }
}

std::optional<QString> QorFirmwareBundleSource::publishedFileHash(const QString& downloadPath) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_publishedFileHashes.find(downloadPath);
    if (it == m_publishedFileHashes.end())
        return std::nullopt;
    return it->second;
}

QorFirmwareBundleSource::Bundle QorFirmwareBundleSource::downloadBundle(const quorra::FirmwareBundle& manifestBundle,
                                                                        const DownloadWatch& watch)
{
    DownloadRelay relay(watch);
    relay.updateProgress(0.0);
    try {
        const QUrl base = requireBase(webServiceBase());
        const QString path = manifestBundle.getFwDownloadPath().value_or(QStringLiteral("null"));
        const QString address = addressOf(base, path);
        // Only a bundle whose digest the service published is downloaded and used.
        const auto expected = publishedFileHash(path);
        if (!expected)
            throw std::runtime_error("No published digest for " + path.left(200).toStdString());
        const QByteArray bytes = helpers::http::HttpsOps::downloadWithProgress(address, &relay,
                                                                               m_settings.timings.downloadTimeout);
        if (createSha1(bytes) != *expected)
            throw std::runtime_error("The downloaded bundle does not match its published digest");
        replaceCacheFile(cacheFile(FW_CACHE_FILE), bytes, nullptr);
        auto full = std::make_shared<const quorra::FirmwareBundle>(bytes);
        relay.finish(true);
        return full;
    } catch (const utility::InterruptedError&) {
        relay.finish(false);
        throw;
    } catch (const std::exception& e) {
        relay.finish(false);
        log(QStringLiteral("Bundle download failed: ") + what(e), LOG_LEVEL::ERROR);
        throw QorFWUpdateError(E::UPDATE_SERVER_DOWN);
    }
}

// ---- cache -------------------------------------------------------------------------------------

std::optional<QByteArray> QorFirmwareBundleSource::manifestCacheText(const QString& manifestText)
{
    const auto value = utility::ExactJsonReader::parse(manifestText);
    if (!value || !value->isMap())
        return std::nullopt;
    utility::JsonWriter writer;
    writeCbor(writer, *value);
    return asciiBytes(writer.toString());
}

std::filesystem::path QorFirmwareBundleSource::cacheFile(const QString& name) const
{
    if (!m_settings.cacheFolder)
        return {};
    return std::filesystem::path(QDir(*m_settings.cacheFolder).filePath(name).toStdString());
}

std::optional<std::filesystem::path> QorFirmwareBundleSource::checkCashedFW(const std::optional<QString>& hash) const
{
    return FirmwareCacheFile::validCache(cacheFile(FW_CACHE_FILE), hash);
}

std::optional<std::filesystem::path> QorFirmwareBundleSource::checkCashedManifest(const std::optional<QString>& hash) const
{
    return FirmwareCacheFile::validCache(cacheFile(MANIFEST_CACHE_FILE), hash);
}

QString QorFirmwareBundleSource::createSha1(const std::filesystem::path& file)
{
    return FirmwareCacheFile::createSha1(file);
}

QString QorFirmwareBundleSource::createSha1(const QByteArray& bytes)
{
    return FirmwareCacheFile::createSha1(bytes);
}

bool QorFirmwareBundleSource::replaceCacheFile(const std::filesystem::path& file, const QByteArray& content,
                                               QString* failure)
{
    return FirmwareCacheFile::replaceCacheFile(file, content, failure);
}

// ---- intake ------------------------------------------------------------------------------------

QByteArray QorFirmwareBundleSource::parseBinFile(const std::filesystem::path& file)
{
    return FirmwareImageFile::read(file);
}

std::map<QString, QByteArray> QorFirmwareBundleSource::parseZipFile(const QByteArray& package)
{
    std::map<QString, QByteArray> result;
    try {
        const QHash<QString, QByteArray> entries = utility::Zipper::unPack(package, QString(), false,
                                                                           DISPLAY_PACKAGE_LIMITS);
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
            const QString name = it.key().toLower();
            if (name.endsWith(QStringLiteral(".dat")))
                result[QStringLiteral("initPacket")] = it.value();
            else if (name.endsWith(QStringLiteral(".bin")))
                result[QStringLiteral("firmware")] = it.value();
        }
    } catch (const std::exception&) {
    }
    return result;
}

} // namespace gantrel::core::process::FWUpdate
