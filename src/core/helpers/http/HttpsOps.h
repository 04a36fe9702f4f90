#pragma once
// The one place where the tool speaks HTTPS: builds the trust (the system's authorities plus the
// installation's extra root certificate), the client on it, fetches text resources and downloads
// files into memory with progress. Static and blocking: call it on worker threads only. Every call
// builds its own context and client; nothing is kept between calls.

#include "core/helpers/http/HttpClient.h"
#include "core/helpers/http/TlsContext.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace gantrel::utility {
class ProgressNotifier;
}

namespace gantrel::core::helpers::http {

class HttpsOps
{
public:
    static constexpr std::chrono::seconds CONNECT_TIMEOUT{10};
    static constexpr std::chrono::seconds HEAD_TIMEOUT{20};
    // Largest answer of get(): JSON and text answers (lists, manifests, versions).
    static constexpr qint64 MAX_ANSWER_SIZE = HttpClient::DEFAULT_MAX_BODY_SIZE;
    // Largest file of downloadWithProgress(): a firmware bundle or image. A bundle holds a few
    // module images; this leaves ample room and keeps a download's memory bounded.
    static constexpr qint64 MAX_DOWNLOAD_SIZE = 64 * 1024 * 1024;
    static inline const QString PROTOCOL = QStringLiteral("TLSv1.3");
    static inline const QString DEFAULT_SYSTEM_BUNDLE = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
    // Largest system trust bundle read: the distributions' bundles of all public authorities
    // are some 200 KiB of PEM (about 150 certificates); 4 MiB leaves ample room.
    static constexpr qint64 MAX_SYSTEM_BUNDLE_SIZE = 4 * 1024 * 1024;
    // Largest extra root certificate file read (one certificate, PEM or DER).
    static constexpr qint64 MAX_EXTRA_ROOT_SIZE = 1024 * 1024;

    // Where the trusted authorities come from: the system's PEM bundle and the extra root's file
    // (none when empty). By default the system bundle and the file that the deployment setting
    // "tls.extraRootCertificate" names (PEM or DER).
    struct TrustSources
    {
        QString systemBundle = DEFAULT_SYSTEM_BUNDLE;
        std::optional<QString> extraRoot;
    };

    HttpsOps() = delete;

    // A context over every system authority (none dropped, whatever their serial numbers) and the
    // extra root. Fails with "Default trust manager not found" when the system's store is missing
    // or empty, and with a certificate error when the extra root cannot be read.
    static std::shared_ptr<const TlsContext> createTrustingSSLContext();
    // A client on that context with a connect time-out of 10 s.
    static HttpClient createSecureHttpClient();

    // The body of a GET answered 200, decoded in the charset the content type names (UTF-8 by
    // default). Else HttpsError "Failed to get resource. Status code: <status>", or the network,
    // time-out or TLS failure, or an answer larger than maxSize bytes.
    static QString get(const QString& url, std::chrono::milliseconds timeout, qint64 maxSize = MAX_ANSWER_SIZE);

    // The whole body of a GET answered 200, read in pieces of 8192 bytes, with progress against the
    // length the HEAD announced. Fails with "Failed to download file. Status code: <status>", with
    // the network, time-out or TLS failure, and when the body's length differs from a length
    // announced for it (the GET's own Content-Length, or the HEAD's when the HEAD answered 200).
    // A file larger than maxSize bytes fails: at once when a length announced so, else as soon as
    // the body passes it.
    static QByteArray downloadWithProgress(const QString& url, utility::ProgressNotifier* notifier,
                                           std::chrono::milliseconds timeout, qint64 maxSize = MAX_DOWNLOAD_SIZE);

    // The body decoded in the charset its content type names ("text/json; charset=ISO-8859-1"),
    // UTF-8 when it names none or one the program does not know.
    static QString decodeText(const QByteArray& body, const QByteArray& contentType);

    // Tests: other trust sources for every later call (nullopt restores the defaults).
    static void setTrustSourcesForTesting(std::optional<TrustSources> sources);
    static TrustSources trustSources();
};

} // namespace gantrel::core::helpers::http
