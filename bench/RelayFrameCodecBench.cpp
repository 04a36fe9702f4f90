// bench-links: gantrel_core
// The relay frame codec on the per-frame path of a remote-support session: a CAN frame encoded
// for the peer, and the peer's stream of CAN frames read back into bodies and parsed. Reports
// allocations per iteration ("allocs"), which must stay 0.
#include "AllocationCounter.h"

#include "core/remote/FrameReader.h"
#include "core/remote/Util.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

using gantrel::connectivity::CANMessage;
using gantrel::core::remote::FrameReader;
using gantrel::core::remote::Util;

namespace {

void BM_EncodeCanFrame(benchmark::State& state)
{
    const CANMessage message(0x312, {0x31, 0x80, 0xF0, 0xF1, 0xF2, 0x00, 0x01, 0x02}, 1700000000000);
    std::array<std::uint8_t, Util::MAX_CAN_FRAME> frame{};
    const auto before = gantrel::bench::allocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Util::encodeCanMessage(message, frame));
        benchmark::ClobberMemory();
    }
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(gantrel::bench::allocationCount() - before),
                                                  benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EncodeCanFrame);

void BM_ReadAndParseCanFrames(benchmark::State& state)
{
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 64; ++i) {
        std::array<std::uint8_t, Util::MAX_CAN_FRAME> frame{};
        const CANMessage message(0x100 + i, {static_cast<std::uint8_t>(i), 0xF0, 0x33, 0x44}, 1700000000000 + i);
        const std::size_t n = Util::encodeCanMessage(message, frame);
        stream.insert(stream.end(), frame.begin(), frame.begin() + static_cast<long>(n));
    }
    FrameReader reader;
    std::int64_t ids = 0;
    const auto before = gantrel::bench::allocationCount();
    for (auto _ : state) {
        reader.feed(
            stream,
            [&](std::span<const std::uint8_t> body) {
                if (const auto message = Util::parseCanMessage(body))
                    ids += message->getId();
            },
            [] {});
        benchmark::DoNotOptimize(ids);
    }
    state.SetItemsProcessed(state.iterations() * 64);
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(gantrel::bench::allocationCount() - before),
                                                  benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReadAndParseCanFrames);

} // namespace

BENCHMARK_MAIN();
