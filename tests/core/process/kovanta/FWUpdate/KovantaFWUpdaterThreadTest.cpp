// The Kovanta firmware updater against racing calls from other threads: the window's stop at
// moments spread over a whole flash, and starts that meet.
#include "core/process/kovanta/FWUpdate/KovantaUpdaterFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace gantrel::core::process;
using namespace gantrel::core::process::FWUpdate;
using namespace gantrel::core::process::FWUpdate::test;
using gantrel::kovanta::DeviceRole;
using gantrel::kovanta::ModuleState;
using namespace std::chrono_literals;

class KovantaFWUpdaterThreadTest : public ::testing::Test, public KovantaUpdaterFixture
{
};

int endsOf(const std::vector<KvState>& states)
{
    int ends = 0;
    for (const KvState s : states)
        ends += s == KvState::FINISHED_SUCCESSFULLY || s == KvState::FINISHED_WITH_ERROR || s == KvState::EXITED_BY_USER;
    return ends;
}

// Whatever moment the stop hits (before the step, during the catch, during the write, after the
// run), the run ends once; a write that began is never cut short and its run never ends as
// stopped by the user; a run that did not reach the write wrote nothing.
TEST_F(KovantaFWUpdaterThreadTest, AStopRacingAFlashNeverCutsAWriteShort)
{
    auto du = addDriveUnit();
    auto updater = makeUpdater();
    int stoppedRuns = 0;
    int writtenRuns = 0;
    for (int run = 0; run < 16; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(driveUnitIs(ModuleState::APP_CONNECTED));
        image[0] = static_cast<char>(run); // each run's image is its own
        const int blocksBefore = du.bootloader.completeBlocks();
        auto caller = std::make_shared<KovantaRecordingCaller>();

        ASSERT_TRUE(updater->start(caller, image, KvDeviceType::DRIVE_UNIT_B, KvFirmwareType::APPLICATION, ImageVersion));
        std::jthread stopper([&updater, delay = run * 7ms] {
            std::this_thread::sleep_for(delay);
            updater->requestStop();
        });
        ASSERT_TRUE(waitIdle(*updater));
        stopper.join();

        const auto states = caller->states();
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(states.back(), KvState::IDLE);
        EXPECT_EQ(endsOf(states), 1);
        const KvResult result = updater->getResult(DeviceRole::DRIVE_UNIT);
        if (caller->saw(KvState::FLASHING_DRIVE_UNIT_FIRMWARE)) {
            ++writtenRuns;
            EXPECT_FALSE(caller->saw(KvState::EXITED_BY_USER));
            EXPECT_EQ(result, KvResult::PASSED);
            EXPECT_EQ(written(du.bootloader, image.size()), image);
        } else {
            EXPECT_EQ(du.bootloader.completeBlocks(), blocksBefore) << "nothing written";
            EXPECT_TRUE(result == KvResult::STOPPED || result == KvResult::SKIPPED)
                << KovantaFWUpdater::toString(result).toStdString();
        }
        if (caller->saw(KvState::EXITED_BY_USER)) {
            ++stoppedRuns;
            const auto numbers = errorNumbers(*updater);
            EXPECT_NE(std::find(numbers.begin(), numbers.end(), 0), numbers.end()) << "Stopped by user";
        }
        EXPECT_FALSE(updater->isCatchingBootloader());
    }
    // The spread reaches both sides of the catch's end.
    RecordProperty("stoppedRuns", stoppedRuns);
    RecordProperty("writtenRuns", writtenRuns);
}

// Starts from several threads at once: exactly one is taken, and its caller and bundle stay.
TEST_F(KovantaFWUpdaterThreadTest, OfStartsThatMeetOneIsTaken)
{
    SimulatedKovantaComponent::Flashing neverEnters;
    neverEnters.entersBootloader = false; // holds the run in its catch until stopped
    addDriveUnit(neverEnters);
    ASSERT_TRUE(driveUnitIs(ModuleState::APP_CONNECTED));
    auto timings = fastTimings();
    timings.bootloaderCatchLimit = 60s;
    auto updater = makeUpdater(timings);

    constexpr int Starters = 4;
    std::vector<std::shared_ptr<KovantaRecordingCaller>> callers;
    for (int i = 0; i < Starters; ++i)
        callers.push_back(std::make_shared<KovantaRecordingCaller>());
    std::atomic<int> ready{0};
    std::atomic<int> taken{0};
    std::atomic<int> takenBy{-1};
    {
        std::vector<std::jthread> starters;
        for (int i = 0; i < Starters; ++i)
            starters.emplace_back([&, i] {
                ++ready;
                while (ready.load() < Starters)
                    std::this_thread::yield();
                if (updater->start(callers[static_cast<std::size_t>(i)], image, KvDeviceType::DRIVE_UNIT_B,
                                   KvFirmwareType::APPLICATION, ImageVersion + static_cast<std::uint32_t>(i))) {
                    ++taken;
                    takenBy = i;
                }
            });
    }
    EXPECT_EQ(taken.load(), 1);
    ASSERT_GE(takenBy.load(), 0);
    EXPECT_EQ(updater->getCaller(), callers[static_cast<std::size_t>(takenBy.load())]);
    ASSERT_TRUE(updater->getFirmwareBundle());
    const auto firmware = updater->getFirmwareBundle()->getModuleFirmware(KvDeviceType::DRIVE_UNIT_B);
    ASSERT_TRUE(firmware && firmware->application);
    EXPECT_EQ(firmware->application->version,
              gantrel::kovanta::FirmwareVersion(ImageVersion + static_cast<std::uint32_t>(takenBy.load())));

    ASSERT_TRUE(gantrel::test::eventually([&] { return updater->isCatchingBootloader(); }));
    updater->requestStop();
    ASSERT_TRUE(waitIdle(*updater));
    for (int i = 0; i < Starters; ++i)
        EXPECT_EQ(callers[static_cast<std::size_t>(i)]->states().empty(), i != takenBy.load()) << i;
}

} // namespace
