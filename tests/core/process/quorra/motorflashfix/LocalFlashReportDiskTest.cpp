// The flash-fix record store on a disk that says no: a full tmpfs and a read-only backup
// folder. A failed save keeps what was stored, says so on the console and returns false.
#include "core/process/quorra/motorflashfix/RecordStoreFixture.h"
#include "support/utility/ScratchDisk.h"

#include <QDir>
#include <QFile>

using namespace gantrel::core::process::motorflashfix;
using gantrel::core::test::RecordStoreFixture;
using gantrel::test::ScratchDisk;
using FS = gantrel::quorra::motor::FlashState;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class LocalFlashReportDiskTest : public RecordStoreFixture
{
protected:
    // Points the store at the scratch disk; the deployment file stays where the fixture made it.
    void useDisk(const ScratchDisk& disk)
    {
        m_prefs = disk.path() + QStringLiteral("/preferences.ini");
        m_backups = disk.path() + QStringLiteral("/fh");
        LocalFlashReport::setUpForTesting({m_prefs, m_backups}, [](const QString&, const QString&) { return true; });
    }
    QString diskBackup(const QString& key) const { return m_backups + u'/' + key + QStringLiteral(".backup"); }

    QString m_prefs;
    QString m_backups;
};

} // namespace

TEST_F(LocalFlashReportDiskTest, AFullDiskKeepsTheStoredRecordsAndTheSaveFails)
{
    ScratchDisk disk;
    if (!disk.isMounted())
        GTEST_SKIP() << disk.reason().toStdString();
    useDisk(disk);
    ASSERT_TRUE(LocalFlashReport::saveReport(report("DU-1", FS::INTACT, 1000), false));
    ASSERT_TRUE(LocalFlashReport::saveMaxSpeed("DU-1", 32.0, 28.0));
    const QByteArray list = bytesOf(m_prefs);
    const QByteArray backup = bytesOf(diskBackup("DU-1_1"));
    ASSERT_FALSE(list.isEmpty());

    for (const auto fill : {ScratchDisk::Fill::Blocks, ScratchDisk::Fill::BlocksAndInodes}) {
        ASSERT_TRUE(disk.fill(fill)) << disk.reason().toStdString();
        CaptureStderr();
        EXPECT_FALSE(LocalFlashReport::saveReport(report("DU-2", FS::ERASED, 2000), false));
        EXPECT_FALSE(LocalFlashReport::markUploaded("DU-1_1"));
        EXPECT_FALSE(LocalFlashReport::saveMaxSpeed("DU-1", 32.0, 20.0));
        const std::string printed = GetCapturedStderr();
        EXPECT_NE(printed.find("No space left on device"), std::string::npos) << printed;

        EXPECT_EQ(bytesOf(m_prefs), list);
        EXPECT_EQ(bytesOf(diskBackup("DU-1_1")), backup);
        EXPECT_FALSE(QFile::exists(diskBackup("DU-2_2")));
        disk.drain();
    }

    // A new start reads what was stored before the disk filled up.
    useDisk(disk);
    LocalFlashReport::readLocalLogs();
    EXPECT_EQ(LocalFlashReport::tableKeys(), std::vector<QString>{"DU-1_1"});
    // With room again the next save writes the record and the upload mark that did not fit.
    EXPECT_TRUE(LocalFlashReport::saveReport(report("DU-2", FS::ERASED, 2000), false));
    EXPECT_EQ(LocalFlashReport::tableKeys(), (std::vector<QString>{"DU-1_1", "DU-2_2"}));
    const auto pending = LocalFlashReport::getNonUploaded();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].key(), QStringLiteral("DU-2_2"));
    EXPECT_NE(bytesOf(m_prefs), list);
}

TEST_F(LocalFlashReportDiskTest, AReadOnlyBackupFolderFailsTheSaveOnTheConsole)
{
    ScratchDisk disk;
    useDisk(disk);
    ASSERT_TRUE(QDir().mkpath(m_backups));
    if (!disk.makeReadOnly(m_backups))
        GTEST_SKIP() << disk.reason().toStdString();

    CaptureStderr();
    EXPECT_FALSE(LocalFlashReport::saveReport(report("DU-1", FS::INTACT, 1000), false));
    const std::string printed = GetCapturedStderr();
    EXPECT_NE(printed.find("Read-only file system"), std::string::npos) << printed;
    EXPECT_NE(printed.find("DU-1_1.backup"), std::string::npos) << printed;
    EXPECT_TRUE(LocalFlashReport::tableKeys().empty());
    EXPECT_FALSE(bytesOf(m_prefs).contains("DU-1_1")) << "no record is listed without its backup";
}
