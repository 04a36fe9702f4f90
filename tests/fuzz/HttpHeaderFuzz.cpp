// An answer's head as a server sends it, and the charset its content type names: every line is
// split into name and value (or refused) without reading past it, a name comes out lower case
// and without blanks around it, and the body decodes in whatever charset the type names.
// fuzz-links: gantrel_core_http
#include "SilentConsole.h"

#include "core/helpers/http/HttpClient.h"
#include "core/helpers/http/HttpsOps.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using gantrel::core::helpers::http::HttpClient;
using gantrel::core::helpers::http::HttpsOps;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    gantrel::fuzz::SilentConsole::install();
    // The head up to the first empty line, the body after it.
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const qsizetype end = input.indexOf("\r\n\r\n");
    const QByteArray head = end < 0 ? input : input.left(end);
    const QByteArray body = end < 0 ? QByteArray() : input.mid(end + 4);
    QByteArray contentType;
    for (const QByteArray &line : head.split('\n')) {
        const auto header = HttpClient::parseHeaderLine(line);
        if (!header)
            continue;
        if (header->first.isEmpty() || header->first != header->first.trimmed()
            || header->first != header->first.toLower())
            std::abort();
        if (header->first == "content-type")
            contentType = header->second;
    }
    (void)HttpsOps::decodeText(body, contentType);
    return 0;
}
