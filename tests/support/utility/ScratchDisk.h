#pragma once
// Small real file systems for tests of what the program does when the disk says no: a 64 KiB
// tmpfs that can be filled to its last page, and a read-only view of a folder (a bind mount
// remounted read-only, which holds for root too). Both need the right to mount; where it is
// missing, reason() says why and the test skips.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace gantrel::test {

class ScratchDisk
{
public:
    // Mounts a tmpfs of sizeBytes in a new temporary folder.
    explicit ScratchDisk(qint64 sizeBytes = 64 * 1024);
    ~ScratchDisk();
    ScratchDisk(const ScratchDisk&) = delete;
    ScratchDisk& operator=(const ScratchDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    const QString& reason() const { return m_reason; }
    // The root of the mounted file system.
    QString path() const;

    enum class Fill { Blocks, BlocksAndInodes };
    // Writes a filler file until the file system has no free block left and, if asked, then
    // empty files until it has no free inode left; false when it could not be filled (the
    // reason is set).
    bool fill(Fill what = Fill::BlocksAndInodes);
    // Removes the filler file again.
    void drain();

    // Makes folder (below path()) read-only through a read-only bind mount of itself.
    bool makeReadOnly(const QString& folder);

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_reason;
    static constexpr int INODES = 64;
    QStringList m_readOnly;
    QStringList m_fillers;
};

} // namespace gantrel::test
