#include "utility/RegularFile.h"

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gantrel::utility {

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw RegularFileError(message.toStdString());
}

} // namespace

QByteArray RegularFile::read(const QString& path, qint64 maxSize)
{
    // Checked on what was opened, so nothing can be swapped in between check and read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        fail(QStringLiteral("Cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(QStringLiteral("%1 is not a regular file").arg(path));
    }
    if (st.st_size > maxSize) {
        ::close(fd);
        fail(QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxSize));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    }
    // Sized by what the file holds, not by the cap, so a small file costs no cap-sized buffer;
    // one byte more tells a file that grew since it was opened, and a grown one is read on up
    // to one byte over the cap.
    const qint64 expected = std::min<qint64>(st.st_size, maxSize);
    QByteArray bytes = file.read(expected + 1);
    if (bytes.size() > expected && file.error() == QFileDevice::NoError)
        bytes += file.read(maxSize + 1 - bytes.size());
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    if (bytes.size() > maxSize)
        fail(QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxSize));
    return bytes;
}

} // namespace gantrel::utility
