// The tool's own cost per CAN frame on the receive path: adapter thread -> CANif dispatch ->
// dispatcher pool -> listeners, through the loopback interface, with 1 and 10 listeners; the
// latency from dispatch to listener; and the receive parsers of the SLCAN adapter and the two
// UART bridges. A saturated 1 Mbit/s bus carries one 8-byte frame about every 111 us
// ("bus_frame_ns"), the budget these numbers are to be read against. "allocs_per_frame" must be 0.
// Floors in the same run: the listeners called directly on one thread (throughput), and a bare
// mutex/condition-variable hand-over to a sleeping thread at the same pacing (latency); the
// "ratio" counters are project over floor. Latency runs with the machine as it is ("loaded:0",
// with its load average) and with every processor kept busy by the benchmark ("loaded:1").
// The dispatch benchmarks repeat and report aggregates: read the medians.
// bench-links: gantrel_test_support_connectivity gantrel_connectivity
#include "AllocationCounter.h"

#include "connectivity/CANMessageListener.h"
#include "connectivity/uart2can/EscapedFrameReceiver.h"
#include "connectivity/uart2can/UART2CAN.h"
#include "connectivity/uart2canfd/UART2CANFD.h"
#include "connectivity/usbtin/USBTin.h"
#include "support/connectivity/LoopbackCANif.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <cstring>
#include <thread>
#include <vector>

using gantrel::connectivity::CANMessage;
using gantrel::test::LoopbackBus;
using gantrel::test::LoopbackCANif;

namespace {

constexpr double kBusFrameNs = 111'000.0; // 111 bits of an 8-byte standard frame at 1 Mbit/s

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class CountingListener : public gantrel::connectivity::CANMessageListener
{
public:
    void receiveCANMessage(const CANMessage& m) override
    {
        m_sum.fetch_add(m.getData()[0], std::memory_order_relaxed);
        m_count.fetch_add(1, std::memory_order_release);
    }
    std::uint64_t count() const { return m_count.load(std::memory_order_acquire); }

private:
    std::atomic<std::uint64_t> m_count{0};
    std::atomic<std::uint64_t> m_sum{0};
};

// Keeps the delay between the time stamp carried in the data and the delivery.
class LatencyListener : public gantrel::connectivity::CANMessageListener
{
public:
    explicit LatencyListener(std::size_t capacity) : m_samples(capacity) {}
    void receiveCANMessage(const CANMessage& m) override
    {
        std::int64_t sent = 0;
        std::memcpy(&sent, m.getData().data(), sizeof sent);
        const std::size_t i = m_next.fetch_add(1);
        if (i < m_samples.size())
            m_samples[i] = nowNs() - sent;
    }
    std::size_t count() const { return std::min(m_next.load(), m_samples.size()); }
    std::vector<std::int64_t> samples() const { return {m_samples.begin(), m_samples.begin() + count()}; }
    void reset() { m_next.store(0); }

private:
    std::vector<std::int64_t> m_samples;
    std::atomic<std::size_t> m_next{0};
};

double loadAverage()
{
    double load = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = -1;
        std::fclose(f);
    }
    return load;
}

void BM_DispatchToListeners(benchmark::State& state)
{
    const int listenerCount = static_cast<int>(state.range(0));
    LoopbackCANif canif(LoopbackBus::create());
    std::vector<std::unique_ptr<CountingListener>> listeners;
    for (int i = 0; i < listenerCount; ++i) {
        listeners.push_back(std::make_unique<CountingListener>());
        // Half by id, half catch-all, as modules and loggers mix them.
        if (i % 2 == 0)
            canif.addMessageListener(listeners.back().get(), {0x123});
        else
            canif.addMessageListener(listeners.back().get());
    }
    const CANMessage frame(0x123, {1, 2, 3, 4, 5, 6, 7, 8});
    // Warm up: the pool's threads start on the first frame.
    for (int i = 0; i < 1000; ++i)
        canif.receiveFromBus(frame);
    canif.waitUntilDelivered();

    const std::uint64_t before = gantrel::bench::allocationCount();
    const auto start = std::chrono::steady_clock::now();
    std::int64_t frames = 0;
    for (auto _ : state) {
        canif.receiveFromBus(frame);
        ++frames;
        // Let the pool keep up, as it must on a real bus: do not grow the queue without bound.
        if ((frames & 255) == 0)
            canif.waitUntilDelivered();
    }
    canif.waitUntilDelivered();
    const std::uint64_t allocations = gantrel::bench::allocationCount() - before;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The floor: the same listeners called directly on this thread, no hand-over at all.
    constexpr int kDirect = 1 << 20;
    const auto directStart = std::chrono::steady_clock::now();
    for (int i = 0; i < kDirect; ++i)
        for (auto& listener : listeners)
            listener->receiveCANMessage(frame);
    const double direct = std::chrono::duration<double>(std::chrono::steady_clock::now() - directStart).count();
    const double nsPerFrame = seconds * 1e9 / static_cast<double>(std::max<std::int64_t>(frames, 1));
    const double floorNsPerFrame = direct * 1e9 / kDirect;
    state.counters["ns_per_frame"] = nsPerFrame;
    state.counters["floor_direct_ns_per_frame"] = floorNsPerFrame;
    state.counters["ratio_ns_per_frame_over_direct"] = nsPerFrame / floorNsPerFrame;
    state.counters["loadavg_1m"] = loadAverage();
    state.SetItemsProcessed(frames);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations)
                                         / static_cast<double>(std::max<std::int64_t>(frames, 1));
    state.counters["bus_frame_ns"] = kBusFrameNs;
    canif.removeAllListeners();
}
BENCHMARK(BM_DispatchToListeners)->Arg(1)->Arg(10)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);

// Threads that keep every processor busy for the "loaded" runs, so that those figures are
// taken under load the benchmark makes itself and stay apart from the idle ones.
class BusyThreads
{
public:
    explicit BusyThreads(bool on)
    {
        if (!on)
            return;
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            m_threads.emplace_back([this] {
                std::uint64_t x = 1;
                while (!m_stop.load(std::memory_order_relaxed))
                    benchmark::DoNotOptimize(x = x * 6364136223846793005ULL + 1);
            });
    }
    ~BusyThreads()
    {
        m_stop.store(true);
        for (auto& t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The floor of a hand-over: the same paced time stamps through a mutex, a condition variable
// and a consumer thread that sleeps when there is nothing to do, the least any thread pool
// pays to wake for a frame that arrives when it is idle.
class BareHandOver
{
public:
    explicit BareHandOver(std::size_t capacity) : m_ring(capacity), m_samples(capacity)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~BareHandOver()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    void submit(std::int64_t sent)
    {
        {
            std::lock_guard lock(m_mutex);
            m_ring[(m_head + m_count) % m_ring.size()] = sent;
            ++m_count;
        }
        m_wake.notify_one();
    }
    void waitEmpty()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_count == 0 && !m_busy; });
    }
    std::vector<std::int64_t> take()
    {
        waitEmpty();
        std::vector<std::int64_t> out(m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(m_taken));
        m_taken = 0;
        return out;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_wake.wait(lock, [this] { return m_count > 0 || m_stop; });
            if (m_stop)
                return;
            const std::int64_t sent = m_ring[m_head];
            m_head = (m_head + 1) % m_ring.size();
            --m_count;
            m_busy = true;
            lock.unlock();
            const std::int64_t delay = nowNs() - sent;
            lock.lock();
            if (m_taken < m_samples.size())
                m_samples[m_taken++] = delay;
            m_busy = false;
            if (m_count == 0)
                m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::vector<std::int64_t> m_ring;
    std::size_t m_head = 0;
    std::size_t m_count = 0;
    bool m_busy = false;
    bool m_stop = false;
    std::vector<std::int64_t> m_samples;
    std::size_t m_taken = 0;
    std::thread m_thread;
};

void spinUntil(std::int64_t due)
{
    while (nowNs() < due) {
    }
}

std::int64_t percentile(std::vector<std::int64_t>& v, int p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * static_cast<std::size_t>(p) / 100)];
}

// Frames paced a little faster than a saturated 1 Mbit/s bus; latency from dispatch to listener,
// beside the bare hand-over's latency for the same pacing in the same run (ratios: project over
// floor). Arguments: listeners, and 0 for the machine as it is ("idle": read loadavg_1m) or 1
// with every processor kept busy by the benchmark ("loaded").
void BM_DispatchLatency(benchmark::State& state)
{
    const int listenerCount = static_cast<int>(state.range(0));
    const BusyThreads load(state.range(1) != 0);
    constexpr std::size_t kFrames = 4000;
    LoopbackCANif canif(LoopbackBus::create());
    LatencyListener latency(kFrames);
    std::vector<std::unique_ptr<CountingListener>> others;
    for (int i = 1; i < listenerCount; ++i) {
        others.push_back(std::make_unique<CountingListener>());
        canif.addMessageListener(others.back().get(), {0x123});
    }
    canif.addMessageListener(&latency, {0x123});
    canif.receiveFromBus(CANMessage(0x123, std::vector<std::uint8_t>(8, 0)));
    canif.waitUntilDelivered();
    BareHandOver bare(kFrames);

    std::vector<std::int64_t> all;
    std::vector<std::int64_t> floor;
    std::uint64_t allocations = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        latency.reset();
        const std::uint64_t before = gantrel::bench::allocationCount();
        for (std::size_t i = 0; i < kFrames; ++i) {
            const auto due = nowNs() + 100'000;
            std::uint8_t data[8];
            const std::int64_t sent = nowNs();
            std::memcpy(data, &sent, sizeof sent);
            canif.receiveFromBus(CANMessage(0x123, data));
            spinUntil(due);
        }
        canif.waitUntilDelivered();
        allocations += gantrel::bench::allocationCount() - before;
        frames += kFrames;
        state.PauseTiming();
        const auto samples = latency.samples();
        all.insert(all.end(), samples.begin(), samples.end());
        for (std::size_t i = 0; i < kFrames; ++i) {
            const auto due = nowNs() + 100'000;
            bare.submit(nowNs());
            spinUntil(due);
        }
        const auto bareSamples = bare.take();
        floor.insert(floor.end(), bareSamples.begin(), bareSamples.end());
        state.ResumeTiming();
    }
    const auto median = static_cast<double>(percentile(all, 50));
    const auto p99 = static_cast<double>(percentile(all, 99));
    const auto floorMedian = static_cast<double>(percentile(floor, 50));
    const auto floorP99 = static_cast<double>(percentile(floor, 99));
    state.counters["latency_median_ns"] = median;
    state.counters["latency_p99_ns"] = p99;
    state.counters["floor_median_ns"] = floorMedian;
    state.counters["floor_p99_ns"] = floorP99;
    state.counters["ratio_median"] = floorMedian > 0 ? median / floorMedian : 0;
    state.counters["ratio_p99"] = floorP99 > 0 ? p99 / floorP99 : 0;
    state.counters["loadavg_1m"] = loadAverage();
    state.counters["allocs_per_frame"] = static_cast<double>(allocations)
                                         / static_cast<double>(std::max<std::size_t>(frames, 1));
    state.counters["bus_frame_ns"] = kBusFrameNs;
    canif.removeAllListeners();
}
BENCHMARK(BM_DispatchLatency)
    ->ArgNames({"listeners", "loaded"})
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({1, 1})
    ->Args({10, 1})
    ->Iterations(3)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_SlcanLineParse(benchmark::State& state)
{
    const std::string_view line = "t12381122334455667788";
    const std::uint64_t before = gantrel::bench::allocationCount();
    for (auto _ : state) {
        CANMessage m(line);
        benchmark::DoNotOptimize(m);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(gantrel::bench::allocationCount() - before)
                                         / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SlcanLineParse);

// A chunk of received bytes through an adapter's parser into its dispatch (no listener, so the
// numbers are the parser's and the queue's).
template <typename Adapter>
void receiveChunks(benchmark::State& state, Adapter& adapter, const std::vector<std::uint8_t>& chunk, int framesPerChunk)
{
    adapter.handleData(chunk); // warm-up starts the pool
    const std::uint64_t before = gantrel::bench::allocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        adapter.handleData(chunk);
        frames += framesPerChunk;
        if ((frames & 1023) < framesPerChunk)
            adapter.waitUntilDeliveredForBench();
    }
    state.SetItemsProcessed(frames);
    state.counters["allocs_per_frame"] = static_cast<double>(gantrel::bench::allocationCount() - before)
                                         / static_cast<double>(std::max<std::int64_t>(frames, 1));
}

template <typename Base>
class Drainable : public Base
{
public:
    using Base::Base;
    void waitUntilDeliveredForBench() { Base::waitUntilDelivered(std::chrono::seconds(5)); }
};

void BM_SlcanReceive(benchmark::State& state)
{
    Drainable<gantrel::connectivity::usbtin::USBTin> adapter(nullptr);
    std::vector<std::uint8_t> chunk;
    for (int i = 0; i < 16; ++i)
        for (const char c : std::string_view("t12381122334455667788\r"))
            chunk.push_back(static_cast<std::uint8_t>(c));
    receiveChunks(state, adapter, chunk, 16);
}
BENCHMARK(BM_SlcanReceive);

void BM_Uart2CanReceive(benchmark::State& state)
{
    Drainable<gantrel::connectivity::uart2can::UART2CAN> adapter(nullptr);
    // CAN_REC body: type 1, id 0x621, 8 data bytes, xor check.
    std::vector<std::uint8_t> body{0x01, 0x21, 0x06, 0x08, 1, 2, 3, 4, 5, 6, 7, 0xF0};
    std::uint8_t check = 0;
    for (const auto b : body)
        check ^= b;
    body.push_back(check);
    std::vector<std::uint8_t> chunk;
    for (int i = 0; i < 16; ++i) {
        std::uint8_t frame[64];
        const std::size_t n = gantrel::connectivity::uart2can::EscapedFrameReceiver::frame(body, frame);
        chunk.insert(chunk.end(), frame, frame + n);
    }
    receiveChunks(state, adapter, chunk, 16);
}
BENCHMARK(BM_Uart2CanReceive);

void BM_Uart2CanFdReceive(benchmark::State& state)
{
    Drainable<gantrel::connectivity::uart2canfd::UART2CANFD> adapter(nullptr);
    std::uint8_t body[gantrel::connectivity::uart2canfd::UART2CANFD::kFdBodySize];
    const std::size_t size = gantrel::connectivity::uart2canfd::UART2CANFD::encodeBody(
        CANMessage(0x321, std::vector<std::uint8_t>(32, 0x5A)), body);
    std::vector<std::uint8_t> chunk;
    for (int i = 0; i < 8; ++i) {
        std::uint8_t frame[2 * sizeof body + 2];
        const std::size_t n = gantrel::connectivity::uart2can::EscapedFrameReceiver::frame(
            std::span<const std::uint8_t>(body, size), frame);
        chunk.insert(chunk.end(), frame, frame + n);
    }
    receiveChunks(state, adapter, chunk, 8);
}
BENCHMARK(BM_Uart2CanFdReceive);

} // namespace

BENCHMARK_MAIN();
