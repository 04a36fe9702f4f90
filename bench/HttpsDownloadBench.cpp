// A 32 MiB download into memory from a loopback HTTPS server (Python, certificate from a test CA
// made by openssl), through the tool's HTTPS client: HEAD, then GET read in 8192-byte pieces with
// progress. Reports the throughput (bytes_per_second), the process's peak resident memory above
// its level before the first download ("peak_rss_growth_MiB") and that growth over the file's size
// ("peak_over_size"; the body is held whole in memory, so about 1 is the floor).
// bench-links: gantrel_core_http gantrel_test_support_connectivity
#include "AllocationCounter.h"

#include "core/helpers/http/HttpsOps.h"
#include "support/net/NetPeer.h"
#include "support/net/TestPki.h"
#include "utility/ProgressNotifier.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <memory>

using gantrel::core::helpers::http::HttpsOps;
using gantrel::test::net::NetPeer;
using gantrel::test::net::TestPki;

namespace {

constexpr qint64 kSize = 32LL * 1024 * 1024;

struct CountingNotifier : gantrel::utility::ProgressNotifier
{
    std::uint64_t calls = 0;
    bool complete = false;
    void updateFinished(bool c) override { complete = c; }
    void updateProgress(double) override { ++calls; }
};

double maxRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB on Linux
}

void BM_HttpsDownload32MiB(benchmark::State& state)
{
    static TestPki pki;
    if (!pki.ok()) {
        state.SkipWithError("openssl could not make the test certificates");
        return;
    }
    static std::unique_ptr<NetPeer> server = NetPeer::https(pki.server().cert, pki.server().key);
    if (!server->ok()) {
        state.SkipWithError("the loopback HTTPS server did not start");
        return;
    }
    HttpsOps::setTrustSourcesForTesting(HttpsOps::TrustSources{HttpsOps::DEFAULT_SYSTEM_BUNDLE, pki.rootCa()});
    const QString url = server->url(QStringLiteral("/bytes/%1").arg(kSize));
    const double baseline = maxRssMiB();
    const std::uint64_t allocsBefore = gantrel::bench::allocationCount();
    std::uint64_t progressCalls = 0;
    for (auto _ : state) {
        CountingNotifier notifier;
        const QByteArray data = HttpsOps::downloadWithProgress(url, &notifier, std::chrono::seconds(300));
        if (data.size() != kSize || !notifier.complete) {
            state.SkipWithError("the download was incomplete");
            return;
        }
        progressCalls = notifier.calls;
        benchmark::DoNotOptimize(data.constData());
    }
    const double growth = maxRssMiB() - baseline;
    state.SetBytesProcessed(state.iterations() * kSize);
    state.counters["size_MiB"] = static_cast<double>(kSize) / (1024.0 * 1024.0);
    state.counters["peak_rss_growth_MiB"] = growth;
    state.counters["peak_over_size"] = growth / (static_cast<double>(kSize) / (1024.0 * 1024.0));
    state.counters["progress_calls"] = static_cast<double>(progressCalls);
    state.counters["allocs_per_download"] = benchmark::Counter(
        static_cast<double>(gantrel::bench::allocationCount() - allocsBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HttpsDownload32MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
