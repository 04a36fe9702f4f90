#pragma once
// The maker's web service as the tool uses it: the requests (paths, queries, time-outs), the
// decoding of their JSON answers, and how the paths in answers become addresses. Every request is
// one call of HttpsOps; everything blocks, so call it on worker threads only.
//
// Addresses: an answer's path is used only when it starts with one "/", and the address made from
// it keeps the base's scheme, host and port; what a URL must escape in it is percent-encoded. Digests are SHA-1 as 40 lower-case hex digits,
// compared as exact texts.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <map>
#include <optional>
#include <vector>

namespace gantrel::utility {
class ProgressNotifier;
}

namespace gantrel::core::helpers::http {

class WebApi
{
public:
    static inline const QString TOOL_VERSION_PATH = QStringLiteral("/api/software/gantrel/latest/?format=json");
    static inline const QString LATEST_FIRMWARE_PATH =
        QStringLiteral("/website_api/v2/firmware/latest/?format=json&type=");
    static inline const QString BUNDLE_LIST_PATH = QStringLiteral("/website_api/v2/firmware/?format=json&type=2");

    static constexpr std::chrono::seconds TOOL_VERSION_TIMEOUT{10};
    static constexpr std::chrono::seconds LATEST_FIRMWARE_TIMEOUT{20};
    static constexpr std::chrono::seconds LATEST_MANIFEST_TIMEOUT{30};
    static constexpr std::chrono::seconds BUNDLE_LIST_TIMEOUT{20};
    static constexpr std::chrono::seconds LISTED_MANIFEST_TIMEOUT{10};
    static constexpr std::chrono::seconds BUNDLE_DOWNLOAD_TIMEOUT{300};
    static constexpr std::chrono::seconds TORVEL_DOWNLOAD_TIMEOUT{120};

    // The "type" query values.
    enum class FirmwareKind { TORVEL_ARVION = 0, TORVEL_LATER_VARIANTS = 1, QUORRA_BUNDLE = 2 };

    // Answer of the tool-version request.
    struct ToolRelease
    {
        bool published = false;
        QString versionNumber;
        // "basic_windows_file", ..., "advanced_linux_file" -> trimmed path.
        std::map<QString, QString> files;
    };

    // The first element of a latest-firmware answer.
    struct LatestFirmware
    {
        QString firmwareUrl;
        QString fileHash;
        // Bundles (type 2) only.
        std::optional<QString> manifestUrl;
        std::optional<QString> manifestHash;
    };

    // One element of the bundle list.
    struct ListedBundle
    {
        QString firmwareUrl;
        QString manifestUrl;
        QString manifestHash;
    };

    // A listed bundle whose manifest hashed to the published digest.
    struct PublishedBundle
    {
        ListedBundle listing;
        QString manifestText;
        QJsonObject manifest;
    };

    // The service at `base`; throws WebApiError unless it is an https address.
    explicit WebApi(const QUrl& base);
    // The service of the deployment setting "webservice.baseUrl", or nullopt when none (or no https one) is configured:
    // the features that need it then report themselves unreachable.
    static std::optional<WebApi> fromSettings();
    // Why fromSettings gives none, naming the setting and the deployment file where it is set.
    static QString unconfiguredReason();

    const QUrl& base() const { return m_base; }

    // Requests. Throw HttpsError (status, network, time-out, TLS) or WebApiError (answer).
    ToolRelease latestToolVersion() const;
    // nullopt when the service publishes no firmware of that kind (empty "items").
    std::optional<LatestFirmware> latestFirmware(FirmwareKind kind) const;
    // The manifest text at an answer's path; with a digest given, one that does not hash to it
    // fails.
    QString fetchManifest(const QString& path, const std::optional<QString>& expectedSha1,
                          std::chrono::milliseconds timeout) const;
    // Every listed bundle with its manifest, in the service's order; a bundle whose manifest does
    // not hash to its published digest is left out.
    std::vector<PublishedBundle> allBundles() const;
    // Downloads a file named by an answer (bundle: 300 s, Torvel firmware: 120 s) and checks it
    // against its published SHA-1; a file that does not match fails and is not returned.
    QByteArray downloadFirmware(const QString& path, const QString& expectedSha1, utility::ProgressNotifier* notifier,
                                FirmwareKind kind) const;

    // The address of an answer's path below `base`. Blanks and other characters a URL cannot hold
    // as they are are percent-encoded (as UTF-8; escapes already in the path stay); "/", "?" and
    // "#" keep their meaning. nullopt when the path does not start with one "/", holds a
    // backslash, a control character or a "." or ".." segment, or the result would not keep the
    // base's scheme, host and port.
    static std::optional<QUrl> resolve(const QUrl& base, const QString& path);
    std::optional<QUrl> resolve(const QString& path) const { return resolve(m_base, path); }

    // Decoders of the answers (outside bytes). Throw WebApiError.
    static ToolRelease parseToolRelease(const QByteArray& answer);
    static std::optional<LatestFirmware> parseLatestFirmware(const QByteArray& answer, bool withManifest);
    static std::vector<ListedBundle> parseBundleList(const QByteArray& answer);
    static QJsonObject parseManifest(const QByteArray& answer);

    // SHA-1 of a text taken as ASCII bytes (other characters count as "?"), 40 lower-case hex digits.
    static QString sha1OfText(const QString& text);
    static QString sha1(const QByteArray& bytes);

private:
    QUrl address(const QString& path) const;

    QUrl m_base;
};

} // namespace gantrel::core::helpers::http
