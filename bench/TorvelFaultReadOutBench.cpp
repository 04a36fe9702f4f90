// bench-links: gantrel_arvion gantrel_test_support_arvion
// A 1000-fault read-out of the Torvel unit (the count request [7,10], then one [7,1] answer per
// fault) over the real link engine and XMODEM link to the simulated unit, next to a floor
// measured in the same iteration: the same number of report round trips (one written report
// and one read report each) over the scripted HID device through a UsbHidModel, with no
// protocol work. Goal: within 2x of the floor (the counter `ratio`).
// `line_round_trip_ns`: a cache line to another processor and back, measured after each
// iteration; each answer's hand-over to a routing thread moves a few such lines.
#include "CacheLineRoundTrip.h"
#include "HidRoundTripFloor.h"
#include "arvion/torvel/Torvel.h"
#include "arvion/torvel/TorvelFrames.h"
#include "support/arvion/TorvelOnSimulatedUnit.h"
#include "utility/OutputConsole.h"
#include "utility/PropertyChangeListener.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using gantrel::test::arvion::SimulatedTorvelUnit;
using gantrel::test::arvion::TorvelOnSimulatedUnit;

namespace {

constexpr int kFaults = 1000;

class QuietConsole : public gantrel::utility::OutputConsole
{
public:
    bool isDebug() const override { return false; }
    void printError(const QString&) override {}
    void printMessage(const QString&) override {}
    void printWarning(const QString&) override {}
};

// The fault answers, built once by the independent builder.
std::vector<SimulatedTorvelUnit::Reply> faultReplies()
{
    QStringList commands;
    for (int n = 1; n <= kFaults; ++n)
        commands << QStringLiteral("fault 2.21 number=%1 count=%2 type=%3 km=%4").arg(n).arg(kFaults).arg(n & 0xFF).arg(n);
    std::vector<SimulatedTorvelUnit::Reply> replies;
    for (const auto& payload : torveltest::buildFrames(commands))
        replies.push_back(SimulatedTorvelUnit::answer(7, 1, torveltest::toArray(payload)));
    return replies;
}

void BM_TorvelFaultReadOut1000(benchmark::State& state)
{
    gantrel::utility::OutputConsole::resetForTesting();
    gantrel::utility::OutputConsole::init(std::make_shared<QuietConsole>());
    const auto replies = faultReplies();
    const QByteArray count = torveltest::toArray(torveltest::buildFrame(QStringLiteral("count n=%1").arg(kFaults)));
    double readOutTotal = 0;
    double floorTotal = 0;
    double roundTripsTotal = 0;
    double lineTotal = 0;
    bool ok = true;
    for (auto _ : state) {
        TorvelOnSimulatedUnit link(2.21);
        auto& unit = link.unit();
        unit.setAnswer(7, 10, count);
        unit.setAnswers(7, 1, replies);
        auto& memory = link.torvel().getFaultMemory();
        // The count answer and each decoded fault fire "changed" once; the read-out is over
        // with the last fault.
        std::mutex mutex;
        std::condition_variable changed;
        int events = 0;
        const auto listener =
            gantrel::utility::PropertyChangeListener::fromFunction([&](const gantrel::utility::PropertyChangeEvent&) {
                std::lock_guard lock(mutex);
                if (++events >= kFaults + 1)
                    changed.notify_all();
            });
        memory.addPropertyChangeListener(listener);
        const std::size_t writesBefore = unit.writtenReports().size();

        const auto start = std::chrono::steady_clock::now();
        link.torvel().readFaultMemory();
        {
            std::unique_lock lock(mutex);
            ok = changed.wait_for(lock, std::chrono::seconds(120), [&] { return events >= kFaults + 1; }) && ok;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ok = ok && memory.getFaultMemory().size() == kFaults;
        memory.removePropertyChangeListener(listener.get());
        const std::size_t roundTrips = unit.writtenReports().size() - writesBefore;
        readOutTotal += seconds;
        roundTripsTotal += static_cast<double>(roundTrips);
        floorTotal += gantrel::bench::hidRoundTripSeconds(roundTrips);
        lineTotal += gantrel::bench::cacheLineRoundTripNs();
        state.SetIterationTime(seconds);
    }
    if (!ok)
        state.SkipWithError("not every fault arrived");
    const double n = static_cast<double>(state.iterations());
    state.counters["readout_ms"] = benchmark::Counter(readOutTotal / n * 1e3);
    state.counters["floor_ms"] = benchmark::Counter(floorTotal / n * 1e3);
    state.counters["round_trips"] = benchmark::Counter(roundTripsTotal / n);
    state.counters["x_floor"] = benchmark::Counter(readOutTotal / floorTotal);
    state.counters["ratio"] = benchmark::Counter(readOutTotal / floorTotal);
    // A cache line to another processor and back, measured after each iteration (the machine's
    // own share of every hand-over between the link's threads).
    state.counters["line_round_trip_ns"] = benchmark::Counter(lineTotal / n);
}

} // namespace

BENCHMARK(BM_TorvelFaultReadOut1000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2)->Repetitions(5);

BENCHMARK_MAIN();
