// bench-links: gantrel_test_support_connectivity
// SocketCAN hot paths: queuing a frame and turning received kernel records into frames, over a
// socket pair standing in for the kernel's CAN socket. Reports allocations per frame.
#include "connectivity/socketcan/LinuxSocketCan.h"
#include "connectivity/socketcan/NativeCanUtils.h"

#include "AllocationCounter.h"
#include "support/connectivity/FakeCanSocket.h"
#include "support/connectivity/FakeCommandRunner.h"

#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>

using namespace gantrel::connectivity;
using namespace gantrel::connectivity::socketcan;

namespace {

void BM_RecordToMessage(benchmark::State& state)
{
    const auto record = gantrel::test::FakeCanSocket::classicFrame(0x123, {1, 2, 3, 4, 5, 6, 7, 8});
    // Read after the record is built, so that only the allocations of the conversion are counted.
    const auto before = gantrel::bench::allocationCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(LinuxSocketCan::toMessage(record.data(), record.size()));
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(gantrel::bench::allocationCount() - before),
                                                        benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RecordToMessage);

void BM_QueueAndSend(benchmark::State& state)
{
    // The fake runner, channel opener and timings are set through static functions, not on one
    // object, so they must be in place before init() and are reset at the end.
    auto runner = std::make_shared<gantrel::test::FakeCommandRunner>();
    runner->answer("ip -det link show dev can0", 0, {"3: can0: <UP> state UP", "bitrate 250000"});
    NativeCanUtils::setCommandRunner(runner);
    gantrel::test::FakeCanSocket bus;
    LinuxSocketCan::setChannelOpener(bus.opener());
    LinuxSocketCan::setTimings({std::chrono::milliseconds(2), std::chrono::nanoseconds(0), std::chrono::nanoseconds(0)});
    auto can = LinuxSocketCan::init("can0", false);
    const CANMessage message(0x123, {1, 2, 3, 4, 5, 6, 7, 8});
    // Taken once the channel is open, which keeps the setup's allocations out of the per-frame
    // figure.
    const auto before = gantrel::bench::allocationCount();
    const int fd = bus.busFd();
    std::uint8_t record[72];
    for (auto _ : state) {
        can->writeImpl(message);
        // Waits for the frame at the far end, so an iteration covers its whole way and frames do
        // not pile up in the socket. If none arrives within 100 ms, the non-blocking recv returns
        // at once with an error instead of hanging.
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 100);
        benchmark::DoNotOptimize(::recv(fd, record, sizeof record, MSG_DONTWAIT));
    }
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(gantrel::bench::allocationCount() - before),
                                                        benchmark::Counter::kAvgIterations);
    // Disconnect comes first, while the fakes are still installed; the hooks are then cleared
    // because the fake bus is local and ends with this function.
    can->disconnect();
    LinuxSocketCan::setChannelOpener(nullptr);
    LinuxSocketCan::setTimings({});
    NativeCanUtils::setCommandRunner(nullptr);
}
BENCHMARK(BM_QueueAndSend);

} // namespace

BENCHMARK_MAIN();
