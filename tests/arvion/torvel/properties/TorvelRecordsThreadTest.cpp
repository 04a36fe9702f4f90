// Three decoder threads refill the unit's records while readers take snapshots and JSON: no
// reader meets half a refill, and nothing is lost. Runs under ThreadSanitizer.
#include "arvion/torvel/properties/BMSErrorMemory.h"
#include "arvion/torvel/properties/FaultMemory.h"
#include "arvion/torvel/properties/LiveData.h"
#include "arvion/torvel/properties/SystemInfoData.h"

#include "arvion/torvel/TorvelFrames.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <thread>
#include <vector>

using gantrel::arvion::ArvionModule;
namespace props = gantrel::arvion::torvel::properties;

namespace {

// Together with kRounds this fixes the totals checked at the end: 3 threads of 300 rounds make 900
// decodes per record.
constexpr int kDecoders = 3;
constexpr int kRounds = 300;

// Live frames whose torque equals their cadence and whose errors are all set exactly while
// the unit calibrates.
std::vector<torveltest::Bytes> liveFrames()
{
    // Both uses of %1 take the same number, so torque and cadence run from 111 to 888 in step. The
    // error bits are sent in every frame: 8 in errors1 and 3 in errors2, which gives the 11 errors
    // expected while calibrating.
    QStringList commands;
    for (int k = 1; k <= 8; ++k)
        commands << QStringLiteral("live torque=%1 cadence=%1 state=%2 sub_state=3 errors1=0xFF errors2=7")
                        .arg(k * 111)
                        .arg(k % 2 ? 0x22 : 0xFF);
    return torveltest::buildFrames(commands);
}

// Checks values that agree within any one frame; a snapshot mixing two frames can break the
// agreement.
void expectWholeFrame(const props::LiveData::Values &v)
{
    // A reader may come before the first decode, when the record is still empty.
    if (!v.torqueUser)
        return;
    EXPECT_EQ(v.torqueUser, v.cadenceUser);
    const bool calibrating = v.torvelInternalState == ArvionModule::InternalState::USER_CALIBRATION;
    EXPECT_EQ(v.calibrationErrors.size(), calibrating ? 11u : 0u);
    EXPECT_EQ(v.userCalibrationSubState, calibrating ? ArvionModule::UserCalibrationSubState::IN_PROGRESS
                                                     : ArvionModule::UserCalibrationSubState::NA);
}

} // namespace

TEST(TorvelRecordsThreads, DecodersAgainstSnapshotAndJsonReaders)
{
    // All frames are built before the threads start, which then only read them.
    const auto live = liveFrames();
    QStringList faultCommands;
    for (int n = 0; n < kDecoders * kRounds; ++n)
        faultCommands << QStringLiteral("fault 2.21 number=%1 count=%2 type=%3").arg(n).arg(kDecoders * kRounds).arg(n % 200);
    const auto faults = torveltest::buildFrames(faultCommands);
    const auto bms = torveltest::buildFrame(QStringLiteral("bms 0 0x00018001:2022:3:5:7:8:9:4"));
    // The two answers differ in version, 2.02 and 2.01, and the readers expect the remote's
    // detection only with the first.
    const auto system = torveltest::buildFrames(
        {QStringLiteral("sysinfo minor=2 major=2 detected=15"), QStringLiteral("sysinfo minor=1 major=2 detected=15")});

    props::LiveData liveData;
    props::FaultMemory faultMemory;
    props::BMSErrorMemory bmsMemory;
    props::SystemInfoData systemInfo;
    std::atomic<double> version{0.0};

    // Set to the full count before any thread starts, so that a reader cannot take "not started
    // yet" for "finished".
    std::atomic<int> running{kDecoders};
    std::atomic<int> reads{0};
    std::vector<std::thread> threads;
    for (int d = 0; d < kDecoders; ++d) {
        threads.emplace_back([&, d] {
            for (int i = 0; i < kRounds; ++i) {
                // The offset d makes the decoders write different frames in the same round: in
                // round 0 they take frames 0, 1 and 2.
                EXPECT_TRUE(liveData.decode(live[static_cast<std::size_t>((i + d) % live.size())], 2.02));
                // Each decoder has its own range of faults, 0-299, 300-599 and 600-899, so every
                // fault is added exactly once.
                EXPECT_TRUE(faultMemory.decode(faults[static_cast<std::size_t>(d * kRounds + i)], 2.21));
                EXPECT_TRUE(bmsMemory.decode(bms));
                EXPECT_TRUE(systemInfo.decode(system[static_cast<std::size_t>(i % 2)], &version));
            }
            running.fetch_sub(1);
        });
    }
    for (int r = 0; r < 2; ++r) {
        threads.emplace_back([&] {
            // Read at least a few times, and on until every decoder has finished.
            for (int n = 0; n < 20 || running.load() > 0; ++n) {
                expectWholeFrame(liveData.snapshot());
                // Copying must also take a consistent state while the decoders write to the
                // source.
                const props::LiveData copy(liveData);
                expectWholeFrame(copy.snapshot());
                const QJsonObject json = QJsonDocument::fromJson(liveData.toJson().toUtf8()).object();
                if (!json.isEmpty()) {
                    EXPECT_EQ(json.value(QStringLiteral("torque_user")), json.value(QStringLiteral("cadence_user")));
                }
                const auto rows = bmsMemory.getRows();
                EXPECT_EQ(rows.size() % 2, 0);
                (void)faultMemory.getFaultMemory();
                const auto info = systemInfo.snapshot();
                if (info.torvelSoftwareVersion) {
                    // The bound lies between the two versions sent, so comparing the doubles does
                    // not depend on rounding.
                    EXPECT_EQ(info.remoteDetected.has_value(), *info.torvelSoftwareVersion > 2.015);
                }
                (void)systemInfo.toJson();
                reads.fetch_add(1);
            }
        });
    }
    // Joining comes before the totals, and before the locals captured by reference go out of
    // scope.
    for (auto &t : threads)
        t.join();

    // Two readers with at least 20 rounds each.
    EXPECT_GE(reads.load(), 40);
    EXPECT_EQ(faultMemory.getFaultMemory().size(), kDecoders * kRounds);
    EXPECT_EQ(faultMemory.getNumberOfFaults(), kDecoders * kRounds);
    // The same part decoded 900 times counts as 900 errors, with two rows each; repeats are not
    // merged.
    EXPECT_EQ(bmsMemory.getErrors().size(), kDecoders * kRounds);
    EXPECT_EQ(bmsMemory.getRows().size(), 2 * kDecoders * kRounds);
    // Every part sent announced that more follow.
    EXPECT_FALSE(bmsMemory.isComplete());
    expectWholeFrame(liveData.snapshot());
}
