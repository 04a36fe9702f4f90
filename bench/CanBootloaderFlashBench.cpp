// bench-links: gantrel_quorra gantrel_test_support_quorra
// A flash of a 256 KiB image through the CAN bootloader client into the simulated bootloader
// over the loopback interface, with the bus paced at 500 kbit/s or 1 Mbit/s: every frame (the
// tool's and the bootloader's answers) holds one shared bus for its bit time. Reports the wall
// time beside the protocol's floor, the time the frames the flash must put on the bus take at
// that bit rate (standard 11-bit frames without stuff bits: 47 + 8 x data bytes bits each,
// inter-frame space included), how far above the floor it is, and the allocations per data
// frame. The paced bus carries each frame to the other end itself once its bits are over, and
// says where the time above the floor went: the bus idle between the tool's own frames, before
// the tool's step after an answer and before the bootloader's answers, with the median of each
// (typical_over_floor_percent: every gap at its median, the run without its few long stalls).
// Goal on record: within 5 % of the floor.
#include "AllocationCounter.h"
#include "PacedBus.h"

#include "quorra/Bootloader.h"
#include "quorra/Challenge.h"
#include "quorra/QuorraKeys.h"
#include "support/connectivity/LoopbackCANif.h"
#include "support/quorra/CapturingConsole.h"
#include "support/quorra/KeySetLayer.h"
#include "support/quorra/SimulatedBootloader.h"
#include "utility/OutputConsole.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>

using namespace gantrel;
using namespace gantrel::quorra;
using gantrel::test::LoopbackBus;
using gantrel::test::LoopbackCANif;
using gantrel::test::quorra::CapturingConsole;
using gantrel::test::quorra::KeySetLayer;
using gantrel::test::quorra::SimulatedBootloader;

namespace {

constexpr std::size_t kImageBytes = 256 * 1024;

// Made-up key material for the authenticated write enable.
std::shared_ptr<QuorraKeys> benchKeys()
{
    const QByteArray password = "bench-password";
    const QByteArray salt = "bench-salt";
    const QByteArray key = QuorraKeys::createSecretKey(password, salt);
    QJsonObject secure;
    for (int level = 1; level <= 8; ++level)
        secure.insert(QString::number(level), QJsonArray{QString::number(level * 0x1111), "0x2345", "#ABCD", "0777"});
    const QJsonObject inner{{"secureCAN", secure}, {"image", QJsonObject{}}};
    const QJsonObject outer{
        {"date", "0"}, {"version", "3.0"}, {"keys", KeySetLayer::encrypt(QJsonDocument(inner).toJson(), key)}};
    return std::make_shared<QuorraKeys>(KeySetLayer::encrypt(QJsonDocument(outer).toJson(), key), password, salt);
}

using gantrel::bench::frameBits;
using gantrel::bench::PacedBus;

// The frames a flash of `bytes` must carry: per block its data frames, the block start and the
// block end with their answers; once the cancel, write enable, boot check and boot with theirs.
double floorSeconds(std::size_t bytes, double bitsPerSecond)
{
    const std::size_t blocks = (bytes + 1023) / 1024;
    double bits = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t inBlock = std::min<std::size_t>(1024, bytes - 1024 * b);
        bits += static_cast<double>((inBlock + 6) / 7) * frameBits(8);
        bits += 2 * frameBits(6) + 2 * frameBits(8);
    }
    bits += 4 * frameBits(6) + 4 * frameBits(8);
    return bits / bitsPerSecond;
}

void BM_CanBootloaderFlash256K(benchmark::State &state)
{
    const double bitRate = static_cast<double>(state.range(0));
    utility::OutputConsole::resetForTesting();
    utility::OutputConsole::init(std::make_shared<CapturingConsole>(false));
    QuorraKeys::resetForTesting();
    QuorraKeys::install(benchKeys());
    Challenge::global().resetForTesting([] { return std::int64_t{1'700'000'000'000}; });

    auto bus = LoopbackBus::create();
    PacedBus pace(bitRate, bus);
    auto tool = std::make_shared<LoopbackCANif>(bus);
    LoopbackCANif::Options single;
    single.dispatcherThreads = 1;
    auto end = std::make_shared<LoopbackCANif>(bus, single);
    tool->setWriteFilter(pace.filterFor(tool.get()));
    end->setWriteFilter(pace.filterFor(end.get()));

    QByteArray image(static_cast<qsizetype>(kImageBytes), Qt::Uninitialized);
    std::mt19937 gen(1);
    for (auto &c : image)
        c = static_cast<char>(gen());
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t *>(image.constData()), kImageBytes);

    Bootloader client(*Bootloader::idsOf(DeviceRole::MOTOR));
    client.setCAN(tool);
    bool ok = true;
    double wallSeconds = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        SimulatedBootloader sim(end);
        pace.startRun();
        const auto before = gantrel::bench::allocationCount();
        const auto start = std::chrono::steady_clock::now();
        ok = client.flashFirmware(bytes, ModuleType::MOTOR_G4, nullptr, false, {}) && ok;
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocations += gantrel::bench::allocationCount() - before;
        ok = ok && sim.flashFrom(0x08005000) == image;
    }
    client.setCAN(nullptr);
    if (!ok)
        state.SkipWithError("the image did not arrive whole");

    const double iterations = static_cast<double>(state.iterations());
    const double wall = wallSeconds / iterations;
    const double floor = floorSeconds(kImageBytes, bitRate);
    const double dataFrames = static_cast<double>(Bootloader::prepareFW(bytes).size() * 147);
    state.counters["wall_s"] = benchmark::Counter(wall);
    state.counters["floor_s"] = benchmark::Counter(floor);
    state.counters["over_floor_percent"] = benchmark::Counter((wall / floor - 1.0) * 100.0);
    state.counters["ratio_wall_over_floor"] = benchmark::Counter(wall / floor);
    pace.addCounters(state, iterations, tool.get(), end.get(), floor, wall);
    state.counters["allocs_per_data_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / iterations / dataFrames);
    Challenge::global().resetForTesting();
    QuorraKeys::resetForTesting();
}

} // namespace

BENCHMARK(BM_CanBootloaderFlash256K)
    ->Arg(500'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

BENCHMARK_MAIN();
