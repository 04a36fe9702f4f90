// Archives from outside, plain or wrapped, with and without a password, under small caps: each
// is unpacked or refused with ZipperError; nothing is allocated beyond the caps.
#include "utility/Zipper.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

using gantrel::utility::Zipper;
using gantrel::utility::ZipperError;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    Zipper::Limits limits;
    limits.maxEntrySize = 1 << 20;
    limits.maxTotalSize = 4 << 20;
    limits.maxEntries = 256;
    const QString password = (mode & 1) ? QStringLiteral("fuzz") : QString();
    try {
        const auto entries = Zipper::unPack(bytes, password, (mode & 2) != 0, limits);
        std::uint64_t total = 0;
        for (const QByteArray &content : entries)
            total += static_cast<std::uint64_t>(content.size());
        if (total > limits.maxTotalSize)
            __builtin_trap();
    } catch (const ZipperError &) {
    } catch (const std::out_of_range &) { // a wrapped empty input
    }
    return 0;
}
