#include "utility/CheckedFileWriter.h"

#include "utility/OutputConsole.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <dirent.h>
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

// How much of the target's name the temporary file's name keeps.
constexpr qsizetype kNameKept = 200;

// The temporary file's name for a target name, up to its random part.
QString temporaryPrefix(const QString& name)
{
    return QStringLiteral(".") + name.left(kNameKept) + QStringLiteral(".tmp-");
}

// Whether entry is exactly a temporary name made from prefix: the random part is a 64-bit number
// as QString::number writes it in base 36 (digits and lower-case letters, no leading zero).
bool isTemporaryName(const QByteArray& entry, const QByteArray& prefix)
{
    if (!entry.startsWith(prefix))
        return false;
    const QByteArray random = entry.mid(prefix.size());
    if (random.isEmpty() || random.size() > 13 || (random.size() > 1 && random.front() == '0'))
        return false;
    for (const char c : random)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    bool fits = false;
    random.toULongLong(&fits, 36);
    return fits;
}

// Removes the temporary files that interrupted writes of this target left beside it: regular
// files of this user with exactly this target's temporary name, untouched for LEFTOVER_AGE (a
// younger one may belong to a write still running in another thread or process). A name that
// is cut short in the temporary name could be another target's, so its leftovers are kept.
// Best effort: what cannot be removed stays.
void removeLeftovers(const QString& folder, const QString& name)
{
    if (name.size() >= kNameKept)
        return;
    const QByteArray prefix = QFile::encodeName(temporaryPrefix(name));
    // open() and fdopendir() rather than opendir(): the descriptor is then made by a call that
    // ThreadSanitizer sees, so closing it is ordered after its creation in this thread.
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    DIR* dir = ::fdopendir(dirFd);
    if (dir == nullptr) {
        ::close(dirFd);
        return;
    }
    const std::time_t now = std::time(nullptr);
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(QByteArray(entry->d_name), prefix))
            continue;
        struct stat st
        {
        };
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user
            || now - st.st_mtime < CheckedFileWriter::LEFTOVER_AGE.count())
            continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// Makes a new, empty temporary file in folder; -1 (errno set) when none can be made.
int createTemporary(const QString& folder, const QString& name, mode_t mode, QByteArray& tempPath)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = folder + u'/' + temporaryPrefix(name)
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

    struct stat old
    {
    };
    const bool exists = ::stat(targetPath.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return fail(QStringLiteral("not a regular file"));
    // Created with 0666 so the umask applies without changing it process-wide.
    const mode_t createMode = access == Access::OwnerOnly ? 0600 : 0666;

    removeLeftovers(folder, info.fileName());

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
