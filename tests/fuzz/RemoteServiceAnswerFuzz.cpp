// The remote-support service's answers (a session poll, a registration): decoding either
// returns a record, nothing, or the service error; it never crashes or throws anything else.
// fuzz-links: gantrel_core
#include "SilentConsole.h"

#include "core/remote/RemoteServiceError.h"
#include "core/remote/Session.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

using gantrel::core::remote::RemoteServiceError;
using gantrel::core::remote::RemoteUser;
using gantrel::core::remote::Session;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    gantrel::fuzz::SilentConsole::install();
    const QByteArray body(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        (void)Session::fromJson(body);
    } catch (const RemoteServiceError &) {
    }
    const QJsonDocument document = QJsonDocument::fromJson(body);
    try {
        if (document.isObject())
            (void)RemoteUser::fromJson(document.object());
    } catch (const RemoteServiceError &) {
    }
    return 0;
}
