// Sealed record-store values and status lines of any content: opened or refused, never read past
// their end. The first byte chooses the decoder; a fixed key stands in for the installation's.
// fuzz-links: gantrel_core_process_quorra
#include "core/process/quorra/motorflashfix/LocalFlashReport.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using gantrel::core::process::motorflashfix::LocalFlashReport;
    if (size == 0)
        return 0;
    static const QByteArray key = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    if (data[0] & 1) {
        if (const auto opened = LocalFlashReport::decrypt(text, key))
            (void)LocalFlashReport::parseStatusLine(*opened);
    } else if (const auto record = LocalFlashReport::parseStatusLine(text)) {
        (void)record->key();
        (void)record->statusLine();
    }
    return 0;
}
