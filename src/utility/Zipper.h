#pragma once
// Reads a (possibly password-protected: AES or traditional ZIP encryption) ZIP archive into
// memory and hands back every entry's content by name. The wrapped form (battery firmware) is
// the archive with its first k and last k bytes inverted, followed by the count byte k.

#include "utility/ZipperError.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <filesystem>

namespace gantrel::utility {

// Caps on what one archive may inflate to; an entry or a total above them is refused.
struct ZipperLimits
{
    std::uint64_t maxEntrySize = 256ull * 1024 * 1024;
    std::uint64_t maxTotalSize = 1024ull * 1024 * 1024;
    std::uint64_t maxEntries = 65536;
};

class Zipper
{
public:
    using Limits = ZipperLimits;

    // Entry name (with its folder path) to content; folder entries map to empty contents.
    // password: used when not empty. wrapped: undo the byte wrap first (data is changed in place).
    // Throws ZipperError (wrong password, damaged archive, too large), std::out_of_range for a
    // wrapped empty input.
    static QHash<QString, QByteArray> unPack(QByteArray& data, const QString& password, bool wrapped,
                                             const Limits& limits = Limits());
    static QHash<QString, QByteArray> unPack(const QByteArray& data, const QString& password, bool wrapped,
                                             const Limits& limits = Limits());
    // Reads the whole file first; ZipperError when it cannot be read.
    static QHash<QString, QByteArray> unPack(const std::filesystem::path& file, const QString& password, bool wrapped,
                                             const Limits& limits = Limits());

    // The byte wrap and its inverse (in place). unwrap drops the count byte.
    static void unwrap(QByteArray& data);
    static void wrap(QByteArray& data, std::int8_t count);
};

} // namespace gantrel::utility
