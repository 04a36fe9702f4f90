// The Brenna calibration process under overlapping calls (run under ThreadSanitizer): a user's
// stop racing the end of a run, and the process destroyed and released during a run as the
// window's close does it.
#include "support/core/BreCalibrationBench.h"

#include <gtest/gtest.h>

#include <thread>

namespace gantrel::core::process::brecalibration {
namespace {

using ::gantrel::test::eventually;
using ::gantrel::test::arvion::CalibrationScript;
using ::gantrel::test::arvion::playUserCalibration;
using ::gantrel::test::brecalibration::BreCalibrationBench;
using State = TSCalibration::State;

TEST(TSCalibrationThreadTest, StopRacingTheEndOfARunLeavesAFinishedProcess)
{
    BreCalibrationBench bench;
    auto process = bench.makeProcess();
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        playUserCalibration(bench.unit(), CalibrationScript{1, 0, 0, 550});
        ASSERT_TRUE(process->start());
        // From the last screen of the unit's calibration on, a stop overlaps the end of the run.
        ASSERT_TRUE(eventually([&] {
            const State state = process->getCurrentState();
            return state == State::OFFSET_CHECKING || state == State::CALIBRATION_DONE;
        }));
        std::thread stopper([&] {
            for (int i = 0; i < round; ++i)
                std::this_thread::yield();
            process->stopProcess();
        });
        stopper.join();
        ASSERT_TRUE(BreCalibrationBench::finished(process));
        EXPECT_FALSE(bench.heartBeat());
        // Whichever came first, the stop is the run's first error or the run had ended cleanly.
        const auto errors = process->getAllErrors();
        if (!errors.empty()) {
            EXPECT_EQ(errors.front().getGlobalCode(), "000000");
        }
    }
}

TEST(TSCalibrationThreadTest, ProcessDestroyedAndReleasedDuringARun)
{
    const State moments[] = {State::WAITING_SYSTEM_STATE, State::WAIT_USER_PEDALING, State::IN_PROGRESS};
    for (const State moment : moments) {
        SCOPED_TRACE(TSCalibration::toString(moment).toStdString());
        BreCalibrationBench bench;
        playUserCalibration(bench.unit(), CalibrationScript{30, 0, 0, 550});
        auto process = bench.makeProcess();
        std::weak_ptr<TSCalibration> weak = process;
        ASSERT_TRUE(process->start());
        ASSERT_TRUE(eventually([&] { return process->getCurrentState() == moment; }));
        const std::size_t cancels = bench.unit().receivedFrames(5, 17).size();
        // The window's close: destroy on its thread, the last reference dropped on another.
        process->destroy();
        EXPECT_EQ(TSCalibration::getInstance(), nullptr);
        bench.stopWatching(*process);
        std::thread([p = std::move(process)]() mutable { p.reset(); }).join();
        EXPECT_TRUE(weak.expired());
        EXPECT_FALSE(bench.heartBeat());
        // The unit's calibration is cancelled and its live data ends last.
        EXPECT_TRUE(eventually([&] { return bench.unit().receivedFrames(5, 17).size() > cancels; }));
        EXPECT_TRUE(eventually([&] {
            const auto frames = bench.unit().receivedFrames();
            for (auto it = frames.rbegin(); it != frames.rend(); ++it)
                if (it->size() >= 2 && it->at(0) == 4)
                    return it->at(1) == 2;
            return false;
        }));
    }
}

} // namespace
} // namespace gantrel::core::process::brecalibration
