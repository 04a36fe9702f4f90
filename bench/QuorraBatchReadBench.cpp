// bench-links: gantrel_quorra gantrel_test_support_quorra
// A batch read of 50 parameters from the simulated module over the loopback interface, no frame
// lost. Reports the wall time per parameter beside the protocol's floor (the requests go out
// 3 ms apart) and how far above the floor it is, the tool's own CPU time per answer (the whole
// process less what the simulated module spent) apart from the simulated module's, and the
// allocations per batch. Run with repetitions; compare the medians.
#include "AllocationCounter.h"

#include "support/connectivity/LoopbackCANif.h"
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/SimulatedQuorraModule.h"
#include "support/quorra/TestQuorraModule.h"

#include "quorra/parameters/AccessByteParam.h"
#include "quorra/parameters/impl/UnsignedIntegerParameter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <thread>

using namespace gantrel;
using namespace gantrel::quorra;
using namespace gantrel::quorra::parameters;
using gantrel::test::LoopbackCANif;
using gantrel::test::quorra::CapturingConsole;
using gantrel::test::quorra::SimulatedQuorraModule;
using gantrel::test::quorra::TestQuorraModule;

static std::int64_t processCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
using CANID = QorCANMessage::CANID;

namespace {

constexpr int kParameters = 50;

void BM_QuorraBatchRead50(benchmark::State &state)
{
    utility::OutputConsole::init(std::make_shared<CapturingConsole>(false));
    std::deque<std::string> names;
    std::deque<AccessByteParam> pieces;
    std::deque<impl::UnsignedIntegerParameter::Readable> typed;
    for (int i = 0; i < kParameters; ++i) {
        names.push_back(std::string(1, 'P').append(std::to_string(i)));
        pieces.emplace_back(names.back(), 0x100 + i, "H", 0x10);
        typed.emplace_back(pieces.back());
    }
    auto [tool, bus] = LoopbackCANif::createPair();
    SimulatedQuorraModule sim(
        bus, {.heartBeatPeriod = std::chrono::milliseconds(300), .challengePeriod = std::chrono::milliseconds(0)});
    for (int i = 0; i < kParameters; ++i)
        sim.setValue(0x100 + i, "H", {i});
    sim.start();
    auto owned = QuorraModule::create<TestQuorraModule>(DeviceRole::MOTOR, CANID::MotorHeartbeat);
    TestQuorraModule &module = *owned;
    module.setCANIf(tool);
    while (!module.isAppConnected())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    Reader reader;
    for (const auto &t : typed)
        reader.add(t);
    Parameters set(std::move(reader));

    std::int64_t allocations = 0;
    const std::int64_t cpuStart = processCpuNs();
    const std::int64_t simCpuStart = sim.cpuNanoseconds();
    const auto wallStart = std::chrono::steady_clock::now();
    bool allRead = true;
    for (auto _ : state) {
        const auto before = gantrel::bench::allocationCount();
        allRead = module.readParameters(set) && allRead;
        allocations += static_cast<std::int64_t>(gantrel::bench::allocationCount() - before);
    }
    const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
    const double simCpuNs = static_cast<double>(sim.cpuNanoseconds() - simCpuStart);
    const double toolCpuNs = static_cast<double>(processCpuNs() - cpuStart) - simCpuNs;
    const double batches = static_cast<double>(state.iterations());
    const double answers = batches * kParameters;
    if (!allRead)
        state.SkipWithError("a batch was not answered completely");

    const double perParam = wallMs / answers;
    const double floor = static_cast<double>(module.timings().requestPauseMs);
    state.counters["ms_per_param"] = benchmark::Counter(perParam);
    state.counters["floor_ms_per_param"] = benchmark::Counter(floor);
    state.counters["over_floor_percent"] = benchmark::Counter((perParam / floor - 1.0) * 100.0);
    state.counters["tool_cpu_us_per_answer"] = benchmark::Counter(toolCpuNs / 1e3 / answers);
    state.counters["sim_cpu_us_per_answer"] = benchmark::Counter(simCpuNs / 1e3 / answers);
    state.counters["allocs_per_batch"] = benchmark::Counter(static_cast<double>(allocations) / batches);
    owned.reset();
    sim.stop();
}
BENCHMARK(BM_QuorraBatchRead50)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)->Repetitions(5);

} // namespace

BENCHMARK_MAIN();
