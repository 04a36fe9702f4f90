// Overlapping saves, marks and reads of the record store: no record is lost.
#include "RecordStoreFixture.h"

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
