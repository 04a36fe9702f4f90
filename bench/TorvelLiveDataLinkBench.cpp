// bench-links: gantrel_arvion gantrel_test_support_arvion
// Live data streamed by the simulated Torvel unit over the real link engine and XMODEM link,
// decoded into the live-data record, next to a floor measured in the same iteration: the same
// number of report round trips (one written report and one read report each) over the scripted
// HID device through a UsbHidModel, with no protocol work. The unit streams with no pause
// between answers, so the figure is the link's own cost per answer. Goal: within 2x of the floor.
// `line_round_trip_ns`: a cache line to another processor and back, measured after each
// iteration; each answer's hand-over to a routing thread moves a few such lines.
#include "CacheLineRoundTrip.h"
#include "HidRoundTripFloor.h"
#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/properties/LiveData.h"
#include "support/arvion/SimulatedTorvelUnit.h"
#include "utility/OutputConsole.h"
#include "utility/PropertyChangeListener.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using gantrel::arvion::torvel::Torvel;
using gantrel::test::arvion::SimulatedTorvelUnit;

namespace {

constexpr int kAnswers = 1000;

class QuietConsole : public gantrel::utility::OutputConsole
{
public:
    bool isDebug() const override { return false; }
    void printError(const QString&) override {}
    void printMessage(const QString&) override {}
    void printWarning(const QString&) override {}
};

void BM_TorvelLiveDataOverLink(benchmark::State& state)
{
    gantrel::utility::OutputConsole::resetForTesting();
    gantrel::utility::OutputConsole::init(std::make_shared<QuietConsole>());
    QByteArray payload(static_cast<qsizetype>(gantrel::arvion::torvel::properties::LiveData::kPayloadSize), '\x11');
    payload[55] = '\x22';
    double streamTotal = 0;
    double floorTotal = 0;
    double roundTripsTotal = 0;
    double lineTotal = 0;
    bool ok = true;
    for (auto _ : state) {
        SimulatedTorvelUnit::Timings unitTimings;
        unitTimings.livePeriod = std::chrono::milliseconds(0);
        auto unit = std::make_shared<SimulatedTorvelUnit>("/sim/torvel", SimulatedTorvelUnit::kApplicationProductId,
                                                          "Torvel v2.21", unitTimings);
        unit->setLiveData({payload});
        Torvel torvel(Torvel::Timings{}, {});
        if (!torvel.startUSBCommunication(unit)) {
            state.SkipWithError("the simulated unit did not open");
            return;
        }
        torvel.getStatus().setBrainUSBConnected(true, 2.21);

        // Timed from the first decoded answer to the one kAnswers later, with the written
        // reports (one per round trip) counted over the same span.
        std::mutex mutex;
        std::condition_variable changed;
        int events = 0;
        std::chrono::steady_clock::time_point first;
        std::chrono::steady_clock::time_point last;
        std::size_t writesAtFirst = 0;
        std::size_t writesAtLast = 0;
        const auto listener =
            gantrel::utility::PropertyChangeListener::fromFunction([&](const gantrel::utility::PropertyChangeEvent&) {
                std::lock_guard lock(mutex);
                ++events;
                if (events == 1) {
                    first = std::chrono::steady_clock::now();
                    writesAtFirst = unit->writtenReports().size();
                } else if (events == kAnswers + 1) {
                    last = std::chrono::steady_clock::now();
                    writesAtLast = unit->writtenReports().size();
                    changed.notify_all();
                }
            });
        torvel.getLiveData().addPropertyChangeListener(listener);
        (void)torvel.startLiveData(QStringLiteral("bench"));
        {
            std::unique_lock lock(mutex);
            ok = changed.wait_for(lock, std::chrono::seconds(120), [&] { return events >= kAnswers + 1; }) && ok;
        }
        torvel.getLiveData().removePropertyChangeListener(listener.get());
        torvel.stopLiveData(QStringLiteral("bench"));
        torvel.stopUSBCommunication();
        const double seconds = std::chrono::duration<double>(last - first).count();
        const std::size_t roundTrips = writesAtLast - writesAtFirst;
        streamTotal += seconds;
        roundTripsTotal += static_cast<double>(roundTrips);
        floorTotal += gantrel::bench::hidRoundTripSeconds(roundTrips);
        lineTotal += gantrel::bench::cacheLineRoundTripNs();
        state.SetIterationTime(seconds);
    }
    if (!ok)
        state.SkipWithError("not every live answer arrived");
    const double n = static_cast<double>(state.iterations());
    state.counters["us_per_answer"] = benchmark::Counter(streamTotal / n / kAnswers * 1e6);
    state.counters["floor_us_per_answer"] = benchmark::Counter(floorTotal / n / kAnswers * 1e6);
    state.counters["round_trips_per_answer"] = benchmark::Counter(roundTripsTotal / n / kAnswers);
    state.counters["ratio"] = benchmark::Counter(streamTotal / floorTotal);
    // A cache line to another processor and back, measured after each iteration (the machine's
    // own share of every hand-over between the link's threads).
    state.counters["line_round_trip_ns"] = benchmark::Counter(lineTotal / n);
}

} // namespace

BENCHMARK(BM_TorvelLiveDataOverLink)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2)->Repetitions(5);

BENCHMARK_MAIN();
