// bench-links: gantrel_arvion gantrel_test_support_arvion
// A 256 KiB firmware upload into the simulated Torvel HID bootloader, next to a floor measured
// in the same iteration: the same number of report round trips (the start request, one 37-byte
// packet and its answer per block, the EOT and its answer) over the scripted HID device through
// the same UsbHidModel, with no protocol work. Goal: within 1.25x of the floor (the counter
// `ratio`).
//
// In the same iteration, the upload and the bare round trips also run against a bootloader that
// answers from a fixed buffer: their difference is the updater's own work (`updater_own_ms`), and
// `without_bootloader_work_over_floor` the ratio with the simulated bootloader's own checking and
// storing of each packet taken out.
//
// A second benchmark runs the upload against that fixed-answer bootloader, so that its allocation
// count is the updater's own: flashing must not allocate per packet.
#include "AllocationCounter.h"

#include "arvion/firmwareupdate/USBFirmwareUpdater.h"
#include "connectivity/HidDevice.h"
#include "connectivity/UsbHidModel.h"
#include "support/arvion/SimulatedTorvelBootloader.h"
#include "support/connectivity/ScriptedHidDevice.h"
#include "utility/OutputConsole.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>

using gantrel::arvion::firmwareupdate::USBFirmwareUpdater;
using gantrel::connectivity::HidDevice;
using gantrel::connectivity::UsbHidModel;
using gantrel::test::ScriptedHidDevice;
using gantrel::test::arvion::SimulatedTorvelBootloader;

// Qt's containers allocate with malloc, which the operator new counter does not see: count
// malloc, calloc and realloc here too (glibc's own entry points do the work).
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
}

namespace {
std::atomic<std::uint64_t> g_mallocs{0};
}

extern "C" void* malloc(std::size_t size)
{
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, std::size_t size)
{
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}

namespace {

constexpr std::size_t kImageBytes = 256 * 1024;
constexpr std::size_t kBlocks = kImageBytes / USBFirmwareUpdater::kBlockSize;
constexpr int kReportLength = 38;

// Swallows the upload's console lines so that they cost what they cost without flooding.
class QuietConsole : public gantrel::utility::OutputConsole
{
public:
    bool isDebug() const override { return false; }
    void printError(const QString&) override {}
    void printMessage(const QString&) override {}
    void printWarning(const QString&) override {}
};

class Outcome : public gantrel::utility::ProgressNotifier
{
public:
    void updateFinished(bool complete) override { m_complete = complete; }
    void updateProgress(double fraction) override { benchmark::DoNotOptimize(fraction); }
    bool complete() const { return m_complete; }

private:
    bool m_complete = false;
};

QByteArray benchImage()
{
    QByteArray image(static_cast<qsizetype>(kImageBytes), Qt::Uninitialized);
    std::mt19937 gen(7);
    for (auto& c : image)
        c = static_cast<char>(gen());
    return image;
}

void installQuietConsole()
{
    gantrel::utility::OutputConsole::resetForTesting();
    gantrel::utility::OutputConsole::init(std::make_shared<QuietConsole>());
}

// Answers every packet with its ACK and the EOT with ACK from a fixed buffer, allocating nothing.
class FixedAnswerBootloader : public HidDevice
{
public:
    FixedAnswerBootloader() : HidDevice(Info{"/bench/bootloader", 0x10C4, 0x1000}) {}
    bool open() override { return m_open = true; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    int read(std::span<std::uint8_t> buffer, int) override
    {
        const std::size_t n = std::min(buffer.size(), m_length);
        std::copy_n(m_answer.begin(), n, buffer.begin());
        m_length = 0;
        return static_cast<int>(n);
    }
    int write(std::span<const std::uint8_t> report) override
    {
        if (report[1] == USBFirmwareUpdater::SOH) {
            m_answer = {USBFirmwareUpdater::ACK, report[2], report[3]};
            m_length = 3;
        } else {
            m_answer = {USBFirmwareUpdater::ACK, 0, 0};
            m_length = 1;
        }
        return static_cast<int>(report.size());
    }

private:
    bool m_open = false;
    std::array<std::uint8_t, 3> m_answer{USBFirmwareUpdater::NCG, 0, 0};
    std::size_t m_length = 1;
};

// A model on `device` as the updater's is.
void connectModel(UsbHidModel& model, const std::shared_ptr<HidDevice>& device)
{
    model.setReportLength(kReportLength);
    model.deviceConnect(device);
}

// The upload's report round trips with no protocol work: the answer that opens the transfer
// (which `prime` has the device queue), one packet and its answer per block, the EOT and its
// answer.
template <typename Prime>
double roundTripSeconds(UsbHidModel& model, Prime prime)
{
    std::array<std::uint8_t, USBFirmwareUpdater::kPacketSize> packet{};
    packet[0] = USBFirmwareUpdater::SOH;
    std::array<std::uint8_t, UsbHidModel::kReadBufferSize> answer{};
    const std::uint8_t eot[] = {USBFirmwareUpdater::EOT};
    const auto start = std::chrono::steady_clock::now();
    prime();
    benchmark::DoNotOptimize(model.deviceRead(answer));
    for (std::size_t i = 0; i < kBlocks; ++i) {
        model.deviceWrite(std::span<const std::uint8_t>(packet));
        benchmark::DoNotOptimize(model.deviceRead(answer));
    }
    model.deviceWrite(std::span<const std::uint8_t>(eot));
    benchmark::DoNotOptimize(model.deviceRead(answer));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The upload of `image` through `model`; false in `ok` when it did not complete.
double uploadSeconds(UsbHidModel& model, const QByteArray& image, bool& ok)
{
    const auto outcome = std::make_shared<Outcome>();
    USBFirmwareUpdater updater(model, image, outcome);
    const auto start = std::chrono::steady_clock::now();
    updater.run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ok = ok && outcome->complete();
    return seconds;
}

// The floor: the upload's report round trips over the scripted device, nothing else.
double floorSeconds()
{
    auto device = std::make_shared<ScriptedHidDevice>();
    const QByteArray blockAnswer = QByteArray::fromHex("0601fe");
    device->setResponder([&](const QByteArray&) { device->queueReport(blockAnswer); });
    UsbHidModel model;
    connectModel(model, device);
    return roundTripSeconds(model, [&] { device->queueReport(QByteArray(1, 'C')); });
}

// The updater's own work, apart from what the device at the other end costs: the upload against
// the fixed-answer bootloader less the same round trips over that device with no protocol work
// (it opens with its 'C' by itself).
double updaterOwnSeconds(const QByteArray& image, bool& ok)
{
    UsbHidModel bare;
    connectModel(bare, std::make_shared<FixedAnswerBootloader>());
    const double roundTrips = roundTripSeconds(bare, [] {});
    UsbHidModel model;
    connectModel(model, std::make_shared<FixedAnswerBootloader>());
    return uploadSeconds(model, image, ok) - roundTrips;
}

void BM_TorvelBootloaderUpload256K(benchmark::State& state)
{
    installQuietConsole();
    const QByteArray image = benchImage();
    double uploadTotal = 0;
    double floorTotal = 0;
    double ownTotal = 0;
    bool ok = true;
    for (auto _ : state) {
        floorTotal += floorSeconds();
        ownTotal += updaterOwnSeconds(image, ok);

        auto boot = std::make_shared<SimulatedTorvelBootloader>();
        boot->setKeepPackets(false);
        UsbHidModel hid;
        connectModel(hid, boot);
        const double seconds = uploadSeconds(hid, image, ok);
        uploadTotal += seconds;
        state.SetIterationTime(seconds);
        ok = ok && boot->image() == image;
    }
    if (!ok)
        state.SkipWithError("the image did not arrive whole");
    const double n = static_cast<double>(state.iterations());
    state.counters["upload_ms"] = benchmark::Counter(uploadTotal / n * 1e3);
    state.counters["floor_ms"] = benchmark::Counter(floorTotal / n * 1e3);
    state.counters["x_floor"] = benchmark::Counter(uploadTotal / floorTotal);
    state.counters["ratio"] = benchmark::Counter(uploadTotal / floorTotal);
    // The simulated bootloader checks and stores every packet, which the floor's responder does
    // not: the ratio the upload would show if it answered as cheaply.
    state.counters["updater_own_ms"] = benchmark::Counter(ownTotal / n * 1e3);
    state.counters["without_bootloader_work_over_floor"] = benchmark::Counter((floorTotal + ownTotal) / floorTotal);
}

void BM_TorvelBootloaderUploadAllocations(benchmark::State& state)
{
    installQuietConsole();
    const QByteArray image = benchImage();
    std::uint64_t allocations = 0;
    std::uint64_t mallocs = 0;
    bool ok = true;
    for (auto _ : state) {
        auto boot = std::make_shared<FixedAnswerBootloader>();
        UsbHidModel hid;
        connectModel(hid, boot);
        const auto outcome = std::make_shared<Outcome>();
        USBFirmwareUpdater updater(hid, image, outcome);
        const auto before = gantrel::bench::allocationCount();
        const auto mallocsBefore = g_mallocs.load();
        updater.run();
        allocations += gantrel::bench::allocationCount() - before;
        mallocs += g_mallocs.load() - mallocsBefore;
        ok = ok && outcome->complete();
    }
    if (!ok)
        state.SkipWithError("the upload failed");
    const double n = static_cast<double>(state.iterations());
    state.counters["allocs_per_upload"] = benchmark::Counter(static_cast<double>(allocations) / n);
    state.counters["mallocs_per_upload"] = benchmark::Counter(static_cast<double>(mallocs) / n);
    state.counters["mallocs_per_packet"] =
        benchmark::Counter(static_cast<double>(mallocs) / n / static_cast<double>(kBlocks));
}

} // namespace

BENCHMARK(BM_TorvelBootloaderUpload256K)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Repetitions(3);
BENCHMARK(BM_TorvelBootloaderUploadAllocations)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
