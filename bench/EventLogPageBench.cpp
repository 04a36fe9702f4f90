// The event-log page's reaction to a filter change on the largest log a display holds (eight
// sectors of 127 records): the filter pass over the role-filtered records and the redraw of
// the list, with three filters active (severity, date range, an integer signal). Offscreen.
// bench-links: gantrel_basic
#include "basic/controllers/QorLogMemoryController.h"
#include "core/ViewLoader.h"
#include "core/helpers/filter_utility/MultiChoiceFilter.h"
#include "core/helpers/filter_utility/NumberSignalFilter.h"
#include "support/basic/LogRecords.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using gantrel::basic::controllers::QorLogFiltering;
using gantrel::basic::controllers::QorLogMemoryController;
using gantrel::core::helpers::filter_utility::MultiChoiceFilter;
using gantrel::core::helpers::filter_utility::NumberSignalFilter;
using gantrel::core::helpers::filter_utility::SignalValue;

constexpr int kRecords = 8 * 127;

class BenchPage : public QorLogMemoryController
{
public:
    BenchPage() { m_role = gantrel::core::auth::AuthRoles::VELKO_SERVICE; }
    using QorLogMemoryController::setInData;
};

QList<gantrel::quorra::eventlog::Log> records()
{
    QList<gantrel::quorra::eventlog::Log> out;
    // Every fourth record carries MotorSpeed.
    const std::uint32_t codes[] = {0x601126, 0x601101, 0x602305, 0x604501};
    for (int i = 0; i < kRecords; ++i)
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

void BM_FilterChange(benchmark::State& state)
{
    gantrel::core::ViewLoader loader;
    QorLogMemoryController::registerPage(loader);
    std::unique_ptr<QWidget> view(loader.load(QorLogMemoryController::VIEW, nullptr, nullptr));
    view->resize(1200, 800);
    BenchPage page;
    page.bindView(view.get());
    page.onLayOut();
    page.setInData(records());
    const auto wide = filters(1706792700 + kRecords);
    const auto narrow = filters(1706792700 + kRecords / 2);
    bool flip = false;
    for (auto _ : state) {
        page.setActiveFilters((flip = !flip) ? wide : narrow);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(page.filteredData().size());
    }
    state.counters["shown"] = static_cast<double>(page.filteredData().size());
}
BENCHMARK(BM_FilterChange)->Unit(benchmark::kMillisecond);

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
