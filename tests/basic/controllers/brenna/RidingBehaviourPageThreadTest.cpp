// The customizer page while its Torvel reports from other threads: status changes (some of an
// old unit, which send the page's worker for the system information) and answers overlap the
// page's own reads and writes, and the page goes away while they still arrive.
#include "basic/controllers/brenna/RidingBehaviourPageFixture.h"

#include <atomic>
#include <thread>

namespace gantrel::test {
namespace {

class RidingBehaviourPageThreadTest : public RidingBehaviourPageFixture
{
};

TEST_F(RidingBehaviourPageThreadTest, ReportsFromOtherThreadsOverlapThePageAndItsEnd)
{
    m_timings.waitingPane = std::chrono::milliseconds(50);
    m_timings.reReadDelay = std::chrono::milliseconds(5);
    m_timings.writeConfirm = std::chrono::milliseconds(50);
    plug();
    readUnit();
    open(QStringLiteral("en"), false);
    auto& torvel = m_unit->torvel();
    std::atomic<bool> stop{false};
    std::thread status([&] {
        for (int i = 0; i < 40 && !stop; ++i) {
            torvel.getStatus().setBrainUSBConnected(true, (i % 10) == 0 ? 1.5 : 2.21);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    std::thread answers([&] {
        for (int i = 0; i < 30 && !stop; ++i) {
            torvel.readRidingBehaviourData();
            std::this_thread::sleep_for(std::chrono::milliseconds(7));
        }
    });
    for (int i = 0; i < 10; ++i) {
        m_page->btnReadClick();
        m_page->applySettingsToTorvel(CustomizationProfile::MODERATE());
        QTest::qWait(10);
    }
    // The page ends while both threads still report.
    m_page.reset();
    delete m_view;
    m_view = nullptr;
    QTest::qWait(30);
    stop = true;
    status.join();
    answers.join();
    EXPECT_TRUE(m_unit->unit().waitForFrames(3, 5, 10, std::chrono::seconds(20)));
}

} // namespace
} // namespace gantrel::test
