#pragma once
// The firmware cache files of the program's working folder, as every firmware updater keeps
// them: the SHA-1 text that names a file's content, the check that a cached file still carries
// the published digest, and the replacement of a cache file through a temporary file.
#include "core/helpers/http/HttpsOps.h"

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <optional>

namespace gantrel::core::process::FWUpdate {

class FirmwareCacheFile
{
public:
    // The SHA-1 text of a digest that is not available.
    static inline const QString INVALID_SHA1 = QStringLiteral("invalid");
    // Largest cache file read: every cache file is a download (capped at this size) or a
    // manifest, which is far smaller; a larger file was not written by the updaters.
    static constexpr qint64 MAX_SIZE = helpers::http::HttpsOps::MAX_DOWNLOAD_SIZE;

    FirmwareCacheFile() = delete;

    // SHA-1 as 40 lower-case hex digits; "invalid" (and a console line) when the file cannot be
    // read or is larger than MAX_SIZE.
    static QString createSha1(const std::filesystem::path& file);
    // The whole cache file, bounded as createSha1 reads it. Throws utility::RegularFileError.
    static QByteArray read(const std::filesystem::path& file);
    static QString createSha1(const QByteArray& bytes);
    // The file when it exists, is a readable regular file and its SHA-1 text equals the hash
    // exactly (letter case included); none otherwise, also without a hash.
    static std::optional<std::filesystem::path> validCache(const std::filesystem::path& file,
                                                           const std::optional<QString>& hash);
    // Writes the content beside the file and renames it over the old one, so a failure leaves
    // the old file whole. A file without any write permission is left as it is. False (with the
    // reason in `failure` when given) on any failure; an empty path counts as no working folder.
    static bool replaceCacheFile(const std::filesystem::path& file, const QByteArray& content, QString* failure);
};

} // namespace gantrel::core::process::FWUpdate
