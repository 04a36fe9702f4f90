// bench-links: gantrel_arvion
// The unit's answer decoders on their hot paths: a stream of live-data answers decoded into the
// live-data record (allocations per answer must stay 0), and a burst of 1000 fault answers
// decoded into the fault memory, each next to a floor measured in the same run that copies the
// same bytes into a record under its lock. Goal: within 2x of the floor (the counter `ratio`
// of the side-by-side benchmarks). A second floor in the same runs writes the answer's values
// into plain numbers under the lock, which any decoder of the values has to do, so the copy
// floor's gap shows apart: the values' own share and the record's share on top of it.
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
#include <utility>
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
struct CopyFloor
{
    std::mutex mutex;
    std::array<std::uint8_t, N> bytes{};
    void store(const std::array<std::uint8_t, N> &from)
    {
        std::lock_guard lock(mutex);
        std::memcpy(bytes.data(), from.data(), N);
    }
};

// What any decoder that writes each value of the frame cannot beat: the 54 values, read at their
// offsets and widths, stored into a plain array of 32-bit numbers under the lock, with no
// presence, state table, error list or event. Its gap to the copy floor is the work of turning
// 63 bytes into 54 numbers, which the record's decode has to do as well.
enum class Width : std::uint8_t { U8, S8, U16, S16, U32, Flag, Bit0, Bit1, Bit2, Bit3, Bit4, Bit5 };
struct Field
{
    std::uint8_t at;
    Width width;
};
constexpr std::array<Field, 54> kLiveFields{{
    {0, Width::S8},    {1, Width::S8},    {2, Width::S8},    {3, Width::S8},    {4, Width::U16},   {6, Width::U16},
    {8, Width::U8},    {9, Width::U16},   {11, Width::Flag}, {12, Width::Flag}, {13, Width::U16},  {15, Width::U8},
    {16, Width::U8},   {17, Width::U8},   {18, Width::U16},  {20, Width::S16},  {22, Width::U16},  {24, Width::U8},
    {25, Width::U16},  {27, Width::U8},   {28, Width::U16},  {30, Width::S16},  {32, Width::S16},  {34, Width::U8},
    {35, Width::U8},   {36, Width::U8},   {37, Width::U16},  {39, Width::S16},  {41, Width::S16},  {43, Width::U8},
    {44, Width::U8},   {45, Width::U8},   {46, Width::U8},   {47, Width::U8},   {48, Width::U8},   {49, Width::U16},
    {51, Width::U8},   {52, Width::U8},   {53, Width::U8},   {54, Width::U8},   {55, Width::U8},   {56, Width::Bit0},
    {56, Width::Bit1}, {56, Width::Bit2}, {56, Width::Bit3}, {57, Width::Bit0}, {57, Width::Bit1}, {57, Width::Bit2},
    {57, Width::Bit3}, {57, Width::Bit4}, {57, Width::Bit5}, {58, Width::U8},   {59, Width::Bit0}, {60, Width::S8},
}};

template <Field F>
std::int64_t readField(const std::uint8_t *b)
{
    if constexpr (F.width == Width::U8) {
        return b[F.at];
    } else if constexpr (F.width == Width::S8) {
        return static_cast<std::int8_t>(b[F.at]);
    } else if constexpr (F.width == Width::U16 || F.width == Width::S16) {
        const std::int32_t u16 = b[F.at] | (b[F.at + 1] << 8);
        return F.width == Width::U16 ? u16 : static_cast<std::int16_t>(u16);
    } else if constexpr (F.width == Width::U32) {
        return static_cast<std::int64_t>(b[F.at] | (b[F.at + 1] << 8) | (b[F.at + 2] << 16)
                                         | (static_cast<std::uint32_t>(b[F.at + 3]) << 24));
    } else if constexpr (F.width == Width::Flag) {
        return b[F.at] == 0x5A;
    } else {
        return (b[F.at] >> (static_cast<int>(F.width) - static_cast<int>(Width::Bit0))) & 1;
    }
}

struct TypedFloor
{
    std::mutex mutex;
    std::array<std::int32_t, kLiveFields.size()> values{};
    template <std::size_t... I>
    void write(const std::uint8_t *b, std::index_sequence<I...>)
    {
        ((values[I] = static_cast<std::int32_t>(readField<kLiveFields[I]>(b))), ...);
    }
    void store(const std::array<std::uint8_t, props::LiveData::kPayloadSize> &from)
    {
        std::lock_guard lock(mutex);
        write(from.data(), std::make_index_sequence<kLiveFields.size()>{});
    }
};

// The same for a fault answer of software 2.21: its 26 values (number and count 16 bits wide, the
// date and time 32 bits) built in place at the end of a list under the list's lock.
constexpr std::array<Field, 24> kFaultFields{{
    {0, Width::U8},  {1, Width::S8},   {2, Width::S8},   {3, Width::S8},   {4, Width::U16},  {6, Width::U16},
    {8, Width::U8},  {9, Width::U8},   {10, Width::U8},  {11, Width::U16}, {13, Width::S16}, {15, Width::U16},
    {17, Width::U8}, {18, Width::U16}, {20, Width::U16}, {22, Width::U8},  {23, Width::U16}, {25, Width::U16},
    {27, Width::U8}, {28, Width::S16}, {30, Width::U16}, {32, Width::S16}, {34, Width::U32}, {38, Width::U32},
}};

struct PlainFault
{
    std::int32_t number;
    std::int32_t count;
    std::array<std::int32_t, kFaultFields.size() - 2> values;
    std::int64_t date;
    std::int64_t time;
};

struct TypedFaultFloor
{
    // Builds the fault where emplace_back puts it, so nothing is cleared or copied first.
    struct Built
    {
        const std::uint8_t *b;
        template <std::size_t... I>
        PlainFault make(std::index_sequence<I...>) const
        {
            return PlainFault{b[43] | (b[44] << 8),
                              b[42] | (b[45] << 8),
                              {static_cast<std::int32_t>(readField<kFaultFields[I]>(b))...},
                              readField<kFaultFields[22]>(b),
                              readField<kFaultFields[23]>(b)};
        }
        operator PlainFault() const { return make(std::make_index_sequence<kFaultFields.size() - 2>{}); }
    };
    std::mutex mutex;
    std::vector<PlainFault> faults;
    void store(const std::array<std::uint8_t, props::FaultMemory::kWidePayloadSize> &from)
    {
        std::lock_guard lock(mutex);
        faults.emplace_back(Built{from.data()});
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
// the frames, one pass of the copy floor and one of the typed floor over the same bytes; `ratio`
// is decoder over copy floor, `typed_floor_over_floor` the typed floor over the copy floor (the
// least ratio a decoder that writes each value can show) and `ratio_over_typed_floor` the
// decoder over the typed floor. range(0): listeners of the record.
void BM_LiveDataDecodeRatio(benchmark::State &state)
{
    const auto frames = liveFrames();
    props::LiveData record;
    int changes = 0;
    const auto listener = gantrel::utility::PropertyChangeListener::fromFunction([&](const auto &) { ++changes; });
    if (state.range(0) > 0)
        record.addPropertyChangeListener(listener);
    CopyFloor<props::LiveData::kPayloadSize> floor;
    TypedFloor typed;
    double decodeSeconds = 0;
    double floorSeconds = 0;
    double typedSeconds = 0;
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
        for (const auto &frame : frames) {
            typed.store(frame);
            benchmark::DoNotOptimize(typed.values.data());
        }
        const auto typedEnd = std::chrono::steady_clock::now();
        decodeSeconds += std::chrono::duration<double>(middle - start).count();
        floorSeconds += std::chrono::duration<double>(end - middle).count();
        typedSeconds += std::chrono::duration<double>(typedEnd - end).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    const double answers = static_cast<double>(state.iterations()) * static_cast<double>(frames.size());
    state.counters["ns_per_answer"] = benchmark::Counter(decodeSeconds / answers * 1e9);
    state.counters["floor_ns_per_answer"] = benchmark::Counter(floorSeconds / answers * 1e9);
    state.counters["typed_floor_ns_per_answer"] = benchmark::Counter(typedSeconds / answers * 1e9);
    state.counters["ratio"] = benchmark::Counter(decodeSeconds / floorSeconds);
    state.counters["typed_floor_over_floor"] = benchmark::Counter(typedSeconds / floorSeconds);
    state.counters["ratio_over_typed_floor"] = benchmark::Counter(decodeSeconds / typedSeconds);
    state.SetItemsProcessed(static_cast<std::int64_t>(answers));
}
BENCHMARK(BM_LiveDataDecodeRatio)->Arg(0)->Arg(1)->UseManualTime();

// The 1000-fault burst and its two floors side by side, as above.
void BM_FaultBurstRatio(benchmark::State &state)
{
    const auto answers = faultAnswers();
    props::FaultMemory memory;
    std::mutex mutex;
    std::vector<std::array<std::uint8_t, props::FaultMemory::kWidePayloadSize>> stored(kBurst);
    TypedFaultFloor typed;
    typed.faults.reserve(kBurst);
    double burstSeconds = 0;
    double floorSeconds = 0;
    double typedSeconds = 0;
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
        typed.faults.clear();
        for (const auto &a : answers)
            typed.store(a);
        benchmark::DoNotOptimize(typed.faults.data());
        const auto typedEnd = std::chrono::steady_clock::now();
        burstSeconds += std::chrono::duration<double>(middle - start).count();
        floorSeconds += std::chrono::duration<double>(end - middle).count();
        typedSeconds += std::chrono::duration<double>(typedEnd - end).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["burst_us"] = benchmark::Counter(burstSeconds / n * 1e6);
    state.counters["floor_us"] = benchmark::Counter(floorSeconds / n * 1e6);
    state.counters["typed_floor_us"] = benchmark::Counter(typedSeconds / n * 1e6);
    state.counters["ratio"] = benchmark::Counter(burstSeconds / floorSeconds);
    state.counters["typed_floor_over_floor"] = benchmark::Counter(typedSeconds / floorSeconds);
    state.counters["ratio_over_typed_floor"] = benchmark::Counter(burstSeconds / typedSeconds);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBurst));
}
BENCHMARK(BM_FaultBurstRatio)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
