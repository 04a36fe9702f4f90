// Manifests and display packages from outside, as the firmware updater takes them in: a manifest
// is written back for the cache as ASCII JSON that reads again, or refused; a package yields at
// most its init packet and its image. Nothing throws.
// fuzz-links: gantrel_core_process_quorra
#include "core/process/quorra/FWUpdate/QorFWUpdater.h"
#include "utility/ExactJsonReader.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

using gantrel::core::process::FWUpdate::QorFWUpdater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    if (data[0] & 1) {
        const auto map = QorFWUpdater::parseZipFile(bytes);
        if (map.size() > 2)
            __builtin_trap();
        return 0;
    }
    const auto text = QorFWUpdater::manifestCacheText(QString::fromUtf8(bytes));
    if (!text)
        return 0;
    for (const char c : *text)
        if (static_cast<unsigned char>(c) >= 0x80)
            __builtin_trap();
    if (!gantrel::utility::ExactJsonReader::parse(QString::fromLatin1(*text)))
        __builtin_trap();
    return 0;
}
