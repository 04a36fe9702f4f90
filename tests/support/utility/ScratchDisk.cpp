/*
 * Mounts a small tmpfs over a temporary folder, fills it until writes or file creations fail with
 * ENOSPC, and lays read-only bind mounts over folders. A failing step leaves its text in the
 * reason. fill() and drain() work as a pair through the list of filler files, and the destructor
 * takes the mounts down from the innermost outwards.
 */
#include "support/utility/ScratchDisk.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace gantrel::test {

namespace {

// Reads errno, so it has to be called before another system call can overwrite the cause.
QString failure(const char* what)
{
    return QStringLiteral("%1 failed: %2 (mounting needs root or CAP_SYS_ADMIN)")
        .arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

ScratchDisk::ScratchDisk(qint64 sizeBytes)
{
    if (!m_dir.isValid()) {
        m_reason = QStringLiteral("no temporary folder");
        return;
    }
    // With the default size this gives "size=65536,nr_inodes=64,mode=0755". The low inode limit
    // keeps the number of empty files needed to use them up small.
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",nr_inodes=" + QByteArray::number(INODES)
                               + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData())
        != 0) {
        m_reason = failure("mounting a tmpfs");
        return;
    }
    m_mounted = true;
}

ScratchDisk::~ScratchDisk()
{
    // Newest first, as a later bind mount may lie inside an earlier one, and all before the tmpfs
    // that carries them. m_dir is destroyed after this body, so its folder is removed once nothing
    // is mounted there.
    for (auto it = m_readOnly.rbegin(); it != m_readOnly.rend(); ++it)
        ::umount2(QFile::encodeName(*it).constData(), MNT_DETACH);
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

QString ScratchDisk::path() const
{
    return m_dir.path();
}

bool ScratchDisk::fill(Fill what)
{
    const QByteArray filler = QFile::encodeName(path() + QStringLiteral("/.filler"));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_reason = failure("creating the filler");
        return false;
    }
    // Big blocks first, then single bytes, so that not even a partial page is left.
    static const char zeros[4096] = {};
    for (std::size_t block : {sizeof zeros, std::size_t{1}}) {
        while (::write(fd, zeros, block) > 0) {
        }
    }
    // This is the errno of the failed one-byte write, read before close() can change it. An error
    // other than ENOSPC means the disk is not full, and the inode loop is then skipped.
    bool full = errno == ENOSPC;
    ::close(fd);
    // Then every free inode, so not even an empty file can be made.
    for (int i = 0; full && what == Fill::BlocksAndInodes; ++i) {
        // O_EXCL makes sure that each round uses up a new inode. Call drain() before filling the
        // inodes again: while ".filler-0" exists, this open fails with EEXIST and fill() returns
        // false.
        const int more = ::open(QFile::encodeName(path() + QStringLiteral("/.filler-%1").arg(i)).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (more < 0) {
            full = errno == ENOSPC;
            break;
        }
        ::close(more);
        m_fillers.push_back(path() + QStringLiteral("/.filler-%1").arg(i));
    }
    if (!full)
        m_reason = failure("filling the tmpfs");
    return full;
}

void ScratchDisk::drain()
{
    ::unlink(QFile::encodeName(path() + QStringLiteral("/.filler")).constData());
    for (const QString& f : m_fillers)
        ::unlink(QFile::encodeName(f).constData());
    m_fillers.clear();
}

bool ScratchDisk::makeReadOnly(const QString& folder)
{
    const QByteArray p = QFile::encodeName(folder);
    if (::mount(p.constData(), p.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_reason = failure("bind-mounting a folder");
        return false;
    }
    // Noted before the remount, so that the destructor also removes a bind mount that stayed
    // writable.
    m_readOnly.push_back(folder);
    if (::mount(nullptr, p.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        m_reason = failure("remounting a folder read-only");
        return false;
    }
    return true;
}

} // namespace gantrel::test
