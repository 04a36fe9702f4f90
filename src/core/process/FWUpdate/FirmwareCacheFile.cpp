#include "core/process/FWUpdate/FirmwareCacheFile.h"

#include "utility/CheckedFileWriter.h"
#include "utility/OutputConsole.h"
#include "utility/RegularFile.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace gantrel::core::process::FWUpdate {

QString FirmwareCacheFile::createSha1(const std::filesystem::path& file)
{
    try {
        return createSha1(read(file));
    } catch (const utility::RegularFileError& e) {
        utility::OutputConsole::toStandardError(QStringLiteral("Cannot read the cache file: ")
                                                + QString::fromUtf8(e.what()));
        return INVALID_SHA1;
    }
}

QByteArray FirmwareCacheFile::read(const std::filesystem::path& file)
{
    return utility::RegularFile::read(QString::fromStdString(file.string()), MAX_SIZE);
}

QString FirmwareCacheFile::createSha1(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

std::optional<std::filesystem::path> FirmwareCacheFile::validCache(const std::filesystem::path& file,
                                                                   const std::optional<QString>& hash)
{
    if (!hash || file.empty())
        return std::nullopt;
    const QFileInfo info(QString::fromStdString(file.string()));
    if (!info.exists() || !info.isFile() || !info.isReadable())
        return std::nullopt;
    if (createSha1(file) != *hash)
        return std::nullopt;
    return file;
}

bool FirmwareCacheFile::replaceCacheFile(const std::filesystem::path& file, const QByteArray& content, QString* failure)
{
    const QString path = QString::fromStdString(file.string());
    const auto fail = [&](const QString& why) {
        if (failure)
            *failure = why;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No working folder for the cache"));
    const QFileInfo info(path);
    // A file without any write permission stays, also for a user the system would let write it.
    constexpr auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (info.exists() && (!info.isWritable() || !(info.permissions() & anyWrite)))
        return fail(QStringLiteral("The cache file cannot be written: ") + path);
    // Written beside the old file and renamed over it: a failure leaves the old file whole.
    QString error;
    if (!utility::CheckedFileWriter::write(path, content, &error))
        return fail(QStringLiteral("The cache file cannot be written: ") + error);
    return true;
}

} // namespace gantrel::core::process::FWUpdate
