#include "core/process/FWUpdate/FirmwareCacheFile.h"

#include "utility/CheckedFileWriter.h"
#include "utility/OutputConsole.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace gantrel::core::process::FWUpdate {

QString FirmwareCacheFile::createSha1(const std::filesystem::path& file)
{
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly)) {
        utility::OutputConsole::toStandardError(QStringLiteral("Cannot read ") + in.fileName() + ": "
                                                + in.errorString());
        return INVALID_SHA1;
    }
    QCryptographicHash digest(QCryptographicHash::Sha1);
    if (!digest.addData(&in)) {
        utility::OutputConsole::toStandardError(QStringLiteral("Cannot read ") + in.fileName() + ": "
                                                + in.errorString());
        return INVALID_SHA1;
    }
    return QString::fromLatin1(digest.result().toHex());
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

bool FirmwareCacheFile::replaceCacheFile(const std::filesystem::path& file, const QByteArray& content,
                                         QString* failure)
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
