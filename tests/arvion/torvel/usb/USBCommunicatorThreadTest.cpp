// The link engine under concurrent use: requests from several threads while the unit answers and
// streams live data, the heart-beat past the queue, readers of the records, and the link stopped
// while requests are in flight; a battery transfer ended by the model's destruction.
#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/usb/USBCommunicator.h"
#include "support/arvion/SimulatedTorvelUnit.h"
#include "support/arvion/TorvelOnSimulatedUnit.h"
#include "utility/FirmwareUpdaterNotifier.h"

#include "arvion/torvel/TorvelFrames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using gantrel::arvion::torvel::Torvel;
using gantrel::arvion::torvel::usb::USBCommunicator;
using gantrel::test::arvion::SimulatedTorvelUnit;
using gantrel::test::arvion::TorvelOnSimulatedUnit;
using namespace std::chrono_literals;

namespace {

QByteArray frame(int group, int item)
{
    QByteArray f;
    f.append(static_cast<char>(group));
    f.append(static_cast<char>(item));
    return f;
}

USBCommunicator::Timings shortWaits()
{
    USBCommunicator::Timings t;
    t.answer = 150ms;
    t.diagnosis = 150ms;
    t.bmsErrorMemory = 150ms;
    t.batteryStart = 150ms;
    t.batteryFirstChunk = 150ms;
    t.batteryChunk = 150ms;
    return t;
}

TEST(USBCommunicatorThreadTest, ConcurrentRequestsAnswersAndAStopAllComplete)
{
    TorvelOnSimulatedUnit link(2.21, shortWaits());
    Torvel& torvel = link.torvel();
    SimulatedTorvelUnit& unit = link.unit();
    const auto payloads = torveltest::buildFrames(
        {QStringLiteral("sysinfo minor=21 major=2"), QStringLiteral("usage mileage=10"),
         QStringLiteral("component serial=5 variant=1 hw=2"), QStringLiteral("fault 2.21 number=1 count=2"),
         QStringLiteral("fault 2.21 number=2 count=2"), QStringLiteral("live state=255")});
    const auto bytes = [&](std::size_t i) { return torveltest::toArray(payloads[i]); };
    unit.setAnswer(6, 1, bytes(0));
    unit.setAnswer(6, 2, bytes(1));
    unit.setAnswer(1, 6, bytes(2));
    unit.setAnswers(7, 1, {SimulatedTorvelUnit::answer(7, 1, bytes(3)), SimulatedTorvelUnit::answer(7, 1, bytes(4))});
    unit.setLiveData({bytes(5)});

    std::atomic<bool> stop{false};
    std::mutex futuresMutex;
    std::vector<std::future<bool>> futures;
    const auto keep = [&](std::future<bool> f) {
        std::lock_guard lock(futuresMutex);
        futures.push_back(std::move(f));
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            const QByteArray requests[] = {frame(6, 1), frame(6, 2), frame(1, 6),
                                           frame(7, 1), frame(3, 2), frame(5, 16)};
            for (int i = 0; !stop.load() && i < 40; ++i)
                keep(torvel.getCommunicator().updateSendQueue(requests[(i + t) % 6]));
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; !stop.load() && i < 20; ++i) {
            const QString who = QStringLiteral("Requester%1").arg(i % 2);
            keep(torvel.startLiveData(who));
            torvel.stopLiveData(who);
            torvel.getCommunicator().sendHeartBeat(QByteArray(5, static_cast<char>(i)));
        }
    });
    threads.emplace_back([&] {
        while (!stop.load()) {
            (void)torvel.getSystemInfoData().snapshot();
            (void)torvel.getLiveData().snapshot();
            (void)torvel.getFaultMemory().getFaultMemory();
            (void)torvel.getStatus().getSoftwareVersion();
            std::this_thread::yield();
        }
    });

    // Let answers flow, then stop the link while requests are still queued and in flight.
    ASSERT_TRUE(unit.waitForFrames(6, 1, 3, 20s));
    torvel.getCommunicator().stopThread();
    stop = true;
    for (auto& t : threads)
        t.join();

    std::lock_guard lock(futuresMutex);
    std::size_t answered = 0;
    for (auto& f : futures) {
        ASSERT_EQ(f.wait_for(0ms), std::future_status::ready); // nothing is left hanging
        answered += f.get() ? 1 : 0;
    }
    EXPECT_GT(answered, 0u);

    // The link starts again and carries a request.
    torvel.getCommunicator().init();
    auto again = torvel.getCommunicator().updateSendQueue(frame(6, 1));
    ASSERT_EQ(again.wait_for(20s), std::future_status::ready);
    EXPECT_TRUE(again.get());
}

class EndNotifier : public gantrel::utility::FirmwareUpdaterNotifier
{
public:
    void updateProgress(double) override {}
    void updateFinished(bool complete) override { set(complete ? 1 : 0); }
    void transmissionUSBFinished(bool complete) override { set(complete ? 2 : 0); }
    int outcome() const
    {
        std::lock_guard lock(m_mutex);
        return m_outcome;
    }
    bool waitForChunk(SimulatedTorvelUnit& unit) { return unit.waitForFrames(16, 1, 1); }

private:
    void set(int value)
    {
        std::lock_guard lock(m_mutex);
        m_outcome = value;
    }
    mutable std::mutex m_mutex;
    int m_outcome = -1;
};

TEST(USBCommunicatorThreadTest, DestroyingTheModelEndsARunningBatteryTransfer)
{
    auto notifier = std::make_shared<EndNotifier>();
    {
        USBCommunicator::Timings t = shortWaits();
        t.batteryFirstChunk = 60s; // the transfer waits for an ack that never comes
        TorvelOnSimulatedUnit link(2.21, t);
        link.unit().setAcknowledgeBatteryChunks(false);
        link.torvel().updateBatteryFirmwareUSB(":0102030405\r\n", notifier);
        ASSERT_TRUE(notifier->waitForChunk(link.unit()));
        EXPECT_TRUE(link.torvel().getCommunicator().batteryTransferRunning());
    }
    // The worker saw the stop and reported the transfer as failed before the join returned.
    EXPECT_EQ(notifier->outcome(), 0);
}

} // namespace
