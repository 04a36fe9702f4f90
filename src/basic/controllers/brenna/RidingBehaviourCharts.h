#pragma once
// The customizer page's two charts: the power chart (support relation and max power per mode)
// and the ramp-up chart, drawn from the page's sliders, with handles on the ADVANCED tab that
// drag the sliders. The charts move between the EASY and ADVANCED tabs with the tab shown.
#include "basic/controllers/DoubleSlider.h"
#include "basic/controllers/brenna/PageControls.h"
#include "basic/controllers/brenna/PresetMatching.h"
#include "basic/controllers/brenna/RampUpTable.h"
#include "core/helpers/riding_behaviour/brenna/SupportSetting.h"

#include <QChartView>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <array>
#include <functional>
#include <optional>
#include <utility>

class QLineSeries;
class QScatterSeries;

namespace gantrel::basic::controllers {

class RidingBehaviourCharts : public QObject
{
    Q_OBJECT
public:
    using MODE = core::helpers::riding_behaviour::SupportSetting::MODE;
    using Quantity = PresetMatching::Quantity;
    // The page's slider of a mode and quantity (none where the view lacks it).
    using SliderLookup = std::function<DoubleSlider*(MODE, Quantity)>;

    // The page gives its view and bundle (read when the charts are built) and its sliders.
    RidingBehaviourCharts(const core::controllers::BaseController& page, SliderLookup sliders);

    // Prepares the ramp-up table, builds both charts into their wrappers of the view and draws
    // every mode from the sliders; follows the page's tabs from then on.
    void build();

    // Redraws one mode's power lines from its max power and support sliders.
    void updateSupportLines(MODE mode);
    // Rebuilds one mode's ramp-up curve from its two sliders.
    void generateAndBindQuadricSeries(MODE mode);
    void switchChartsTab(int index);
    // The chart handles' mouse handlers, with the pointer in axis values.
    void dragSupportCorner(MODE mode, QPointF value);
    void dragRampUpEnd(MODE mode, QPointF value);
    void releaseRampUpEnd(MODE mode);

    const RampUpTable& rampUpTable() const { return m_rampUp; }
    QLineSeries* rampUpSeries(MODE mode) const { return m_rampUpSeries[index(mode)]; }
    QLineSeries* rampUpComplementSeries(MODE mode) const { return m_rampUpComplementSeries[index(mode)]; }
    QLineSeries* powerSeries(MODE mode) const { return m_powerSeries[index(mode)]; }
    QChartView* powerChartView() const { return m_powerChartView; }
    QChartView* rampUpChartView() const { return m_rampUpChartView; }

private:
    static std::size_t index(MODE mode) { return static_cast<std::size_t>(mode); }
    template <class T>
    T* control(const char* name) const
    {
        return m_controls.control<T>(name);
    }
    QString text(const char* key, const char* fallback) const { return m_controls.text(key, fallback); }
    // Shows a mode's ramp-up curve (its last point the end) with its max-power line and handle.
    void showRampUpCurve(std::size_t m, const QList<QPointF>& points);
    // The handles' press, drag and release on the charts' viewports.
    bool eventFilter(QObject* watched, QEvent* event) override;

    const PageControls m_controls;
    const SliderLookup m_sliders;
    RampUpTable m_rampUp;
    std::array<QLineSeries*, 3> m_powerSeries{};
    std::array<QLineSeries*, 3> m_supportFactorSeries{};
    std::array<QLineSeries*, 3> m_rampUpSeries{};
    std::array<QLineSeries*, 3> m_rampUpComplementSeries{};
    std::array<QScatterSeries*, 3> m_supportHandles{};
    std::array<QScatterSeries*, 3> m_rampUpHandles{};
    std::array<QPointF, 3> m_rampUpEnds{};
    QPointer<QChartView> m_powerChartView;
    QPointer<QChartView> m_rampUpChartView;
    // The handle being dragged: chart (0 support, 1 ramp-up) and mode.
    std::optional<std::pair<int, MODE>> m_dragging;
};

} // namespace gantrel::basic::controllers
