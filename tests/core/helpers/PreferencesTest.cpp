#include "core/helpers/PreferenceFile.h"
#include "core/helpers/Preferences.h"
#include "support/utility/ScratchDisk.h"
#include "utility/OutputConsole.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <future>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using gantrel::core::helpers::PreferenceFile;
using gantrel::core::helpers::Preferences;
using gantrel::test::ScratchDisk;
using gantrel::utility::OutputConsole;

namespace {

class PreferencesTestConsole : public OutputConsole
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

// What an independent reader finds in the file.
QString storedValue(const QString& file, const QString& key)
{
    QSettings settings(file, QSettings::IniFormat);
    return settings.value(key).toString();
}

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class PreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OutputConsole::resetForTesting();
        OutputConsole::init(m_console);
    }
    void TearDown() override
    {
        Preferences::setStoreFileForTesting(QString());
        OutputConsole::resetForTesting();
    }

    std::shared_ptr<PreferencesTestConsole> m_console = std::make_shared<PreferencesTestConsole>();
};

} // namespace

TEST_F(PreferencesTest, AFullDiskKeepsTheStoredFileAndTheFlushFails)
{
    ScratchDisk disk;
    if (!disk.isMounted())
        GTEST_SKIP() << disk.reason().toStdString();
    const QString file = disk.path() + QStringLiteral("/velko/preferences.ini");
    Preferences::setStoreFileForTesting(file);
    auto node = Preferences::userNode(Preferences::MISC_NODE);
    node.put(QStringLiteral("lastLocation"), QStringLiteral("/home/user/exports"));
    ASSERT_TRUE(node.flush());
    const QByteArray stored = bytesOf(file);
    ASSERT_TRUE(stored.contains("/home/user/exports"));

    ASSERT_TRUE(disk.fill()) << disk.reason().toStdString();
    node.put(QStringLiteral("lastLocation"), QString(4000, u'x'));
    EXPECT_FALSE(node.flush());
    EXPECT_EQ(bytesOf(file), stored);
    ASSERT_FALSE(m_console->lines().isEmpty());
    EXPECT_TRUE(m_console->lines().first().contains(file)) << m_console->lines().first().toStdString();
    // The change is not lost: it is still what the program reads, and written once there is room.
    EXPECT_EQ(node.get(QStringLiteral("lastLocation")), QString(4000, u'x'));

    disk.drain();
    EXPECT_TRUE(node.flush());
    EXPECT_EQ(storedValue(file, QStringLiteral("VELKO/MISC/lastLocation")), QString(4000, u'x'));
}

TEST_F(PreferencesTest, AReadOnlyFolderFailsTheFlushOnTheConsole)
{
    ScratchDisk disk;
    const QString folder = disk.path() + QStringLiteral("/velko");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/preferences.ini");
    Preferences::setStoreFileForTesting(file);
    auto node = Preferences::userNode(Preferences::SERVICE_NODE);
    node.put(QStringLiteral("language"), QStringLiteral("de"));
    ASSERT_TRUE(node.flush());
    const QByteArray stored = bytesOf(file);
    if (!disk.makeReadOnly(folder))
        GTEST_SKIP() << disk.reason().toStdString();

    node.put(QStringLiteral("language"), QStringLiteral("zh"));
    EXPECT_FALSE(node.flush());
    EXPECT_EQ(bytesOf(file), stored);
    ASSERT_FALSE(m_console->lines().isEmpty());
    EXPECT_TRUE(m_console->lines().first().contains(QLatin1String("Read-only file system")))
        << m_console->lines().first().toStdString();
}

// Files of earlier versions (written by QSettings) stay readable, and what is written now reads
// back the same through QSettings, whatever the texts hold.
TEST_F(PreferencesTest, StoredTextsReadBackUnchangedByQSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("preferences.ini"));
    const QString texts[] = {
        QString(),
        QStringLiteral(" leading and trailing "),
        QStringLiteral("a,b;c=d"),
        QStringLiteral("quote \" backslash \\ slash /"),
        QStringLiteral("line\nbreak\ttab\r"),
        QStringLiteral("@Variant(not a tag)"),
        QStringLiteral("\x01"
                       "0abc"),
        QStringLiteral("Grüße 日本 😀"),
        QStringLiteral("file:///home/user/My%20Folder"),
    };
    const QString keys[] = {QStringLiteral("plain"), QStringLiteral("with space"), QStringLiteral("ümlaut"),
                            QStringLiteral("%percent"), QStringLiteral("General")};
    {
        QSettings older(file, QSettings::IniFormat);
        older.setValue(QStringLiteral("VELKO/old/kept"), QStringLiteral("x, y"));
        older.setValue(QStringLiteral("top"), QStringLiteral("level"));
    }
    Preferences::setStoreFileForTesting(file);
    auto node = Preferences::userNode(QStringLiteral("VELKO/quorra/test"));
    EXPECT_EQ(Preferences::userNode(QStringLiteral("VELKO/old")).get(QStringLiteral("kept")), QStringLiteral("x, y"));
    for (const QString& key : keys)
        for (std::size_t i = 0; i < std::size(texts); ++i)
            node.put(key + QString::number(i), texts[i]);
    ASSERT_TRUE(node.flush());

    QSettings reader(file, QSettings::IniFormat);
    ASSERT_EQ(reader.status(), QSettings::NoError);
    EXPECT_EQ(reader.value(QStringLiteral("VELKO/old/kept")).toString(), QStringLiteral("x, y"));
    EXPECT_EQ(reader.value(QStringLiteral("top")).toString(), QStringLiteral("level"));
    for (const QString& key : keys)
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            const QString full = QStringLiteral("VELKO/quorra/test/") + key + QString::number(i);
            const QVariant v = reader.value(full);
            EXPECT_EQ(v.typeId(), QMetaType::QString) << full.toStdString();
            EXPECT_EQ(v.toString(), texts[i]) << full.toStdString();
        }
    EXPECT_EQ(node.keys().size(), qsizetype(std::size(keys) * std::size(texts)));
}

// The store is read like any outside file: a FIFO, a folder or a file over the cap at its path
// is refused at once with one error line, the program runs on the defaults and keeps this
// session's changes in memory, and the refused file is never replaced.
TEST_F(PreferencesTest, ARefusedFileGivesTheDefaultsAndIsNeverReplaced)
{
    using namespace std::chrono_literals;
    const qint64 cap = PreferenceFile::MAX_FILE_SIZE;
    struct Case
    {
        const char* name;
        std::function<bool(const QString&)> make;
        const char* reason;
    };
    const auto sparse = [](qint64 size) {
        return [size](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.resize(size);
        };
    };
    const std::vector<Case> cases{
        {"a FIFO", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         "is not a regular file"},
        {"a folder", [](const QString& path) { return QDir().mkpath(path); }, "is not a regular file"},
        {"one byte over the cap", sparse(cap + 1), "is larger than 4194304 bytes"},
        {"3 GiB", sparse(3ll << 30), "is larger than 4194304 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("preferences.ini"));
        ASSERT_TRUE(c.make(file));
        struct stat before
        {
        };
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &before), 0);
        Preferences::setStoreFileForTesting(file);
        m_console = std::make_shared<PreferencesTestConsole>();
        OutputConsole::resetForTesting();
        OutputConsole::init(m_console);
        auto node = Preferences::userNode(Preferences::MISC_NODE);

        // The first read must not wait on the FIFO; should it wait, a writer lets it go on.
        auto first = std::async(std::launch::async,
                                [&] { return node.get(QStringLiteral("key"), QStringLiteral("default")); });
        if (first.wait_for(30s) != std::future_status::ready) {
            ADD_FAILURE() << "the first read waits on the file";
            const int writer = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        EXPECT_EQ(first.get(), QStringLiteral("default"));
        ASSERT_EQ(m_console->lines().size(), 1) << m_console->lines().join(u'\n').toStdString();
        EXPECT_TRUE(m_console->lines()[0].contains(file)) << m_console->lines()[0].toStdString();
        EXPECT_TRUE(m_console->lines()[0].contains(QLatin1String(c.reason))) << m_console->lines()[0].toStdString();

        // A change is used for the session but not written over the refused file.
        node.put(QStringLiteral("key"), QStringLiteral("changed"));
        EXPECT_FALSE(node.flush());
        EXPECT_EQ(node.get(QStringLiteral("key")), QStringLiteral("changed"));
        struct stat after
        {
        };
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(m_console->lines().size(), 1) << m_console->lines().join(u'\n').toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("preferences.ini")});
    }
}

// A file of exactly the cap is read; what it holds is kept when a change is written.
TEST_F(PreferencesTest, AFileOfTheCapIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("preferences.ini"));
    QByteArray text = "[VELKO]\nMISC\\key=stored\n;";
    text += QByteArray(PreferenceFile::MAX_FILE_SIZE - text.size() - 1, 'x') + '\n';
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text), PreferenceFile::MAX_FILE_SIZE);
    }
    Preferences::setStoreFileForTesting(file);
    auto node = Preferences::userNode(Preferences::MISC_NODE);
    EXPECT_EQ(node.get(QStringLiteral("key")), QStringLiteral("stored"));
    node.put(QStringLiteral("other"), QStringLiteral("new"));
    ASSERT_TRUE(node.flush());
    EXPECT_EQ(storedValue(file, QStringLiteral("VELKO/MISC/key")), QStringLiteral("stored"));
    EXPECT_EQ(storedValue(file, QStringLiteral("VELKO/MISC/other")), QStringLiteral("new"));
    EXPECT_TRUE(m_console->lines().isEmpty()) << m_console->lines().join(u'\n').toStdString();
}

// A write whose text would be over the cap is refused: the next start would refuse the file and
// lose every setting. The old file stays, the user is told, and a smaller text is written again.
TEST_F(PreferencesTest, AChangePushingTheFileOverTheCapKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("preferences.ini"));
    // Short unquoted values, as a hand-edited or older file holds them: written back quoted, each
    // grows by two bytes.
    QByteArray text = "[VELKO]\n";
    for (int i = 0; text.size() < PreferenceFile::MAX_FILE_SIZE - 64 * 1024; ++i)
        text += "MISC\\k" + QByteArray::number(i) + "=v\n";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text), text.size());
    }
    Preferences::setStoreFileForTesting(file);
    auto node = Preferences::userNode(Preferences::MISC_NODE);
    ASSERT_EQ(node.get(QStringLiteral("k0")), QStringLiteral("v"));

    node.put(QStringLiteral("k0"), QStringLiteral("changed"));
    EXPECT_FALSE(node.flush());
    EXPECT_TRUE(bytesOf(file) == text) << "the old file was replaced";
    // Said on every write tried (the change's own and the flush).
    ASSERT_FALSE(m_console->lines().isEmpty());
    EXPECT_TRUE(m_console->lines()[0].contains(file)) << m_console->lines()[0].toStdString();
    EXPECT_EQ(node.get(QStringLiteral("k0")), QStringLiteral("changed"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("preferences.ini")});

    // Once enough is removed the file is written and reads back whole.
    const auto store = PreferenceFile::at(file);
    for (int i = 1; i < 100000; ++i)
        store->remove(QStringLiteral("VELKO/MISC/k") + QString::number(i));
    ASSERT_TRUE(node.flush());
    EXPECT_LE(QFileInfo(file).size(), PreferenceFile::MAX_FILE_SIZE);
    EXPECT_EQ(storedValue(file, QStringLiteral("VELKO/MISC/k0")), QStringLiteral("changed"));
    EXPECT_EQ(storedValue(file, QStringLiteral("VELKO/MISC/k100000")), QStringLiteral("v"));
}

// A file just under the cap, written by the store, is read back whole by the store: what the
// writer makes, the reader takes.
TEST_F(PreferencesTest, AWrittenFileNearTheCapRoundTrips)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("preferences.ini"));
    std::map<QString, QVariant> values;
    values[QStringLiteral("VELKO/MISC/small")] = QStringLiteral("a, \"b\"");
    const qsizetype rest = PreferenceFile::toIni(values).size();
    values[QStringLiteral("VELKO/PROFILES/big")] = QString(PreferenceFile::MAX_FILE_SIZE - rest - 32, u'p');
    const qsizetype size = PreferenceFile::toIni(values).size();
    ASSERT_LE(size, PreferenceFile::MAX_FILE_SIZE);
    ASSERT_GT(size, PreferenceFile::MAX_FILE_SIZE - 64);
    {
        Preferences::setStoreFileForTesting(file);
        Preferences::userNode(QStringLiteral("VELKO/PROFILES"))
            .put(QStringLiteral("big"), values[QStringLiteral("VELKO/PROFILES/big")].toString());
        auto misc = Preferences::userNode(Preferences::MISC_NODE);
        misc.put(QStringLiteral("small"), QStringLiteral("a, \"b\""));
        ASSERT_TRUE(misc.flush());
    }
    EXPECT_EQ(QFileInfo(file).size(), size);
    // Another process (a fresh store of the same bytes) reads it all back.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString copy = other.filePath(QStringLiteral("preferences.ini"));
    ASSERT_TRUE(QFile::copy(file, copy));
    auto reread = PreferenceFile::at(copy);
    EXPECT_TRUE(reread->readable());
    EXPECT_EQ(reread->value(QStringLiteral("VELKO/MISC/small")).toString(), QStringLiteral("a, \"b\""));
    EXPECT_TRUE(reread->value(QStringLiteral("VELKO/PROFILES/big")).toString()
                == values[QStringLiteral("VELKO/PROFILES/big")].toString());
    EXPECT_TRUE(m_console->lines().isEmpty()) << m_console->lines().join(u'\n').toStdString();
}

// Reading makes no scratch copy in any folder: a temporary folder that cannot be written or
// that is full changes nothing that is read, and nothing is left in it.
TEST_F(PreferencesTest, ReadingNeedsNoTemporaryFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("preferences.ini"));
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    ASSERT_TRUE(QFile::setPermissions(tmp, QFile::ReadOwner | QFile::ExeOwner));
    ScratchDisk fullDisk;
    const bool canFill = fullDisk.isMounted() && fullDisk.fill();
    const QByteArray oldTmp = qgetenv("TMPDIR");
    const auto restore = qScopeGuard([&] {
        qputenv("TMPDIR", oldTmp);
        QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    QStringList folders{tmp, dir.filePath(QStringLiteral("missing"))};
    if (canFill)
        folders << fullDisk.path();
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        qputenv("TMPDIR", QFile::encodeName(folder));
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        const QString text = QStringLiteral("session ") + folder;
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("[VELKO]\nMISC\\key=\"" + text.toUtf8() + "\"\n");
        }
        Preferences::setStoreFileForTesting(file);
        auto node = Preferences::userNode(Preferences::MISC_NODE);
        EXPECT_EQ(node.get(QStringLiteral("key")), text);
        node.put(QStringLiteral("saved"), text);
        EXPECT_TRUE(node.flush());
        EXPECT_EQ(storedValue(file, QStringLiteral("VELKO/MISC/saved")), text);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }
    EXPECT_TRUE(m_console->lines().isEmpty()) << m_console->lines().join(u'\n').toStdString();
}

// A file another program rewrote is read again, even when each new text has the old one's size
// and follows it within the same millisecond.
TEST_F(PreferencesTest, AFileRewrittenOnDiskIsReadAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("preferences.ini"));
    Preferences::setStoreFileForTesting(file);
    auto node = Preferences::userNode(Preferences::MISC_NODE);
    for (int i = 0; i < 20; ++i) {
        const QString text = QStringLiteral("value%1").arg(i % 10);
        // A new file under the same name, as an editor saves it.
        const QString next = file + QStringLiteral(".next");
        {
            QFile f(next);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[VELKO]\nMISC\\key=" + text.toUtf8() + "\n");
        }
        ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(file).constData()), 0);
        EXPECT_EQ(node.get(QStringLiteral("key")), text) << "rewrite " << i;
    }
}
