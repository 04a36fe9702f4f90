// Overlapping state-of-charge reads on the IoT module: heart-beats while the module holds its
// answers back start reads that are in flight at the same time, each ends in its own published set,
// and the charge and serial number are read from other threads meanwhile.
#include "../battery/ModuleOnBike.h"

#include "support/quorra/SimulatedIoT.h"

#include "quorra/iot/IoTDevice.h"

#include <chrono>
#include <thread>

namespace gantrel::test::quorra {
namespace {

using namespace std::chrono_literals;
using gantrel::quorra::iot::IoTDevice;
using gantrel::quorra::iot::IoTProperty;
using gantrel::quorra::parameters::Parameters;

using IoTDeviceThreadTest = ModuleOnBike<IoTDevice, SimulatedIoT>;

TEST_F(IoTDeviceThreadTest, OverlappingChargeReadsAllComplete)
{
    Published<Parameters> sets;
    // Heart-beats are handled one at a time here (the reads still overlap): two handled at once
    // make ThreadSanitizer flag the base's shared firmware text, whose reference count Qt keeps
    // out of its sight; that is not what this test is about.
    m_toolOptions.dispatcherThreads = 1;
    m_kick = [this] { m_sim->sendHeartBeat(); }; // connects: serial number and charge
    build(
        [](IoTDevice &iot) {
            auto timings = iot.timings();
            timings.batchWaitPerRequestMs = 2000; // the held answers below are waited for
            iot.setTimings(timings);
        },
        SimulatedIoT::Options{.heartBeatPeriod = 0ms});
    ASSERT_TRUE(eventually([&] { return m_module->getSoc() == 87 && m_module->getSerialNumber().has_value(); }));
    // The connecting reads have ended, their sets published, before the count is taken: the charge is
    // kept just before its set goes out.
    ASSERT_TRUE(eventually([&] { return m_module->backgroundTasksRunning() == 0; }));
    settle();
    collect(IoTProperty::PARAMETERS(), sets);
    const std::size_t handedOver = sets.size(); // a set an earlier subscriber left on the key

    // Answers are held back until every heart-beat's read is on its way, so the reads overlap
    // however slowly the heart-beats are handled.
    m_sim->module().holdAnswers(true);
    // Reads the kept values until the end of the test (the jthread stops and joins itself).
    std::jthread reader([this](std::stop_token stop) {
        while (!stop.stop_requested()) {
            (void)m_module->getSoc();
            (void)m_module->getSerialNumber();
            std::this_thread::yield();
        }
    });
    constexpr int kBeats = 6;
    std::vector<std::thread> beats;
    for (int i = 0; i < kBeats; ++i) {
        m_sim->setSoc(60 + i);
        beats.emplace_back([this] { m_sim->sendHeartBeat(); });
    }
    for (auto &t : beats)
        t.join();
    // Every heart-beat's read was requested (a read waited on long enough is asked again, so
    // these are at least one per heart-beat) before any answer came back.
    ASSERT_TRUE(eventually([&] { return m_sim->readsOf(7) >= 1 + kBeats; }));
    EXPECT_EQ(sets.size(), handedOver);
    m_sim->module().holdAnswers(false);
    const bool allDone = eventually([&] { return sets.size() == handedOver + kBeats; });
    reader.request_stop();
    reader.join();
    ASSERT_TRUE(allDone) << sets.size() << " sets, " << m_sim->readsOf(7) << " reads, " << m_sim->module().answerCount()
                         << " answers";
    const auto soc = m_module->getSoc();
    ASSERT_TRUE(soc.has_value());
    EXPECT_GE(*soc, 60);
    EXPECT_LT(*soc, 60 + kBeats);
    EXPECT_EQ(m_module->getSerialNumber(), QStringLiteral("12ab0001ff107c00"));
}

} // namespace
} // namespace gantrel::test::quorra
