// Answers of the maker's web service of any shape: the first byte picks the decoder (tool version,
// latest firmware with and without manifest keys, bundle list, manifest, answer path); each
// decodes or fails with WebApiError, never more. A path that resolves must stay on the service,
// below its folder, with every character a URL must escape encoded.
// fuzz-links: gantrel_core_http
#include "core/helpers/http/WebApi.h"
#include "core/helpers/http/WebApiError.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>

using gantrel::core::helpers::http::WebApi;
using gantrel::core::helpers::http::WebApiError;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray answer(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
    try {
        switch (data[0] % 6) {
        case 0:
            (void)WebApi::parseToolRelease(answer);
            break;
        case 1:
            (void)WebApi::parseLatestFirmware(answer, false);
            break;
        case 2:
            (void)WebApi::parseLatestFirmware(answer, true);
            break;
        case 3:
            (void)WebApi::parseBundleList(answer);
            break;
        case 4:
            (void)WebApi::parseManifest(answer);
            break;
        default: {
            static const QUrl base(QStringLiteral("https://service.example:8443"));
            const auto url = WebApi::resolve(base, QString::fromUtf8(answer));
            if (url && (url->scheme() != base.scheme() || url->host() != base.host() || url->port() != base.port()))
                __builtin_trap(); // a path must never lead off the service
            if (url) {
                // Nor climb out of its folder, nor carry a character a URL must escape.
                for (const QString &segment : url->path(QUrl::FullyEncoded).split(QLatin1Char('/'))) {
                    const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
                    if (decoded == QLatin1String(".") || decoded == QLatin1String(".."))
                        __builtin_trap();
                }
                for (const QChar c : url->toString(QUrl::FullyEncoded)) {
                    if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
                        __builtin_trap();
                }
            }
            break;
        }
        }
    } catch (const WebApiError &) {
    }
    return 0;
}
