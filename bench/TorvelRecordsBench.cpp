// bench-links: gantrel_arvion
// The unit's answer decoders on their hot paths: a stream of live-data answers decoded into the
// live-data record (allocations per answer must stay 0), and a burst of 1000 fault answers
// decoded into the fault memory, each next to a floor measured in the same run that copies the
// same bytes into a record under its lock. Goal: within 2x of the floor (the counter `ratio`
// of the side-by-side benchmarks).
#include "AllocationCounter.h"

#include "arvion/torvel/properties/FaultMemory.h"
#include "arvion/torvel/properties/LiveData.h"
#include "utility/OutputConsole.h"
#include "utility/PropertyChangeListener.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

namespace props = gantrel::arvion::torvel::properties;

namespace {

constexpr std::size_t kStream = 256;
constexpr std::size_t kBurst = 1000;

// Live frames with random values; every second one from a calibrating unit with errors set.
std::vector<std::array<std::uint8_t, props::LiveData::kPayloadSize>> liveFrames()
{
    std::mt19937 rng(11);
    std::vector<std::array<std::uint8_t, props::LiveData::kPayloadSize>> out(kStream);
    for (std::size_t i = 0; i < out.size(); ++i) {
        for (auto &b : out[i])
            b = static_cast<std::uint8_t>(rng());
        out[i][55] = i % 2 ? 0x22 : 0xFF;
    }
    return out;
}

// Fault answers from software 2.21, numbered 0..999, count 1000.
std::vector<std::array<std::uint8_t, props::FaultMemory::kWidePayloadSize>> faultAnswers()
{
    std::mt19937 rng(13);
    std::vector<std::array<std::uint8_t, props::FaultMemory::kWidePayloadSize>> out(kBurst);
    for (std::size_t n = 0; n < out.size(); ++n) {
        for (auto &b : out[n])
            b = static_cast<std::uint8_t>(rng());
        out[n][42] = kBurst & 0xFF;
        out[n][45] = kBurst >> 8;
        out[n][43] = static_cast<std::uint8_t>(n & 0xFF);
        out[n][44] = static_cast<std::uint8_t>(n >> 8);
    }
    return out;
}

// What a decoder cannot beat: the bytes copied into a record under its lock.
template <std::size_t N>
struct CopyFloor {
    std::mutex mutex;
    std::array<std::uint8_t, N> bytes{};
    void store(const std::array<std::uint8_t, N> &from)
    {
        std::lock_guard lock(mutex);
        std::memcpy(bytes.data(), from.data(), N);
    }
};

// range(0): listeners of the record (a page observing it has one).
void BM_LiveDataStream(benchmark::State &state)
{
    const auto frames = liveFrames();
    props::LiveData record;
    int changes = 0;
    const auto listener = gantrel::utility::PropertyChangeListener::fromFunction([&](const auto &) { ++changes; });
    if (state.range(0) > 0)
        record.addPropertyChangeListener(listener);
    std::uint64_t allocs = 0;
    std::size_t i = 0;
    for (auto _ : state) {
        const std::uint64_t before = gantrel::bench::allocationCount();
        benchmark::DoNotOptimize(record.decode(frames[i++ % frames.size()], 2.21));
        allocs += gantrel::bench::allocationCount() - before;
    }
    state.counters["allocs/answer"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LiveDataStream)->Arg(0)->Arg(1);

void BM_LiveDataCopyFloor(benchmark::State &state)
{
    const auto frames = liveFrames();
    CopyFloor<props::LiveData::kPayloadSize> floor;
    std::size_t i = 0;
    for (auto _ : state) {
        floor.store(frames[i++ % frames.size()]);
        benchmark::DoNotOptimize(floor.bytes.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LiveDataCopyFloor);

void BM_FaultBurst(benchmark::State &state)
{
    const auto answers = faultAnswers();
    props::FaultMemory memory;
    for (auto _ : state) {
        memory.reset();
        for (const auto &a : answers)
            benchmark::DoNotOptimize(memory.decode(a, 2.21));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBurst));
}
BENCHMARK(BM_FaultBurst)->Unit(benchmark::kMicrosecond);

void BM_FaultBurstCopyFloor(benchmark::State &state)
{
    const auto answers = faultAnswers();
    std::mutex mutex;
    std::vector<std::array<std::uint8_t, props::FaultMemory::kWidePayloadSize>> stored(kBurst);
    for (auto _ : state) {
        for (std::size_t n = 0; n < answers.size(); ++n) {
            std::lock_guard lock(mutex);
            std::memcpy(stored[n].data(), answers[n].data(), answers[n].size());
        }
        benchmark::DoNotOptimize(stored.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBurst));
}
BENCHMARK(BM_FaultBurstCopyFloor)->Unit(benchmark::kMicrosecond);

// Decode and floor side by side in one run: each iteration times one pass of the decoder over
// the frames and one pass of the copy floor over the same bytes; `ratio` is decoder over floor.
// range(0): listeners of the record.
void BM_LiveDataDecodeRatio(benchmark::State &state)
{
    const auto frames = liveFrames();
    props::LiveData record;
    int changes = 0;
    const auto listener = gantrel::utility::PropertyChangeListener::fromFunction([&](const auto &) { ++changes; });
    if (state.range(0) > 0)
        record.addPropertyChangeListener(listener);
    CopyFloor<props::LiveData::kPayloadSize> floor;
    double decodeSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const auto &frame : frames)
            benchmark::DoNotOptimize(record.decode(frame, 2.21));
        const auto middle = std::chrono::steady_clock::now();
        for (const auto &frame : frames) {
            floor.store(frame);
            benchmark::DoNotOptimize(floor.bytes.data());
        }
        const auto end = std::chrono::steady_clock::now();
        decodeSeconds += std::chrono::duration<double>(middle - start).count();
        floorSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    const double answers = static_cast<double>(state.iterations()) * static_cast<double>(frames.size());
    state.counters["ns_per_answer"] = benchmark::Counter(decodeSeconds / answers * 1e9);
    state.counters["floor_ns_per_answer"] = benchmark::Counter(floorSeconds / answers * 1e9);
    state.counters["ratio"] = benchmark::Counter(decodeSeconds / floorSeconds);
    state.SetItemsProcessed(static_cast<std::int64_t>(answers));
}
BENCHMARK(BM_LiveDataDecodeRatio)->Arg(0)->Arg(1)->UseManualTime();

// The 1000-fault burst and its floor side by side, as above.
void BM_FaultBurstRatio(benchmark::State &state)
{
    const auto answers = faultAnswers();
    props::FaultMemory memory;
    std::mutex mutex;
    std::vector<std::array<std::uint8_t, props::FaultMemory::kWidePayloadSize>> stored(kBurst);
    double burstSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        memory.reset();
        for (const auto &a : answers)
            benchmark::DoNotOptimize(memory.decode(a, 2.21));
        const auto middle = std::chrono::steady_clock::now();
        for (std::size_t n = 0; n < answers.size(); ++n) {
            std::lock_guard lock(mutex);
            std::memcpy(stored[n].data(), answers[n].data(), answers[n].size());
        }
        benchmark::DoNotOptimize(stored.data());
        const auto end = std::chrono::steady_clock::now();
        burstSeconds += std::chrono::duration<double>(middle - start).count();
        floorSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["burst_us"] = benchmark::Counter(burstSeconds / n * 1e6);
    state.counters["floor_us"] = benchmark::Counter(floorSeconds / n * 1e6);
    state.counters["ratio"] = benchmark::Counter(burstSeconds / floorSeconds);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBurst));
}
BENCHMARK(BM_FaultBurstRatio)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
