/*
 * Decides where a folder can really be made unwritable, does it there, and proves it by trying to
 * create a file. whereTheyHold() picks the process: this one, a rerun with its own mounts, or an
 * unprivileged rerun. The constructor then uses a read-only bind mount for root and cleared write
 * bits for other users. Both ways end in the same probe, whose message becomes the error. The
 * destructor undoes just the steps recorded as done.
 */
#include "support/utility/ReadOnlyFolder.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace gantrel::test {

namespace {

constexpr QFileDevice::Permissions kWriteBits = QFileDevice::WriteOwner | QFileDevice::WriteUser
                                                | QFileDevice::WriteGroup | QFileDevice::WriteOther;

// Empty when no file can be created in folder; otherwise what happened.
QString creationProblem(const QString& folder)
{
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.read-only-probe"));
    // O_EXCL makes the probe test creation itself: a file of that name left in the folder gives
    // EEXIST, which is reported below instead of passing for a read-only folder.
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
        return QStringLiteral("a file could still be created in ") + folder;
    }
    // These errors mean that writing was refused. Another one, such as ENOENT for a missing
    // folder, proves nothing about write protection, so it is returned as a problem.
    if (errno == EACCES || errno == EPERM || errno == EROFS)
        return {};
    return QStringLiteral("the probe file failed otherwise: ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Whether taking a folder's write permission away stops this user.
bool permissionBitsHold()
{
    // Tried out on a throwaway folder, because a process that is not root may still hold a
    // capability that overrides permission bits.
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QFileDevice::Permissions before = QFile::permissions(dir.path());
    if (!QFile::setPermissions(dir.path(), before & ~kWriteBits))
        return false;
    const bool hold = creationProblem(dir.path()).isEmpty();
    QFile::setPermissions(dir.path(), before);
    return hold;
}

QString mountFailure(const char* what)
{
    return QStringLiteral("%1 failed: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

IsolatedRerun::Outcome ReadOnlyFolder::whereTheyHold()
{
    using Verdict = IsolatedRerun::Verdict;
    // A process that is itself a rerun answers at once, so reruns do not start further reruns.
    // Root skips the permission test, as the bits do not bind it.
    if (IsolatedRerun::current() || (::geteuid() != 0 && permissionBitsHold()))
        return {Verdict::RunHere, {}};
    const IsolatedRerun::Outcome mounts = IsolatedRerun::run(Isolation::OwnMounts);
    // Just Unavailable leads on to the next way; a rerun that took place has the final word,
    // whatever its verdict.
    if (mounts.verdict != Verdict::Unavailable)
        return mounts;
    const IsolatedRerun::Outcome unprivileged = IsolatedRerun::run(Isolation::Unprivileged);
    if (unprivileged.verdict != Verdict::Unavailable)
        return unprivileged;
    return {Verdict::Unavailable, QStringLiteral("no way to make a folder read-only for this user: ") + mounts.report
                                      + QStringLiteral("; ") + unprivileged.report};
}

ReadOnlyFolder::ReadOnlyFolder(const QString& path) : m_path(path)
{
    if (::geteuid() == 0) {
        // Permission bits do not stop root: a read-only mount does, made where it stays private.
        if (IsolatedRerun::current() != Isolation::OwnMounts) {
            m_error = QStringLiteral("root gets read-only folders only in a mount namespace of its own: start the test "
                                     "with GANTREL_TAKE_OVER(ReadOnlyFolder::whereTheyHold())");
            return;
        }
        const QByteArray p = QFile::encodeName(path);
        if (::mount(p.constData(), p.constData(), nullptr, MS_BIND, nullptr) != 0) {
            m_error = mountFailure("bind-mounting the folder");
            return;
        }
        // Recorded between the two mounts: the bind mount exists from here on, so the destructor
        // must remove it even if the remount fails.
        m_mounted = true;
        // A plain bind mount takes over the flags of its source, so read-only needs this second
        // call.
        if (::mount(nullptr, p.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            m_error = mountFailure("remounting the folder read-only");
            return;
        }
    } else {
        m_permissions = QFile::permissions(path);
        if (!QFile::setPermissions(path, m_permissions & ~kWriteBits)) {
            m_error = QStringLiteral("the folder's write permission could not be taken away: ") + path;
            return;
        }
        m_permissionsTaken = true;
    }
    m_error = creationProblem(path);
    m_holds = m_error.isEmpty();
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    if (m_permissionsTaken)
        QFile::setPermissions(m_path, m_permissions);
}

} // namespace gantrel::test
