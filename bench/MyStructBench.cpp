// bench-links: gantrel_utility
// MyStruct on an 8-byte CAN frame payload: pack into a caller's frame buffer and unpack into a
// caller's value array (the per-frame hot path, which must not allocate), next to the forms
// that return new containers.
#include "utility/MyStruct.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

using gantrel::utility::MyStruct;

namespace {

// 16-bit id, two bytes, two signed 16-bit values: 8 bytes.
constexpr const char* FrameFormat = "<HBBhh";
constexpr std::array<std::int64_t, 5> FrameValues{0x1234, 7, 200, -1000, 2500};

void reportAllocations(benchmark::State& state, std::uint64_t before)
{
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(gantrel::bench::allocationCount() - before),
                                                  benchmark::Counter::kAvgIterations);
}

void BM_PackFrameIntoBuffer(benchmark::State& state)
{
    std::array<std::uint8_t, 8> frame{};
    const auto before = gantrel::bench::allocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(MyStruct::pack(FrameFormat, FrameValues, frame));
        benchmark::ClobberMemory();
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_PackFrameIntoBuffer);

void BM_UnpackFrameIntoArray(benchmark::State& state)
{
    std::array<std::uint8_t, 8> frame{};
    MyStruct::pack(FrameFormat, FrameValues, frame);
    std::array<std::int64_t, 5> values{};
    const auto before = gantrel::bench::allocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(MyStruct::unpack(FrameFormat, frame, values));
        benchmark::ClobberMemory();
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_UnpackFrameIntoArray);

void BM_PackFrameToVector(benchmark::State& state)
{
    const auto before = gantrel::bench::allocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(MyStruct::pack(FrameFormat, FrameValues));
    reportAllocations(state, before);
}
BENCHMARK(BM_PackFrameToVector);

void BM_UnpackFrameToVector(benchmark::State& state)
{
    std::array<std::uint8_t, 8> frame{};
    MyStruct::pack(FrameFormat, FrameValues, frame);
    const auto before = gantrel::bench::allocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(MyStruct::unpack(FrameFormat, frame));
    reportAllocations(state, before);
}
BENCHMARK(BM_UnpackFrameToVector);

} // namespace

BENCHMARK_MAIN();
