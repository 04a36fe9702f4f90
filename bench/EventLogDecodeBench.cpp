// bench-links: gantrel_quorra gantrel_kovanta gantrel_test_support_quorra
// The display's event log: decoding 32-byte records (MB/s; allocations per record must stay 0),
// beside the Kovanta modules' 32-byte records (goal: at least half the display's bytes per second),
// and reading a full eight-sector log from the simulated display over the loopback interface,
// next to the protocol's own floor: one request/answer round trip per request the transfer
// makes (GET_INFO and one GET_SECTOR per sector when no chunk is lost).
#include "AllocationCounter.h"
#include "support/connectivity/LoopbackCANif.h"
#include "support/quorra/SimulatedEventLog.h"

#include "quorra/eventlog/Log.h"
#include "quorra/eventlog/LogReader.h"
#include "kovanta/eventlog/BikeLog.h"
#include "utility/CRC.h"
#include "utility/OutputConsole.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <random>
#include <vector>

using gantrel::quorra::eventlog::Log;
using gantrel::quorra::eventlog::LogReader;
using gantrel::test::LoopbackCANif;
using gantrel::test::quorra::SimulatedEventLog;

namespace {

// Swallows whatever is printed through the console, so that messages from a transfer neither mix
// with the benchmark's report nor add output time to it.
class QuietConsole : public gantrel::utility::OutputConsole
{
public:
    bool isDebug() const override { return false; }
    void printError(const QString &) override {}
    void printMessage(const QString &) override {}
    void printWarning(const QString &) override {}
};

void quiet()
{
    // The library may call a benchmark function several times while it settles on an iteration
    // count; the static's initializer runs once, so the console is installed only on the first
    // call.
    static const bool done = [] {
        gantrel::utility::OutputConsole::init(std::make_shared<QuietConsole>());
        return true;
    }();
    (void)done;
}

// V2 records (with check value) of events that log signals: motor, display, battery.
std::vector<std::uint8_t> records(std::size_t count)
{
    const std::uint32_t codes[] = {0x600101, 0x600124, 0x604508, 0x601309, 0x601323, 0x604400};
    // A fixed seed gives the same bytes in each run, which keeps results comparable.
    std::mt19937 rng(7);
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < count; ++i) {
        std::array<std::uint8_t, 32> r{};
        for (auto &b : r)
            b = static_cast<std::uint8_t>(rng());
        const std::uint32_t code = codes[i % std::size(codes)];
        // Both values go in low byte first, over the random fill: code 0x600101 becomes 01 01 60
        // 00 in bytes 0 to 3, and bytes 10 to 13 become 00 01 06 02.
        for (int k = 0; k < 4; ++k) {
            r[k] = static_cast<std::uint8_t>(code >> (8 * k));
            r[10 + k] = static_cast<std::uint8_t>(0x02060100u >> (8 * k));
        }
        // The check value occupies bits 1 to 4 of byte 8. The mask 0xE1 clears just those bits, so
        // the CRC is taken with its own field at zero; a result of 0xA is then stored as 0x14. Any
        // change to the record has to come before this step.
        r[8] &= 0xE1;
        r[8] |= static_cast<std::uint8_t>(gantrel::utility::CRC::calculateCrc4Itu(r) << 1);
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

void BM_DecodeRecords(benchmark::State &state)
{
    const std::vector<std::uint8_t> bytes = records(1024);
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        const std::uint64_t before = gantrel::bench::allocationCount();
        // The buffer's length must be a whole multiple of RecordSize, or the last span would reach
        // past its end.
        for (std::size_t at = 0; at < bytes.size(); at += Log::RecordSize) {
            const Log log(std::span<const std::uint8_t>(bytes.data() + at, Log::RecordSize));
            // Using a decoded value keeps the compiler from dropping the decoding as dead code.
            benchmark::DoNotOptimize(log.getDate());
        }
        allocs += gantrel::bench::allocationCount() - before;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    // The 1024 here has to match the count passed to records() above, otherwise the figure is no
    // longer per record.
    state.counters["allocs/record"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations() * 1024));
}
BENCHMARK(BM_DecodeRecords);

// Kovanta records of the four roles with tables, each with a live flag, checksums in place.
std::vector<std::uint8_t> kovantaRecords(std::size_t count)
{
    struct Kind
    {
        std::uint8_t role;
        std::uint16_t id;
        std::uint8_t flag;
    };
    const Kind kinds[] = {{3, 0x10, 1}, {1, 0x89, 20}, {5, 0x31, 57}, {6, 0x10, 0xFF}};
    std::mt19937 rng(11);
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < count; ++i) {
        std::array<std::uint8_t, 32> r{};
        for (auto &b : r)
            b = static_cast<std::uint8_t>(rng());
        const Kind &k = kinds[i % std::size(kinds)];
        // The id is 12 bits wide and split over two bytes: its low four bits share byte 0 with the
        // role, the upper eight fill byte 1. Role 1 with id 0x89 gives 0x91, 0x08.
        r[0] = static_cast<std::uint8_t>(k.role | (k.id & 0x0F) << 4);
        r[1] = static_cast<std::uint8_t>(k.id >> 4);
        r[11] = k.flag;
        // Computed last, since it covers the role, id and flag set above; bytes 30 and 31 stay
        // outside it and receive the result, low byte first.
        const auto crc = gantrel::utility::CRC::calculateCrc16CcittFalse(r, 0, 30);
        r[30] = static_cast<std::uint8_t>(crc & 0xFF);
        r[31] = static_cast<std::uint8_t>(crc >> 8);
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

void BM_DecodeKovantaRecords(benchmark::State &state)
{
    using gantrel::kovanta::eventlog::BikeLog;
    const std::vector<std::uint8_t> bytes = kovantaRecords(1024);
    std::uint64_t allocs = 0;
    for (auto _ : state) {
        const std::uint64_t before = gantrel::bench::allocationCount();
        for (std::size_t at = 0; at < bytes.size(); at += BikeLog::RecordSize) {
            const BikeLog log(std::span<const std::uint8_t>(bytes.data() + at, BikeLog::RecordSize), 1);
            benchmark::DoNotOptimize(log.getTimestamp());
        }
        allocs += gantrel::bench::allocationCount() - before;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["allocs/record"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations() * 1024));
}
BENCHMARK(BM_DecodeKovantaRecords);

// A full memory of eight sectors with 127 records each (4096 bytes a sector).
SimulatedEventLog::Options fullMemory()
{
    SimulatedEventLog::Options o;
    o.oldest = 0;
    o.newest = 7;
    // 127 records of 32 bytes are 4064 bytes; with the 32 bytes put in front, each sector comes to
    // exactly 4096. All sectors share the same records.
    const std::vector<std::uint8_t> recs = records(127);
    for (auto &sector : o.sectors) {
        sector = QByteArray(32, '\x11');
        sector.append(reinterpret_cast<const char *>(recs.data()), static_cast<qsizetype>(recs.size()));
    }
    return o;
}

void BM_TransferFullLog(benchmark::State &state)
{
    quiet();
    // The pair and the peer are set up once, outside the timed loop; only the reader is new for
    // each transfer.
    auto [tool, display] = LoopbackCANif::createPair();
    SimulatedEventLog peer(display, fullMemory());
    peer.start();
    std::size_t records = 0;
    for (auto _ : state) {
        LogReader reader(tool);
        if (!reader.read(nullptr, {}))
            state.SkipWithError("transfer failed");
        records = static_cast<std::size_t>(reader.getLogs().size());
    }
    peer.stop();
    // Counts whole sectors, including the 32 bytes ahead of the records: 8 * 4096 = 32768 bytes
    // per transfer.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 8 * 4096));
    state.counters["records"] = static_cast<double>(records);
    // The peer lives through all iterations, so its request counts add up and must be divided by
    // them.
    state.counters["requests/log"] =
        static_cast<double>(peer.requestCount(1) + peer.requestCount(2) + peer.requestCount(3))
        / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TransferFullLog)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: one request and its answer over the same loopback interface, nine per full log.
class Echo : public gantrel::connectivity::CANMessageListener
{
public:
    void receiveCANMessage(const gantrel::connectivity::CANMessage &) override
    {
        {
            std::lock_guard lock(m_mutex);
            m_answered = true;
        }
        m_cv.notify_all();
    }
    void wait()
    {
        // The flag is tested under the lock, so an answer that arrives before wait() is not lost
        // and a spurious wakeup does not end the wait. Clearing it makes the next call wait for a
        // new answer. It is a flag and not a count, so only one request may be outstanding at a
        // time.
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_answered; });
        m_answered = false;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_answered = false;
};

void BM_ProtocolFloorNineRoundTrips(benchmark::State &state)
{
    quiet();
    auto [tool, display] = LoopbackCANif::createPair();
    SimulatedEventLog::Options options;
    options.oldest = 0;
    options.newest = 7;
    SimulatedEventLog peer(display, options); // answers every request with one frame
    peer.start();
    Echo echo;
    // Registered before the first request goes out, so that its answer cannot be missed.
    tool->addMessageListener(&echo, {0x455});
    const gantrel::connectivity::CANMessage info(0x465, {0x01, 0, 0, 0, 0, 0, 0, 0});
    for (auto _ : state)
        for (int i = 0; i < 9; ++i) {
            // Strictly one request, then its answer. wait() has no timeout, so the loop relies on
            // the peer running and replying.
            tool->writeImpl(info);
            echo.wait();
        }
    // The listener is a local object and has to be unregistered before it goes out of scope.
    tool->removeMessageListener(&echo);
    peer.stop();
}
// Wall time is needed because the thread sleeps in wait(), which CPU time would leave out.
BENCHMARK(BM_ProtocolFloorNineRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
