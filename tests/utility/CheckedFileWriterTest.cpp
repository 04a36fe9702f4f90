#include "utility/CheckedFileWriter.h"
#include "utility/OutputConsole.h"
#include "support/utility/ScratchDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

#include <sys/stat.h>

using gantrel::test::ScratchDisk;
using gantrel::utility::CheckedFileWriter;
using gantrel::utility::OutputConsole;

namespace {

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
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool plant(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// Every entry of a folder except the filler of a full disk.
QStringList entries(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    return names.filter(QRegularExpression(QStringLiteral("^(?!\\.filler)")));
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class CheckedFileWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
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
        if (!disk.isMounted())
            GTEST_SKIP() << disk.reason().toStdString();
        const QString path = disk.path() + QStringLiteral("/store.ini");
        const QByteArray old("[General]\nkey=old value\n");
        ASSERT_TRUE(plant(path, old));
        ASSERT_TRUE(disk.fill(fill)) << disk.reason().toStdString();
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
    if (!disk.makeReadOnly(folder))
        GTEST_SKIP() << disk.reason().toStdString();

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
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    ASSERT_TRUE(CheckedFileWriter::write(kept, "new"));
    EXPECT_EQ(contents(kept), QByteArray("new"));
    EXPECT_EQ(modeOf(kept), mode_t{0640});

    const QString secret = dir.filePath(QStringLiteral("secret"));
    ASSERT_TRUE(plant(secret, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0644), 0);
    ASSERT_TRUE(CheckedFileWriter::write(secret, "sealed", nullptr, CheckedFileWriter::Access::OwnerOnly));
    EXPECT_EQ(modeOf(secret), mode_t{0600});

    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(kept, link));
    ASSERT_TRUE(CheckedFileWriter::write(link, "through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(kept), QByteArray("through the link"));
    EXPECT_EQ(entries(dir.path()).size(), 3);
    EXPECT_TRUE(m_console->lines().isEmpty());
}
