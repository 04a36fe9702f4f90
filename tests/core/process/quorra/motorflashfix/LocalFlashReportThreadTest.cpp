// Overlapping saves, marks and reads of the record store: no record is lost.
#include "core/process/quorra/motorflashfix/RecordStoreFixture.h"
#include "core/helpers/PreferenceFile.h"

#include <QSettings>

#include <thread>

using namespace gantrel::core::process::motorflashfix;
using gantrel::core::test::RecordStoreFixture;
using FS = gantrel::quorra::motor::FlashState;

class LocalFlashReportThreadTest : public RecordStoreFixture
{
};

TEST_F(LocalFlashReportThreadTest, ConcurrentSavesAndLoadsKeepEveryRecord)
{
    constexpr int Writers = 3;
    constexpr int PerWriter = 4;
    std::vector<std::thread> threads;
    for (int w = 0; w < Writers; ++w)
        threads.emplace_back([w] {
            for (int i = 0; i < PerWriter; ++i) {
                const QString id = QStringLiteral("DU-%1").arg(w);
                LocalFlashReport::saveReport(report(id, FS::INTACT, (w * 100 + i) * 1000LL), i % 2 == 0);
                LocalFlashReport::saveMaxSpeed(id, 30.0 + i, 25.0);
                LocalFlashReport::getMaxSpeed(id);
            }
        });
    threads.emplace_back([] {
        for (int i = 0; i < 6; ++i) {
            LocalFlashReport::load();
            LocalFlashReport::readLocalLogs();
        }
    });
    for (auto& t : threads)
        t.join();

    LocalFlashReport::readLocalLogs();
    EXPECT_EQ(LocalFlashReport::tableKeys().size(), std::size_t(Writers * PerWriter));
    LocalFlashReport::load();
    EXPECT_TRUE(LocalFlashReport::getNonUploaded().empty());
}

// The record list shares the preference file with the program's preferences: saves of both,
// overlapping, keep every record and every preference on disk.
TEST_F(LocalFlashReportThreadTest, RecordsAndPreferencesShareTheirFileWithoutLosses)
{
    using gantrel::core::helpers::PreferenceFile;
    const QString misc = QStringLiteral("VELKO/MISC");
    constexpr int Rounds = 6;
    std::vector<std::thread> threads;
    threads.emplace_back([] {
        for (int i = 0; i < Rounds; ++i)
            LocalFlashReport::saveReport(report(QStringLiteral("DU-7"), FS::INTACT, i * 1000LL), true);
    });
    for (int w = 0; w < 2; ++w)
        threads.emplace_back([this, w, misc] {
            const auto file = PreferenceFile::at(settingsFile());
            for (int i = 0; i < Rounds; ++i) {
                file->setValue(misc + QStringLiteral("/key-%1-%2").arg(w).arg(i), QStringLiteral("value %1").arg(i));
                EXPECT_TRUE(file->sync());
                file->childKeys(misc);
            }
        });
    for (auto& t : threads)
        t.join();

    QSettings onDisk(settingsFile(), QSettings::IniFormat);
    onDisk.beginGroup(LocalFlashReport::STATUS_NODE);
    EXPECT_EQ(onDisk.childKeys().size(), Rounds);
    onDisk.endGroup();
    onDisk.beginGroup(misc);
    EXPECT_EQ(onDisk.childKeys().size(), 2 * Rounds);
    onDisk.endGroup();
}
