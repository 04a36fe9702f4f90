// A ramp-up handle of the customizer page dragged across its chart: from the mouse event on the
// chart's viewport to the chart painted again, against a floor of replacing the same number of
// points in a bare line series of the same chart and painting it. Goal: within twice the floor.
// bench-links: gantrel_basic
#include "basic/controllers/brenna/RampUpCurves.h"
#include "basic/controllers/brenna/RidingBehaviourController.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QMouseEvent>
#include <QTabWidget>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace gantrel;
using basic::controllers::RampUpCurves;
using basic::controllers::RidingBehaviourController;

// Page, chart and the one series under test, looked up once. Each benchmark builds its own Rig, so
// a drag in one leaves nothing behind for the other.
struct Rig
{
    Rig()
    {
        page.bindView(view.get());
        view->resize(1300, 1000);
        view->show();
        page.onLayOut();
        view->findChild<QTabWidget*>(QStringLiteral("tabPane"))->setCurrentIndex(1);
        // Runs the events queued by showing the view and switching the tab before any position is
        // mapped.
        QCoreApplication::processEvents();
        chartView = page.charts().rampUpChartView();
        chart = chartView->chart();
        series = page.charts().rampUpSeries(RidingBehaviourController::MODE::AUVEL);
    }
    // Goes from axis value to chart item, to scene, to viewport pixels, the coordinates a mouse
    // event on the viewport carries.
    QPointF at(QPointF value) const
    {
        return chartView->mapFromScene(chart->mapToScene(chart->mapToPosition(value, series)));
    }
    void mouse(QEvent::Type type, QPointF pos) const
    {
        // A release reports no button still held, while press and move report the left one.
        QMouseEvent event(type, pos, chartView->viewport()->mapToGlobal(pos), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(chartView->viewport(), &event);
    }

    // Declared before the page, so the widgets exist before it and are destroyed after it.
    std::unique_ptr<QWidget> view{RidingBehaviourController::buildView()};
    RidingBehaviourController page;
    QChartView* chartView = nullptr;
    QChart* chart = nullptr;
    QLineSeries* series = nullptr;
};

// Two pointer positions the drag alternates between (about 1.5 s and 2.5 s).
const QPointF kTargets[2] = {QPointF(1.5, 200), QPointF(2.5, 280)};

void BM_HandleDragToRedraw(benchmark::State& state)
{
    Rig rig;
    // The handle is the last point of the series, so the press must land there.
    rig.mouse(QEvent::MouseButtonPress, rig.at(rig.series->at(rig.series->count() - 1)));
    const QPointF positions[2] = {rig.at(kTargets[0]), rig.at(kTargets[1])};
    rig.mouse(QEvent::MouseMove, positions[0]);
    // An x outside about 1.45 to 1.55 means the move dragged nothing, and the loop would time idle
    // events.
    if (std::abs(rig.series->at(rig.series->count() - 1).x() - kTargets[0].x()) > 0.05) {
        state.SkipWithError("the press did not take the handle");
        return;
    }
    // The pointer already rests on position 0, so the first timed move goes to position 1 and
    // every pass really moves.
    int i = 1;
    for (auto _ : state) {
        rig.mouse(QEvent::MouseMove, positions[i++ & 1]);
        // Paints before returning, where update() would only queue the painting outside the timed
        // pass.
        rig.chartView->viewport()->repaint();
    }
    rig.mouse(QEvent::MouseButtonRelease, positions[0]);
}
BENCHMARK(BM_HandleDragToRedraw)->Unit(benchmark::kMicrosecond);

void BM_FloorBareSeriesReplace(benchmark::State& state)
{
    Rig rig;
    auto* bare = new QLineSeries;
    // The chart takes ownership, and the series must belong to it before axes can be attached.
    rig.chart->addSeries(bare);
    for (QAbstractAxis* axis : rig.chart->axes())
        bare->attachAxis(axis);
    QList<QPointF> points[2];
    for (int k = 0; k < 2; ++k) {
        // Start, inner points and end, built ahead so that the loop times only replace and paint.
        const auto preview = RampUpCurves::dragPreview(kTargets[k].x(), kTargets[k].y());
        points[k].append(QPointF(0, RampUpCurves::kStartPower));
        points[k].append(QList<QPointF>(preview.inner.begin(), preview.inner.end()));
        points[k].append(preview.end);
    }
    int i = 0;
    for (auto _ : state) {
        bare->replace(points[i++ & 1]);
        rig.chartView->viewport()->repaint();
    }
}
BENCHMARK(BM_FloorBareSeriesReplace)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin on construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
