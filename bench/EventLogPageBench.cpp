// The event-log page's reaction to a filter change on the largest log a display holds (eight
// sectors of 127 records) and on 10,000 records: the filter pass over the role-filtered records
// and the redraw of the list, with three filters active (severity, date range, an integer
// signal), next to the bare filter pass over the same records in the same run (goal: the page
// at most 3 times the bare pass; counter "ratio"). Offscreen; the view hidden as in the Kovanta
// page's benchmark ("painted" 0), and shown, so that each change also repaints the window
// ("painted" 1: the toolkit's repaint of a 1200 x 800 window is then part of the change).
// bench-links: gantrel_basic
#include "basic/controllers/quorra/QorLogMemoryController.h"
#include "core/ViewLoader.h"
#include "core/helpers/filter_utility/MultiChoiceFilter.h"
#include "core/helpers/filter_utility/NumberSignalFilter.h"
#include "support/basic/LogRecords.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using gantrel::basic::controllers::QorLogFiltering;
using gantrel::basic::controllers::QorLogMemoryController;
using gantrel::core::helpers::filter_utility::MultiChoiceFilter;
using gantrel::core::helpers::filter_utility::NumberSignalFilter;
using gantrel::core::helpers::filter_utility::SignalValue;

constexpr int kDisplayRecords = 8 * 127;

class BenchPage : public QorLogMemoryController
{
public:
    BenchPage() { m_role = gantrel::core::auth::AuthRoles::VELKO_SERVICE; }
    using QorLogMemoryController::setInData;
};

QList<gantrel::quorra::eventlog::Log> records(int count)
{
    QList<gantrel::quorra::eventlog::Log> out;
    // Every fourth record carries MotorSpeed.
    const std::uint32_t codes[] = {0x601126, 0x601101, 0x602305, 0x604501};
    for (int i = 0; i < count; ++i)
        out.append(gantrel::test::logrecords::record(codes[i % 4], 1706792700 + i, i % 1000, i % 3 == 0,
                                                     {1, 1, 300, 40, static_cast<std::uint16_t>(i % 40), 60}));
    return out;
}

QorLogFiltering::FilterMap filters(std::int64_t upperSeconds)
{
    QorLogFiltering::FilterMap map;
    const auto add = [&](QorLogFiltering::FilterPtr f) { map.put(f->getName(), f); };
    add(std::make_shared<MultiChoiceFilter>(
        "Severity", QList<SignalValue>{QorLogFiltering::severityValue(gantrel::quorra::EventSeverity::ERROR),
                                       QorLogFiltering::severityValue(gantrel::quorra::EventSeverity::WARNING),
                                       QorLogFiltering::severityValue(gantrel::quorra::EventSeverity::CRITICAL),
                                       QorLogFiltering::severityValue(gantrel::quorra::EventSeverity::INFO)}));
    add(std::make_shared<NumberSignalFilter>("Date", SignalValue(std::int64_t{1706792700000}),
                                             SignalValue(upperSeconds * 1000)));
    add(std::make_shared<NumberSignalFilter>("MotorSpeed", SignalValue(0), SignalValue(30)));
    return map;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Per iteration one filter change on the page, then the bare pass over the same records with
// the same filters; the benchmark's time is the page's.
void BM_FilterChange(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    gantrel::core::ViewLoader loader;
    QorLogMemoryController::registerPage(loader);
    std::unique_ptr<QWidget> view(loader.load(QorLogMemoryController::VIEW, nullptr, nullptr));
    view->resize(1200, 800);
    BenchPage page;
    page.bindView(view.get());
    page.onLayOut();
    page.setInData(records(count));
    // Shown (offscreen) in the second variant, so that every change also paints the window.
    if (state.range(1) != 0) {
        view->show();
        QCoreApplication::processEvents();
    }
    const QList<gantrel::quorra::eventlog::Log> roleFiltered = page.roleFilteredData();
    const std::optional<QorLogFiltering::FilterMap> wide = filters(1706792700 + count);
    const std::optional<QorLogFiltering::FilterMap> narrow = filters(1706792700 + count / 2);
    bool flip = false;
    double pageSeconds = 0;
    double bareSeconds = 0;
    for (auto _ : state) {
        flip = !flip;
        const auto pageStart = std::chrono::steady_clock::now();
        page.setActiveFilters(flip ? wide : narrow);
        QCoreApplication::processEvents();
        // The old chips go as they would in the program's event loop (deferred deletes are not
        // run by processEvents outside one, so they would pile up in the posted-event list).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        benchmark::DoNotOptimize(page.filteredData().size());
        const double once = seconds(pageStart);
        pageSeconds += once;
        state.SetIterationTime(once);
        const auto bareStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(QorLogFiltering::apply(roleFiltered, flip ? wide : narrow).size());
        bareSeconds += seconds(bareStart);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["records"] = static_cast<double>(count);
    state.counters["shown"] = static_cast<double>(page.filteredData().size());
    state.counters["page_ms"] = pageSeconds / n * 1e3;
    state.counters["bare_pass_ms"] = bareSeconds / n * 1e3;
    state.counters["ratio_page_over_bare"] = pageSeconds / bareSeconds;
}
BENCHMARK(BM_FilterChange)
    ->ArgNames({"records", "painted"})
    ->Args({kDisplayRecords, 0})
    ->Args({10000, 0})
    ->Args({kDisplayRecords, 1})
    ->Args({10000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
