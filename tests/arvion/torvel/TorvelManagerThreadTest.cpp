// The unit on the scanner while several threads use it: a full read-out and the fault memory
// read while live data streams and a reader copies the records, and the unit unplugged in the
// middle of all that (the link stops, pending requests end, the model connects again on the
// next plug). Payloads come from the independent Python builder.
#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/TorvelFrames.h"
#include "support/arvion/PluggedTorvelUnit.h"
#include "support/utility/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using gantrel::arvion::torvel::Torvel;
using gantrel::test::eventually;
using gantrel::test::arvion::PluggedTorvelUnit;
using gantrel::test::arvion::SimulatedTorvelUnit;

QByteArray frame(const QString& command)
{
    return torveltest::toArray(torveltest::buildFrame(command));
}

class TorvelManagerThreadTest : public ::testing::Test
{
protected:
    TorvelManagerThreadTest()
    {
        PluggedTorvelUnit::Options options;
        options.product = "Arvion Torvel v2.21";
        options.linkTimings.answer = 300ms;
        options.unitTimings.livePeriod = 5ms;
        plugged = std::make_unique<PluggedTorvelUnit>(options);
        auto& unit = plugged->unit();
        unit.setAnswer(6, 1, frame(QStringLiteral("sysinfo minor=21 major=2")));
        unit.setAnswer(1, 2, frame(QStringLiteral("production serial=1234")));
        unit.setAnswer(3, 2, frame(QStringLiteral("config shaft=100")));
        unit.setAnswer(3, 6, frame(QStringLiteral("riding power1=250")));
        unit.setAnswer(7, 10, frame(QStringLiteral("count n=3")));
        std::vector<SimulatedTorvelUnit::Reply> faults;
        for (int n = 1; n <= 3; ++n)
            faults.push_back(SimulatedTorvelUnit::answer(
                7, 1, frame(QStringLiteral("fault 2.21 number=%1 count=3 type=%2").arg(n).arg(0x20 + n))));
        unit.setAnswers(7, 1, faults);
        unit.setLiveData({frame(QStringLiteral("live soc=50")), frame(QStringLiteral("live soc=51"))});
    }

    // Copies every record the pages and reports read until told to stop.
    void readRecordsUntil(const std::atomic<bool>& stop, std::atomic<int>& copies)
    {
        const auto torvel = plugged->torvel();
        while (!stop.load()) {
            (void)torvel->getLiveData().toJson();
            (void)torvel->getSystemInfoData().toJson();
            (void)torvel->getConfigurationData().toJson();
            (void)torvel->getFaultMemory().getFaultMemory();
            (void)torvel->getStatus().getSoftwareVersion();
            ++copies;
            std::this_thread::yield();
        }
    }

    std::unique_ptr<PluggedTorvelUnit> plugged;
};

TEST_F(TorvelManagerThreadTest, ReadOutAndFaultMemoryWhileLiveDataStreams)
{
    plugged->plugUnit();
    ASSERT_TRUE(eventually([&] { return plugged->isApplicationConnected(); }));
    const auto torvel = plugged->torvel();
    ASSERT_TRUE(torvel->startLiveData(QStringLiteral("LivePage")).get());

    std::atomic<bool> stop{false};
    std::atomic<int> copies{0};
    std::thread reader([&] { readRecordsUntil(stop, copies); });
    std::thread readOut([&] { torvel->readTorvelData(); });
    std::thread faults([&] { torvel->readFaultMemory(); });
    readOut.join();
    faults.join();

    EXPECT_TRUE(eventually([&] { return torvel->getFaultMemory().getFaultMemory().size() == 3; }));
    EXPECT_TRUE(eventually([&] {
        return torvel->getRidingBehaviourData().getMaxPower(1) == std::optional<std::int32_t>(250);
    })) << "the read-out's last answered record";
    const int before = static_cast<int>(plugged->unit().sentMessages());
    EXPECT_TRUE(eventually([&] { return static_cast<int>(plugged->unit().sentMessages()) > before + 5; }))
        << "live data keeps streaming";
    stop = true;
    reader.join();
    EXPECT_GT(copies.load(), 0);
    EXPECT_EQ(torvel->getLiveData().snapshot().batterySoc, std::optional<std::int32_t>(51));
}

TEST_F(TorvelManagerThreadTest, UnplugDuringTheReadOutEndsTheLinkAndThePlugAgainConnects)
{
    plugged->plugUnit();
    ASSERT_TRUE(eventually([&] { return plugged->isApplicationConnected(); }));
    const auto torvel = plugged->torvel();
    ASSERT_TRUE(torvel->startLiveData(QStringLiteral("LivePage")).get());

    std::atomic<bool> stop{false};
    std::atomic<int> copies{0};
    std::thread reader([&] { readRecordsUntil(stop, copies); });
    std::vector<std::future<bool>> pending;
    std::thread requests([&] {
        torvel->readTorvelData();
        for (int i = 0; i < 5; ++i)
            pending.push_back(torvel->readSystemInfoData());
    });
    std::thread faults([&] { torvel->readFaultMemory(); });
    ASSERT_TRUE(plugged->unit().waitForFrames(6, 1, 1));
    plugged->unplugUnit(); // in the middle of the read-out and the stream
    requests.join();
    faults.join();

    EXPECT_TRUE(eventually([&] { return !plugged->isApplicationConnected(); }));
    EXPECT_TRUE(eventually([&] { return !torvel->getCommunicator().isRunning(); }));
    for (auto& result : pending)
        EXPECT_EQ(result.wait_for(10s), std::future_status::ready) << "no request is left waiting";
    EXPECT_FALSE(torvel->readSystemInfoData().get()) << "nothing goes out while unplugged";

    plugged->plugUnit();
    EXPECT_TRUE(eventually([&] { return plugged->isApplicationConnected(); }));
    EXPECT_TRUE(torvel->readSystemInfoData().get());
    stop = true;
    reader.join();
    EXPECT_GT(copies.load(), 0);
}

} // namespace
