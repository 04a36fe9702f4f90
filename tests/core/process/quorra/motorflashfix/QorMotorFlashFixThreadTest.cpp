// The flash fix's threads overlapping: the run on its worker, the bike's records on the dispatcher
// threads, the updater's calls from its own worker, and a window thread that answers the consent
// question, swaps the progress notifier and reads the run's fields all the while.
#include "core/process/quorra/motorflashfix/FlashFixBikeFixture.h"

#include <atomic>
#include <thread>

namespace gantrel::core::process::motorflashfix {
namespace {

using namespace test;
using quorra::motor::FlashState;
using State = QorMotorFlashFix::State;

class QorMotorFlashFixThreadTest : public FlashFixBikeFixture
{
};

TEST_F(QorMotorFlashFixThreadTest, WindowThreadOverlapsAFixWithItsFirmwareUpdate)
{
    buildBike({.fwVersion = motorVersion("1.7"),
               .maxSpeedOEM = 30.0,
               .maxSpeed = 28.0,
               .flashable = true,
               .shortModuleWaits = false,
               .torqueSensor = false});
    ASSERT_FALSE(HasFatalFailure());
    m_fix = QorMotorFlashFix::replaceInstance(settings());
    auto first = std::make_shared<RecordingNotifier>();
    auto second = std::make_shared<RecordingNotifier>();
    m_fix->setProgressNotifier(first);

    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread window([&] {
        bool answered = false;
        int swaps = 0;
        while (!done.load()) {
            // What the main window reads while it follows the run.
            const State state = m_fix->getState();
            (void)m_fix->getCurrentSnapshot();
            (void)m_fix->getFurtherUpdateBundle();
            (void)m_fix->getDriveUnitIdentifier();
            (void)m_fix->getUpdateReport();
            (void)m_fix->isUpdateAttempted();
            m_fix->setProgressNotifier(++swaps % 2 ? second : first);
            if (state == State::WAITING_USER_CONSENT && !answered) {
                QorMotorFlashFix::answerConsent(true);
                answered = true;
            }
            reads.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    run(Consent::NONE, {}, false);
    done.store(true);
    window.join();

    EXPECT_GT(reads.load(), 0);
    EXPECT_TRUE(m_fix->getAllErrors().empty());
    EXPECT_TRUE(m_fix->isUpdateAttempted());
    const auto last = m_fix->getCurrentSnapshot();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->flashState(), FlashState::INTACT);
    EXPECT_EQ(last->fwVersion(), 0x02068000);
    // Every progress step reached one of the two notifiers; the end reached exactly one.
    std::size_t steps = 0;
    std::size_t ends = 0;
    for (const auto& n : {first, second}) {
        std::lock_guard lock(n->m_mutex);
        steps += n->progress.size();
        ends += n->finished.size();
    }
    EXPECT_GT(steps, 0u);
    EXPECT_EQ(ends, 1u);
}

} // namespace
} // namespace gantrel::core::process::motorflashfix
