/*
 * Runs CheckedFileWriter::write against real folders and checks what is on disk afterwards: the
 * new content complete, or the old content untouched with an error that gives the path and the
 * cause. Each test plants files first, calls write, then reads back content, mode and folder
 * entries through the small helpers. The fixture routes the process-wide OutputConsole into a
 * recorder, so the tests can also tell whether an error was printed. Tests that need a full or
 * read-only file system use ScratchDisk and skip when it cannot provide one.
 */
#include "utility/CheckedFileWriter.h"
#include "utility/OutputConsole.h"
#include "support/utility/ScratchDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using gantrel::test::ScratchDisk;
using gantrel::utility::CheckedFileWriter;
using gantrel::utility::OutputConsole;

namespace {

// Records errors only. Messages and warnings are dropped, so an empty list proves that no error
// was printed but says nothing about warnings.
class ErrorLines : public OutputConsole
{
public:
    bool isDebug() const override { return false; }
    void printError(const QString& text) override
    {
        std::lock_guard lock(m_mutex);
        m_lines << text;
    }
    void printMessage(const QString&) override {}
    void printWarning(const QString&) override {}
    QStringList lines() const
    {
        // The list is copied under the lock, so callers can inspect the result while other threads
        // go on printing.
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

QByteArray contents(const QString& path)
{
    QFile f(path);
    // The marker lets a comparison tell a file that cannot be opened from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool plant(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // QFile buffers writes, so the byte count alone does not show that the data reached the file;
    // flush() brings a late failure into the result.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// Every entry of a folder except the filler of a full disk.
QStringList entries(const QString& folder)
{
    // Hidden is needed because the writer's temporary names begin with a dot and would otherwise
    // be left out of the list.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The negative lookahead matches names that do not begin with ".filler", and filter() keeps
    // the names that match.
    return names.filter(QRegularExpression(QStringLiteral("^(?!\\.filler)")));
}

mode_t modeOf(const QString& path)
{
    struct stat st
    {
    };
    // The mask drops the file type bits and keeps the permission, set-id and sticky bits. A failed
    // stat gives 0, which differs from each mode the tests expect.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class CheckedFileWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The console is shared by the whole process, so it is reset before this test's recorder
        // goes in and again in TearDown; otherwise lines of one test could reach another.
        OutputConsole::resetForTesting();
        OutputConsole::init(m_console);
    }
    void TearDown() override { OutputConsole::resetForTesting(); }

    std::shared_ptr<ErrorLines> m_console = std::make_shared<ErrorLines>();
};

} // namespace

TEST_F(CheckedFileWriterTest, AFullDiskKeepsTheOldFileAndReportsTheFailure)
{
    // No block left fails the writes; no inode left fails the temporary file itself.
    for (const auto fill : {ScratchDisk::Fill::Blocks, ScratchDisk::Fill::BlocksAndInodes}) {
        SCOPED_TRACE(fill == ScratchDisk::Fill::Blocks ? "no block left" : "no inode left");
        ScratchDisk disk;
        // GTEST_SKIP returns from the whole test, so an unmounted disk in the first round also
        // ends the second.
        if (!disk.isMounted())
            GTEST_SKIP() << disk.reason().toStdString();
        const QString path = disk.path() + QStringLiteral("/store.ini");
        const QByteArray old("[General]\nkey=old value\n");
        // The old file has to be planted before the disk is filled, as there would be no room for
        // it afterwards.
        ASSERT_TRUE(plant(path, old));
        ASSERT_TRUE(disk.fill(fill)) << disk.reason().toStdString();
        // The recorder lives across both rounds, so the count is taken anew here: the first round
        // starts at 0 and ends at 2, the second goes from 2 to 4.
        const qsizetype printed = m_console->lines().size();

        // Both a larger and a smaller content: even the smaller one needs a fresh page.
        for (const QByteArray& next : {QByteArray(8192, 'x'), QByteArray("k=v\n")}) {
            QString error;
            EXPECT_FALSE(CheckedFileWriter::write(path, next, &error));
            EXPECT_EQ(contents(path), old);
            EXPECT_TRUE(error.contains(path)) << error.toStdString();
            EXPECT_TRUE(error.contains(QLatin1String("No space left on device"))) << error.toStdString();
            EXPECT_EQ(entries(disk.path()), QStringList{QStringLiteral("store.ini")}) << "temporary file left behind";
        }
        EXPECT_EQ(m_console->lines().size(), printed + 2);

        // With space back, the same path must accept a write, which shows that the earlier
        // failures left nothing behind that blocks it.
        disk.drain();
        EXPECT_TRUE(CheckedFileWriter::write(path, "k=v\n"));
        EXPECT_EQ(contents(path), QByteArray("k=v\n"));
    }
}

TEST_F(CheckedFileWriterTest, AReadOnlyOrMissingFolderFailsWithItsReason)
{
    ScratchDisk disk;
    const QString folder = disk.path() + QStringLiteral("/ro");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/backup");
    ASSERT_TRUE(plant(path, "old"));
    // This comes after the planting, since nothing can be created in the folder once it is
    // read-only.
    if (!disk.makeReadOnly(folder))
        GTEST_SKIP() << disk.reason().toStdString();

    // The missing folder lies beside the read-only one, not inside it, so its failure has a cause
    // of its own. The case also requires that write does not create the folder.
    struct Case
    {
        QString path;
        const char* cause;
    } cases[] = {
        {path, "Read-only file system"},
        {disk.path() + QStringLiteral("/missing/file"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString error;
        EXPECT_FALSE(CheckedFileWriter::write(c.path, "new", &error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write ") + c.path)) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.cause))) << error.toStdString();
        // The printed line must equal the returned error in full, not merely contain the same
        // cause.
        EXPECT_TRUE(m_console->lines().contains(error));
    }
    EXPECT_EQ(contents(path), QByteArray("old"));
}

TEST_F(CheckedFileWriterTest, ReplacesKeepingTheModeOrOwnerOnlyAndThroughALink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString kept = dir.filePath(QStringLiteral("kept"));
    ASSERT_TRUE(plant(kept, "old"));
    // The mode is set explicitly because the one a new file gets depends on the process umask.
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    ASSERT_TRUE(CheckedFileWriter::write(kept, "new"));
    EXPECT_EQ(contents(kept), QByteArray("new"));
    EXPECT_EQ(modeOf(kept), mode_t{0640});

    const QString secret = dir.filePath(QStringLiteral("secret"));
    ASSERT_TRUE(plant(secret, "old"));
    // Starting from a mode that others can read makes the check meaningful: OwnerOnly has to
    // narrow 0644 to 0600 instead of keeping it, as the default did with 0640 above.
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0644), 0);
    ASSERT_TRUE(CheckedFileWriter::write(secret, "sealed", nullptr, CheckedFileWriter::Access::OwnerOnly));
    EXPECT_EQ(modeOf(secret), mode_t{0600});

    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(kept, link));
    ASSERT_TRUE(CheckedFileWriter::write(link, "through the link"));
    // Renaming a new file over the link itself would turn it into a regular file and leave "kept"
    // unchanged; this check and the next rule out both.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(kept), QByteArray("through the link"));
    // The three entries are kept, secret and link, so none of the writes left a temporary file.
    EXPECT_EQ(entries(dir.path()).size(), 3);
    EXPECT_TRUE(m_console->lines().isEmpty());
}

// Temporary files that interrupted writes left beside a target go with its next write: only
// this target's own temporary names, only regular files, and only once they are old enough
// that no write still running elsewhere can own them.
TEST_F(CheckedFileWriterTest, TheNextWriteRemovesTheTargetsOldLeftovers)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("report.pdf"));
    const std::time_t now = std::time(nullptr);
    // One hour past the limit is clearly old. The young time below is 60 seconds short of the
    // limit, so that file stays young only while the test reaches its write within a minute.
    const std::time_t old = now - CheckedFileWriter::LEFTOVER_AGE.count() - 3600;
    const std::time_t young = now - CheckedFileWriter::LEFTOVER_AGE.count() + 60;
    enum class Kind { File, Folder, Link };
    struct Case
    {
        QString name;
        Kind kind;
        std::time_t modified;
        bool removed;
    };
    const QString longName(200, u'a');
    // The suffix counts only as a lowercase base-36 number written without leading zeros that fits
    // in 64 bits. So "0" matches, while "0k3" and "K3J9X2" do not, and "3w5e11264sgsg" is one more
    // than the largest value.
    const std::vector<Case> cases{
        {".report.pdf.tmp-k3j9x2", Kind::File, old, true},
        {".report.pdf.tmp-0", Kind::File, old, true},
        {".report.pdf.tmp-3w5e11264sgsf", Kind::File, old, true}, // the largest 64-bit number
        // Possibly a write in progress elsewhere.
        {".report.pdf.tmp-k3j9x3", Kind::File, now, false},
        {".report.pdf.tmp-k3j9x4", Kind::File, young, false},
        // Not this target's temporary names.
        {".other.pdf.tmp-k3j9x2", Kind::File, old, false},
        {".report.pdf.old.tmp-k3j9x2", Kind::File, old, false},
        {"report.pdf.tmp-k3j9x2", Kind::File, old, false},
        {"..report.pdf.tmp-k3j9x2", Kind::File, old, false},
        {".report.pdf.tmp", Kind::File, old, false},
        {".report.pdf.tmp-", Kind::File, old, false},
        {".report.pdf.tmp-K3J9X2", Kind::File, old, false},
        {".report.pdf.tmp-0k3", Kind::File, old, false},
        {".report.pdf.tmp-k3j9x2.part", Kind::File, old, false},
        {".report.pdf.tmp-k3j9x2-1", Kind::File, old, false},
        {".report.pdf.tmp-3w5e11264sgsg", Kind::File, old, false}, // beyond 64 bits
        {".report.pdf.tmp-zzzzzzzzzzzzzz", Kind::File, old, false},
        // The right name, but not a file a write leaves.
        {".report.pdf.tmp-k3j9x5", Kind::Folder, old, false},
        {".report.pdf.tmp-k3j9x6", Kind::Link, old, false},
    };
    const auto age = [](const QString& path, std::time_t modified) {
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        // Without AT_SYMLINK_NOFOLLOW the time would go to the link's target. The link itself
        // would stay young and be kept for its age, not for being a link.
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
    };
    const QString linked = dir.filePath(QStringLiteral("linked.txt"));
    ASSERT_TRUE(plant(linked, "kept"));
    // The link's target is made old as well, so an age check that follows the link cannot be what
    // spares it.
    ASSERT_TRUE(age(linked, old));
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        if (c.kind == Kind::File)
            ASSERT_TRUE(plant(path, "partial")) << c.name.toStdString();
        else if (c.kind == Kind::Folder)
            ASSERT_TRUE(QDir().mkdir(path)) << c.name.toStdString();
        else
            ASSERT_TRUE(QFile::link(linked, path)) << c.name.toStdString();
        // Ageing comes last because creating and writing the entry sets its time to now.
        ASSERT_TRUE(age(path, c.modified)) << c.name.toStdString();
    }

    ASSERT_TRUE(CheckedFileWriter::write(target, "complete"));
    EXPECT_EQ(contents(target), QByteArray("complete"));
    EXPECT_EQ(contents(linked), QByteArray("kept"));
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to count
    // such a link as still present.
    for (const Case& c : cases)
        EXPECT_EQ(!QFileInfo(dir.filePath(c.name)).exists() && !QFileInfo(dir.filePath(c.name)).isSymLink(), c.removed)
            << c.name.toStdString();
    // The 2 stands for the target and linked.txt. With 16 of the 19 cases kept, 18 entries are
    // expected, so an extra temporary file would show up here.
    EXPECT_EQ(entries(dir.path()).size(),
              qsizetype(2 + std::count_if(cases.begin(), cases.end(), [](const Case& c) { return !c.removed; })));

    // A name the temporary name cuts short could be another target's: its leftovers are kept.
    const QString cut = dir.filePath(QStringLiteral(".") + longName + QStringLiteral(".tmp-k3j9x2"));
    // The planted name has 212 characters: a dot, 200 letters and an 11-character ending. It is
    // old and has the usual form, so only the length of the target's name is left as the reason to
    // keep it.
    ASSERT_TRUE(plant(cut, "partial"));
    ASSERT_TRUE(age(cut, old));
    ASSERT_TRUE(CheckedFileWriter::write(dir.filePath(longName), "complete"));
    EXPECT_TRUE(QFileInfo::exists(cut));
    EXPECT_TRUE(m_console->lines().isEmpty()) << m_console->lines().join(u'\n').toStdString();
}
