#include "utility/CheckedFileWriter.h"

#include "utility/OutputConsole.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gantrel::utility {

namespace {

QString cause(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all of bytes to fd; false (errno set) on the first failing or short write.
bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<std::size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// Makes a new, empty temporary file in folder; -1 (errno set) when none can be made.
int createTemporary(const QString& folder, const QString& name, mode_t mode, QByteArray& tempPath)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = folder + QStringLiteral("/.") + name.left(200) + QStringLiteral(".tmp-")
            + QString::number(QRandomGenerator::global()->generate64(), 36);
        tempPath = QFile::encodeName(candidate);
        const int fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Flushes the folder's entry for the renamed file; file systems that cannot do it are not an error.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool CheckedFileWriter::write(const QString& path, const QByteArray& bytes, QString* error, Access access)
{
    QString target = path;
    const QFileInfo link(path);
    if (link.isSymLink())
        target = link.symLinkTarget();
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QByteArray targetPath = QFile::encodeName(info.absoluteFilePath());

    const auto fail = [&](const QString& why) {
        const QString text = QStringLiteral("Cannot write %1: %2").arg(path, why);
        OutputConsole::error(text);
        if (error)
            *error = text;
        return false;
    };

    if (info.fileName().isEmpty())
        return fail(QStringLiteral("no file name"));

    struct stat old {};
    const bool exists = ::stat(targetPath.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return fail(QStringLiteral("not a regular file"));
    // Created with 0666 so the umask applies without changing it process-wide.
    const mode_t createMode = access == Access::OwnerOnly ? 0600 : 0666;

    QByteArray tempPath;
    const int fd = createTemporary(folder, info.fileName(), createMode, tempPath);
    if (fd < 0)
        return fail(cause(errno));

    const auto abandon = [&](int why) {
        ::close(fd);
        ::unlink(tempPath.constData());
        return fail(cause(why));
    };
    if (access == Access::Default && exists && ::fchmod(fd, old.st_mode & 07777) != 0)
        return abandon(errno);
    if (!writeAll(fd, bytes))
        return abandon(errno);
    if (::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int why = errno;
        ::unlink(tempPath.constData());
        return fail(cause(why));
    }
    if (::rename(tempPath.constData(), targetPath.constData()) != 0) {
        const int why = errno;
        ::unlink(tempPath.constData());
        return fail(cause(why));
    }
    syncFolder(folder);
    return true;
}

} // namespace gantrel::utility
