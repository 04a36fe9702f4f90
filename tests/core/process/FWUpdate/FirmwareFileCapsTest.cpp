// The firmware files the updaters read from disk, each through the shared bounded reader with
// the cap of its kind (16 MiB for a raw image, 64 MiB for a cache file, as documented): a raw image and a cache file exactly at the cap are taken whole; one
// byte over it (a sparse file, so the test costs no disk) is refused without its size ever
// being allocated; a FIFO is refused without waiting for a writer.
#include "core/process/FWUpdate/FirmwareCacheFile.h"
#include "core/process/FWUpdate/FirmwareImageFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gantrel::core::process::FWUpdate {
namespace {

// Largest resident size of this process so far, in bytes.
long long peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

// A file of `size` zero bytes that takes no disk space (as `truncate -s` makes it).
QString sparseFile(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_TRUE(f.resize(size));
    return path;
}

TEST(FirmwareFileCapsTest, FilesAtTheCapAreReadAndLargerOnesRefusedWithoutTheirSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("fifo.bin");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = sparseFile(dir, "huge.bin", 3ll << 30);

    struct Reader
    {
        const char* name;
        qint64 cap;
        // The content's SHA-1 text, or "invalid" when the reader refused the file.
        std::function<QString(const QString&)> digest;
    };
    const Reader readers[] = {
        {"image", 16ll << 20,
         [](const QString& path) {
             const QByteArray bytes = FirmwareImageFile::read(path.toStdString());
             return bytes.isEmpty() ? FirmwareCacheFile::INVALID_SHA1 : FirmwareCacheFile::createSha1(bytes);
         }},
        {"cache SHA-1", 64ll << 20, [](const QString& path) { return FirmwareCacheFile::createSha1(path.toStdString()); }},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        const QString atCap = sparseFile(dir, QStringLiteral("at-cap.bin"), r.cap);
        const QString overCap = sparseFile(dir, QStringLiteral("over-cap.bin"), r.cap + 1);
        EXPECT_EQ(
            r.digest(atCap),
            QString::fromLatin1(QCryptographicHash::hash(QByteArray(r.cap, '\0'), QCryptographicHash::Sha1).toHex()));

        const long long before = peakResidentBytes();
        EXPECT_EQ(r.digest(overCap), FirmwareCacheFile::INVALID_SHA1);
        EXPECT_EQ(r.digest(huge), FirmwareCacheFile::INVALID_SHA1);
        EXPECT_EQ(r.digest(fifo), FirmwareCacheFile::INVALID_SHA1); // would block for ever on an open
        EXPECT_LT(peakResidentBytes() - before, 32ll << 20) << "a refused file was read into memory";
    }
}

} // namespace
} // namespace gantrel::core::process::FWUpdate
