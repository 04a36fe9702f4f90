// bench-links: gantrel_utility
// CRC-16/CCITT-FALSE and XTEA (64 rounds, ECB) over 1 MiB: throughput, and allocations per
// pass for the caller-buffer forms (none expected).
#include "utility/CRC.h"
#include "utility/XTEA.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

using gantrel::utility::CRC;
using gantrel::utility::XTEA;

namespace {

constexpr std::size_t Size = 1 << 20;

std::vector<std::uint8_t> randomBuffer(std::size_t size)
{
    std::mt19937 rng(1);
    std::vector<std::uint8_t> data(size);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(rng());
    return data;
}

// Counts the allocations made between the start of the first pass and the end of the last,
// leaving out what the benchmark library itself allocates around the loop.
class AllocationProbe
{
public:
    void passStarts()
    {
        if (!m_started) {
            m_before = gantrel::bench::allocationCount();
            m_started = true;
        }
    }
    void passEnds() { m_after = gantrel::bench::allocationCount(); }
    void report(benchmark::State& state) const
    {
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Size);
        state.counters["allocs"] = benchmark::Counter(static_cast<double>(m_after - m_before),
                                                      benchmark::Counter::kAvgIterations);
    }

private:
    bool m_started = false;
    std::uint64_t m_before = 0;
    std::uint64_t m_after = 0;
};

void BM_Crc16CcittFalse1MiB(benchmark::State& state)
{
    const auto data = randomBuffer(Size);
    AllocationProbe probe;
    for (auto _ : state) {
        probe.passStarts();
        benchmark::DoNotOptimize(CRC::calculateCrc16CcittFalse(data, 0, Size));
        probe.passEnds();
    }
    probe.report(state);
}
BENCHMARK(BM_Crc16CcittFalse1MiB);

// One XTEA pass over 1 MiB per iteration, encrypting or decrypting.
void xtea1MiB(benchmark::State& state, bool encrypt)
{
    const auto key = randomBuffer(16);
    const XTEA::ECBEngine engine(key, 64);
    const auto data = randomBuffer(Size);
    std::vector<std::uint8_t> out(Size);
    AllocationProbe probe;
    for (auto _ : state) {
        probe.passStarts();
        if (encrypt)
            engine.encrypt(data, out);
        else
            engine.decrypt(data, out);
        benchmark::ClobberMemory();
        probe.passEnds();
    }
    probe.report(state);
}

void BM_XteaEncrypt1MiB(benchmark::State& state)
{
    xtea1MiB(state, true);
}
BENCHMARK(BM_XteaEncrypt1MiB);

void BM_XteaDecrypt1MiB(benchmark::State& state)
{
    xtea1MiB(state, false);
}
BENCHMARK(BM_XteaDecrypt1MiB);

} // namespace

BENCHMARK_MAIN();
