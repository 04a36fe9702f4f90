// Overlapping calls into the torque-sensor module: torque frames from two dispatcher threads at
// once through the filter, and command exchanges from several threads on the same and on
// different answer codes.
#include "TorqueSensorFixture.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace gantrel::test::quorra {
namespace {

using gantrel::quorra::QorCANMessage;
using gantrel::quorra::torquesensor::RSN;
using gantrel::quorra::torquesensor::TorqueCadence;

TEST(TorqueSensorFrameThreadTest, TwoDispatcherThreadsFeedTheFilterAtOnce)
{
    auto sensor = gantrel::quorra::QuorraModule::create<FrameFedTorqueSensor>();
    std::atomic<int> samples{0}, records{0};
    std::mutex mutex;
    std::vector<double> filtered;
    int owner = 0;
    sensor->registerSubscriber<RSN>(&owner, gantrel::quorra::torquesensor::TSProperty::RSN(), [&](const RSN &s) {
        ++samples;
        std::lock_guard lock(mutex);
        filtered.push_back(s.getFilteredTorque());
    });
    sensor->registerSubscriber<TorqueCadence>(&owner, gantrel::quorra::torquesensor::TSProperty::TORQUE_CADENCE(),
                                              [&](const TorqueCadence &) { ++records; });
    constexpr int kFrames = 2000;
    const QorCANMessage frame(QorCANMessage::CANID::TSTrqCadence, {0xE8, 0x03, 0x00, 0x00}); // 100.0
    std::vector<std::thread> feeders;
    for (int t = 0; t < 2; ++t)
        feeders.emplace_back([&] {
            for (int i = 0; i < kFrames; ++i)
                sensor->handleQorCANMessage(frame);
        });
    for (auto &f : feeders)
        f.join();
    EXPECT_EQ(samples.load(), 2 * kFrames);
    EXPECT_EQ(records.load(), 2 * kFrames);
    // Every step saw a consistent history: once the first 48 steps are done, the output is the
    // torque (samples are published outside the filter's lock, so they may arrive out of order).
    std::lock_guard lock(mutex);
    const auto warmUp = std::count_if(filtered.begin(), filtered.end(),
                                      [](double v) { return std::abs(v - 100.0) > 0.1 + 1e-9; });
    EXPECT_LE(warmUp, 48);
    sensor->removeAllSubscribers(&owner);
}

class TorqueSensorCommandThreadTest : public TorqueSensorFixture
{
};

TEST_F(TorqueSensorCommandThreadTest, OverlappingExchangesEachGetTheirOwnAnswer)
{
    build();
    m_sim->setItem(Item::LOAD.id(), {0x11, 0x00, 0x00, 0x00});
    m_sim->setItem(Item::ABSOLUTE_SHAFT_TURNS.id(), {0x22, 0x00, 0x00, 0x00});
    constexpr int kRounds = 25;
    std::atomic<int> wrong{0};
    const auto reader = [&](const Item &item, std::int64_t expected) {
        for (int i = 0; i < kRounds; ++i) {
            const auto v = m_sensor->readParameter(item);
            if (!v || v->size() != 1 || v->front() != expected)
                ++wrong;
        }
    };
    std::thread a(reader, std::cref(Item::LOAD), 0x11);
    std::thread b(reader, std::cref(Item::ABSOLUTE_SHAFT_TURNS), 0x22);
    std::thread c([&] {
        const std::int64_t value[] = {0x33};
        for (int i = 0; i < kRounds; ++i)
            if (!m_sensor->writeParameter(Item::EOL_LOAD, value))
                ++wrong;
    });
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(m_sim->requestCount(0x31), 2 * kRounds);
}

} // namespace
} // namespace gantrel::test::quorra
