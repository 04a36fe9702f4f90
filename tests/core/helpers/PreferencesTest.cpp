#include "core/helpers/Preferences.h"
#include "support/utility/ScratchDisk.h"
#include "utility/OutputConsole.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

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
        QStringLiteral("\x01""0abc"),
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
