// The Quorra configuration reader over outside files: whatever the bytes, the import either
// fills its maps or leaves them empty; the only error it lets through is a malformed number.
// A stored profile always holds all three modes.
// fuzz-links: gantrel_core_quorra
// fuzz-share: 4
#include "core/data/quorra/NumberFormatError.h"
#include "core/data/quorra/QuorraXMLDataFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using gantrel::core::data::NumberFormatError;
using gantrel::core::data::QuorraXMLDataFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.xml"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    try {
        const QuorraXMLDataFile in(path);
        if (const auto *p = in.getConfigurationValues().find(QStringLiteral("Profile"))) {
            const auto *profile = std::get_if<QuorraXMLDataFile::Profile>(p);
            if (profile == nullptr || !*profile || !(*profile)->hasValidSettings())
                std::abort();
        }
    } catch (const NumberFormatError &) {
    }
    return 0;
}
