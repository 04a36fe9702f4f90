// PNG encoding of a full-HD live-data snapshot: time per image, throughput over the raw RGBA
// pixel bytes, and operator-new allocations per image (the scan-line buffer once per image;
// Qt's byte arrays allocate through malloc and are not counted).
#include "core/helpers/PngImageEncoder.h"

#include "AllocationCounter.h"

#include <QImage>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

QImage snapshot(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = random.generate();
    }
    return image.convertToFormat(format);
}

void encode(benchmark::State &state, QImage::Format format)
{
    const QImage image = snapshot(1920, 1080, format);
    std::size_t outputBytes = 0;
    const std::uint64_t allocationsBefore = gantrel::bench::allocationCount();
    for (auto _ : state) {
        std::optional<QByteArray> png = gantrel::core::helpers::PngImageEncoder(image).encodePng();
        outputBytes = png ? static_cast<std::size_t>(png->size()) : 0;
        benchmark::DoNotOptimize(png);
    }
    const auto allocations = gantrel::bench::allocationCount() - allocationsBefore;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1920 * 1080 * 4);
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["pngBytes"] = static_cast<double>(outputBytes);
}

void BM_PngEncode1920x1080Argb32(benchmark::State &state)
{
    encode(state, QImage::Format_ARGB32);
}
void BM_PngEncode1920x1080Premultiplied(benchmark::State &state)
{
    encode(state, QImage::Format_ARGB32_Premultiplied);
}

} // namespace

BENCHMARK(BM_PngEncode1920x1080Argb32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEncode1920x1080Premultiplied)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
