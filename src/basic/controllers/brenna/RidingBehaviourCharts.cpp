/*
 * Builds two charts from the page's sliders and lets their handles write back to those sliders.
 * build fills the ramp-up table, creates views, lines and handles, and draws the first state;
 * afterwards the update methods redraw one mode at a time. Mouse events reach the charts through
 * eventFilter, which remembers the grabbed handle in m_dragging and passes axis values to the drag
 * methods. A support drag sets sliders as it moves, while a ramp-up drag draws a preview and sets
 * sliders on release. switchChartsTab moves both charts between tabs and decides whether the
 * handles can be grabbed.
 */
#include "basic/controllers/brenna/RidingBehaviourCharts.h"

#include "basic/controllers/brenna/RampUpCurves.h"

#include <QBoxLayout>
#include <QCategoryAxis>
#include <QChart>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QScatterSeries>
#include <QTabWidget>

#include <algorithm>

namespace gantrel::basic::controllers {

using core::helpers::riding_behaviour::SupportSetting;

namespace {

// The names, the colours and the series arrays are addressed by the mode's numeric value, and a
// grabbed handle is turned back into a mode through SupportSetting::kModes. The order must agree
// in all of them.
constexpr const char* kModeNames[3] = {"auvel", "merren", "braxo"};
const QColor kModeColours[3] = {QColor(0x16, 0xD0, 0x13), QColor(0x0A, 0x06, 0xC6), QColor(0xD9, 0x1C, 0xAA)};
const QColor kKeyGrey(0x99, 0x99, 0x99);
constexpr double kMaxPowerSliderMinimum = 60.0;
constexpr double kPowerChartX = 550.0;
constexpr double kChartY = 330.0;
constexpr int kHandleReach = 14; // px around a handle that grab it

QPixmap keyLine(const QColor& colour, int length, double width, bool dashed, bool round)
{
    QPixmap pixmap(length, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, width);
    pen.setCapStyle(round ? Qt::RoundCap : Qt::FlatCap);
    // Qt counts dash lengths in pen widths, so dividing by the width gives dashes and gaps of 8
    // pixels at any thickness.
    if (dashed)
        pen.setDashPattern({8.0 / width, 8.0 / width});
    painter.setPen(pen);
    // The line is inset by one pen width at both ends, so round caps are not cut off by the
    // pixmap's edge.
    painter.drawLine(QPointF(width, 6), QPointF(length - width, 6));
    return pixmap;
}

QWidget* keyEntry(const QPixmap& line, const QString& caption)
{
    // The box has no parent yet; the layout it is added to gives it one.
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto* picture = new QLabel;
    picture->setPixmap(line);
    auto* text = new QLabel(caption);
    text->setProperty("styleClass", QStringLiteral("chart-axis-extra-label"));
    layout->addWidget(picture);
    layout->addWidget(text);
    return box;
}

QCategoryAxis* labelledAxis(double max, double step, double labelUntil, int decimals)
{
    auto* axis = new QCategoryAxis;
    axis->setRange(0.0, max);
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setGridLineVisible(false);
    axis->setMinorGridLineVisible(false);
    axis->setLineVisible(true);
    axis->setStartValue(0.0);
    // Labels may stop before the axis does: the power chart's x axis runs to 550 but is labelled
    // from 0 to 400 in steps of 50. The small tolerance keeps the last label when repeated adding
    // of the step overshoots slightly.
    for (double v = 0.0; v <= labelUntil + 1e-9; v += step)
        axis->append(QString::number(v, 'f', decimals), v);
    return axis;
}

} // namespace

RidingBehaviourCharts::RidingBehaviourCharts(const core::controllers::BaseController& page, SliderLookup sliders)
    : m_controls(page), m_sliders(std::move(sliders))
{
}

void RidingBehaviourCharts::build()
{
    // This must come first: the curves drawn at the end of build look up their torques in this map
    // and would stay empty without it.
    m_rampUp.prepareRampUpMap();
    auto build = [this](const char* wrapperName, const char* viewName, double xMax, double xStep, double xLabelUntil,
                        int xDecimals, const QString& xCaption, const QString& solidKey, const QString& dashedKey) {
        auto* chart = new QChart;
        chart->legend()->hide();
        chart->setAnimationOptions(QChart::NoAnimation);
        chart->setBackgroundRoundness(0);
        chart->setMargins(QMargins(4, 4, 4, 4));
        auto* x = labelledAxis(xMax, xStep, xLabelUntil, xDecimals);
        x->setTitleText(xCaption);
        auto* y = labelledAxis(kChartY, 50.0, 300.0, 0);
        y->setTitleText(text("customizer.max_power_small", "Mechanical Motor Power (Watt)"));
        // Small enough for the longest caption (German) along the 300-pixel chart.
        QFont captionFont = x->titleFont();
        captionFont.setPixelSize(11);
        x->setTitleFont(captionFont);
        y->setTitleFont(captionFont);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        auto* view = new QChartView(chart);
        view->setObjectName(QString::fromLatin1(viewName));
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(400, 300);
        view->setMaximumSize(500, 300);
        // A QChartView is a scroll area, so mouse events arrive at its viewport and not at the
        // view itself. eventFilter compares against the viewport for the same reason.
        view->viewport()->installEventFilter(this);
        auto* wrapper = control<QWidget>(wrapperName);
        if (wrapper && wrapper->layout()) {
            auto* keys = new QWidget;
            auto* keyLayout = new QHBoxLayout(keys);
            keyLayout->setContentsMargins(0, 0, 0, 0);
            keyLayout->addStretch();
            keyLayout->addWidget(keyEntry(keyLine(kKeyGrey, 40, 3, false, false), solidKey));
            keyLayout->addWidget(keyEntry(keyLine(kKeyGrey, 40, 3, true, false), dashedKey));
            auto* modes = new QWidget;
            auto* modeLayout = new QHBoxLayout(modes);
            modeLayout->setContentsMargins(0, 0, 0, 0);
            modeLayout->addStretch();
            const QString names[3] = {QStringLiteral("Auvel"), QStringLiteral("Merren"), QStringLiteral("Braxo")};
            for (int m = 0; m < 3; ++m)
                modeLayout->addWidget(keyEntry(keyLine(kModeColours[m], 25, 4, false, true), names[m]));
            modeLayout->addStretch();
            // Captions, chart and legend keep their heights; the wrapper never stretches them apart.
            for (QWidget* part : {static_cast<QWidget*>(keys), static_cast<QWidget*>(view), modes})
                part->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            wrapper->setMaximumWidth(500);
            wrapper->layout()->addWidget(keys);
            wrapper->layout()->addWidget(view);
            wrapper->layout()->addWidget(modes);
        }
        return view;
    };
    m_powerChartView = build("powerChartWrapper", "powerChart", kPowerChartX, 50.0, 400.0, 0,
                             text("customizer.rider_power", "Rider Power (Watt)"),
                             text("customizer.legend.support_relation", "Support Relation"),
                             text("customizer.legend.max_power", "Max Power"));
    m_rampUpChartView = build("rampUpChartWrapper", "rampUpChart", RampUpCurves::kChartEndTime, 0.5, 2.5, 1,
                              text("customizer.time", "Time (s)"), text("customizer.legend.ramp_up", "Ramp-Up"),
                              text("customizer.legend.max_power", "Max Power"));

    auto addLine = [](QChart* chart, QXYSeries* series, const QColor& colour, bool dashed, const QString& name) {
        series->setObjectName(name);
        QPen pen(colour, 3);
        if (dashed) {
            // With the pen width of 3 this again gives 8-pixel dashes, matching the dashed sample
            // in the legend.
            pen.setDashPattern({8.0 / 3.0, 8.0 / 3.0});
            pen.setCapStyle(Qt::FlatCap);
        }
        series->setPen(pen);
        // The series has to belong to the chart before an axis can be attached, and the chart's
        // axes were added when it was built. The chart also takes ownership of the series here.
        chart->addSeries(series);
        for (QAbstractAxis* axis : chart->axes())
            series->attachAxis(axis);
    };
    QChart* power = m_powerChartView->chart();
    QChart* ramp = m_rampUpChartView->chart();
    for (std::size_t m = 0; m < 3; ++m) {
        const QString mode = QString::fromLatin1(kModeNames[m]);
        m_powerSeries[m] = new QLineSeries(this);
        m_supportFactorSeries[m] = new QLineSeries(this);
        addLine(power, m_powerSeries[m], kModeColours[m], false, mode + QStringLiteral("PowerSeries"));
        addLine(power, m_supportFactorSeries[m], kModeColours[m], true, mode + QStringLiteral("SupportFactorSeries"));
    }
    for (std::size_t m = 0; m < 3; ++m) {
        const QString mode = QString::fromLatin1(kModeNames[m]);
        m_rampUpSeries[m] = new QLineSeries(this);
        m_rampUpComplementSeries[m] = new QLineSeries(this);
        addLine(ramp, m_rampUpSeries[m], kModeColours[m], false, mode + QStringLiteral("RampUpSeries"));
        addLine(ramp, m_rampUpComplementSeries[m], kModeColours[m], true,
                mode + QStringLiteral("RampUpComplementSeries"));
    }
    // The handles: one point each, above the lines, shown only on the ADVANCED tab.
    auto addHandle = [](QChart* chart, const QColor& colour) {
        auto* handle = new QScatterSeries;
        handle->setMarkerSize(14);
        handle->setColor(colour);
        handle->setBorderColor(Qt::white);
        chart->addSeries(handle);
        for (QAbstractAxis* axis : chart->axes())
            handle->attachAxis(axis);
        // A hidden handle is skipped by eventFilter, so nothing can be dragged until
        // switchChartsTab shows the handles.
        handle->setVisible(false);
        return handle;
    };
    for (std::size_t m = 0; m < 3; ++m) {
        m_supportHandles[m] = addHandle(power, kModeColours[m]);
        m_rampUpHandles[m] = addHandle(ramp, kModeColours[m]);
    }
    m_powerChartView->viewport()->setCursor(Qt::ArrowCursor);
    for (const auto mode : SupportSetting::kModes) {
        updateSupportLines(mode);
        generateAndBindQuadricSeries(mode);
    }
    // Only tab changes from here on move the charts; build itself leaves the wrappers where the
    // view placed them.
    if (auto* tabs = control<QTabWidget>("tabPane"))
        connect(tabs, &QTabWidget::currentChanged, this, [this](int i) { switchChartsTab(i); });
}

void RidingBehaviourCharts::updateSupportLines(MODE mode)
{
    const std::size_t m = index(mode);
    // Before build there are no series, so an early call from a slider change does nothing.
    if (!m_powerSeries[m])
        return;
    auto* mp = m_sliders(mode, Quantity::MAX_POWER);
    auto* sf = m_sliders(mode, Quantity::SUPPORT_FACTOR);
    // The support slider's value is used directly as the corner's x. With support 150 and max
    // power 200 the solid line runs from (0, 0) to (150, 200) and the dashed one on to (550, 200).
    // A missing slider counts as 0.
    const QPointF corner(sf ? sf->doubleValue() : 0.0, mp ? mp->doubleValue() : 0.0);
    m_powerSeries[m]->replace(QList<QPointF>{QPointF(0, 0), corner});
    m_supportFactorSeries[m]->replace(QList<QPointF>{corner, QPointF(kPowerChartX, corner.y())});
    m_supportHandles[m]->replace(QList<QPointF>{corner});
}

void RidingBehaviourCharts::generateAndBindQuadricSeries(MODE mode)
{
    const std::size_t m = index(mode);
    if (!m_rampUpSeries[m])
        return;
    auto* mp = m_sliders(mode, Quantity::MAX_POWER);
    auto* ru = m_sliders(mode, Quantity::RAMP_UP);
    // Both values become whole numbers first, because the torque map has integer keys; a ramp-up
    // of 42.5 uses the list of 43. A missing max power slider counts as 60 watts.
    const int p = RampUpCurves::sliderWhole(mp ? mp->doubleValue() : kMaxPowerSliderMinimum);
    const int r = std::clamp(RampUpCurves::sliderWhole(ru ? ru->doubleValue() : 0.0), 0, RampUpTable::kMaxRampUp);
    const auto it = m_rampUp.rampUpTorqueMap().find(r);
    // The clamp above keeps r within the prepared keys, so this happens only while the map is
    // still unfilled.
    if (it == m_rampUp.rampUpTorqueMap().end())
        return;
    const RampUpCurves::Curve curve = RampUpCurves::rampUpCurve(p, it->second);
    showRampUpCurve(m, QList<QPointF>(curve.points.begin(), curve.points.end()));
}

void RidingBehaviourCharts::showRampUpCurve(std::size_t m, const QList<QPointF>& points)
{
    // The list must not be empty. Both callers meet this, as they put in at least a start and an
    // end point.
    const QPointF end = points.back();
    // The end is kept for releaseRampUpEnd, which gets no pointer position of its own.
    m_rampUpEnds[m] = end;
    m_rampUpSeries[m]->replace(points);
    m_rampUpComplementSeries[m]->replace(QList<QPointF>{end, QPointF(RampUpCurves::kChartEndTime, end.y())});
    m_rampUpHandles[m]->replace(QList<QPointF>{end});
}

void RidingBehaviourCharts::switchChartsTab(int index)
{
    auto* tabs = control<QTabWidget>("tabPane");
    // The tab is recognised by its page widget and not by its number, so the order of the tabs
    // does not matter.
    const bool advanced = tabs && tabs->widget(index) == control<QWidget>("advancedTab");
    auto move = [this](const char* wrapperName, const char* easyName, const char* advancedName, bool toAdvanced) {
        auto* wrapper = control<QWidget>(wrapperName);
        auto* from = control<QWidget>(toAdvanced ? easyName : advancedName);
        auto* to = control<QWidget>(toAdvanced ? advancedName : easyName);
        // A wrapper that is not in the expected source container stays where it is. This makes
        // repeated calls for the same tab harmless and covers views that lack one of the
        // containers.
        if (!wrapper || !from || !to || wrapper->parentWidget() != from)
            return;
        from->layout()->removeWidget(wrapper);
        to->layout()->addWidget(wrapper);
        // Changing a widget's parent can hide it, so it is shown again explicitly.
        wrapper->show();
        // Both containers sit in shadow boxes, which size themselves from their content.
        for (QWidget* changed : {from, to}) {
            // The layout is recalculated at once, so that the size hints passed up to the
            // surrounding box already reflect the moved chart.
            changed->layout()->activate();
            changed->updateGeometry();
            if (QWidget* box = changed->parentWidget())
                box->updateGeometry();
        }
    };
    move("powerChartWrapper", "powerChartContainer", "advancedPowerChartContainer", advanced);
    move("rampUpChartWrapper", "rampUpChartContainer", "advancedRampUpChartContainer", advanced);
    for (std::size_t m = 0; m < 3; ++m) {
        if (m_supportHandles[m])
            m_supportHandles[m]->setVisible(advanced);
        if (m_rampUpHandles[m])
            m_rampUpHandles[m]->setVisible(advanced);
    }
    // Leaving the tab ends a drag. The move branch of eventFilter looks at m_dragging and not at
    // visibility, so a drag left open would go on changing values with its handle hidden.
    if (!advanced)
        m_dragging.reset();
}

void RidingBehaviourCharts::dragSupportCorner(MODE mode, QPointF value)
{
    // This writes the sliders and draws nothing itself; the lines follow when updateSupportLines
    // runs. A pointer at (120.6, 180.2) sets support 121 and max power 180.
    const auto [factor, power] = RampUpCurves::supportCorner(value.x(), value.y());
    if (auto* s = m_sliders(mode, Quantity::SUPPORT_FACTOR))
        s->setDoubleValue(factor);
    if (auto* s = m_sliders(mode, Quantity::MAX_POWER))
        s->setDoubleValue(power);
}

void RidingBehaviourCharts::dragRampUpEnd(MODE mode, QPointF value)
{
    const std::size_t m = index(mode);
    // The sliders stay untouched during the drag, since an arbitrary end point need not match any
    // ramp-up value. The clamped end reaches m_rampUpEnds through showRampUpCurve, so the release
    // works with what was last drawn.
    const RampUpCurves::Preview preview = RampUpCurves::dragPreview(value.x(), value.y());
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(preview.inner.size()) + 2);
    points.append(QPointF(0.0, RampUpCurves::kStartPower));
    points.append(QList<QPointF>(preview.inner.begin(), preview.inner.end()));
    points.append(preview.end);
    showRampUpCurve(m, points);
}

void RidingBehaviourCharts::releaseRampUpEnd(MODE mode)
{
    // The end is converted before any slider is set, because a redraw overwrites m_rampUpEnds. An
    // end at (1.0 s, 200.4 W) asks for step 50 and 200 watts.
    const RampUpTable::Point target = RampUpCurves::releaseTarget(m_rampUpEnds[index(mode)]);
    if (const auto nearest = m_rampUp.getClosestRampUp(target)) {
        if (const auto rampUp = m_rampUp.rampUpAt(*nearest)) {
            // The entry's watts go to the max power slider and its stored value to the ramp-up
            // slider. Together they describe a curve that passes close to the drop point.
            if (auto* s = m_sliders(mode, Quantity::MAX_POWER))
                s->setDoubleValue(nearest->y);
            if (auto* s = m_sliders(mode, Quantity::RAMP_UP))
                s->setDoubleValue(*rampUp);
        }
    }
    // The redraw is needed in every case: it replaces the preview parabola with the computed
    // curve, and when no entry was found it restores the curve of the unchanged sliders.
    generateAndBindQuadricSeries(mode);
}

bool RidingBehaviourCharts::eventFilter(QObject* watched, QEvent* event)
{
    // The handles take mouse events only. Other events also come while a chart view is being
    // destroyed (its children go first), when the view must not be touched.
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse)
        return QObject::eventFilter(watched, event);
    QChartView* views[2] = {m_powerChartView, m_rampUpChartView};
    for (int c = 0; c < 2; ++c) {
        if (!views[c] || watched != views[c]->viewport())
            continue;
        QChart* chart = views[c]->chart();
        const auto& handles = c == 0 ? m_supportHandles : m_rampUpHandles;
        auto toValue = [&](QPointF pos) {
            // The position goes from viewport pixels to the scene, then to the chart item and
            // finally to axis values. The first handle can stand for all three, as the series of a
            // chart share the same axes.
            return chart->mapToValue(chart->mapFromScene(views[c]->mapToScene(pos.toPoint())), handles[0]);
        };
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            for (std::size_t m = 0; m < 3; ++m) {
                if (!handles[m] || !handles[m]->isVisible() || handles[m]->count() == 0)
                    continue;
                // This is the same chain in reverse, from the handle's axis values back to
                // viewport pixels, so the grab distance is measured in pixels whatever the axis
                // scales are.
                const QPointF at =
                    views[c]->mapFromScene(chart->mapToScene(chart->mapToPosition(handles[m]->at(0), handles[m])));
                if (QLineF(at, mouse->position()).length() <= kHandleReach) {
                    // The first handle within reach wins, so where handles overlap the one with
                    // the lowest mode index is taken.
                    m_dragging = std::make_pair(c, SupportSetting::kModes[m]);
                    return true;
                }
            }
        } else if (event->type() == QEvent::MouseMove && m_dragging && m_dragging->first == c) {
            // Support drags change the sliders with every move, whereas ramp-up drags only redraw
            // the preview.
            if (c == 0)
                dragSupportCorner(m_dragging->second, toValue(mouse->position()));
            else
                dragRampUpEnd(m_dragging->second, toValue(mouse->position()));
            return true;
        } else if (event->type() == QEvent::MouseButtonRelease && m_dragging && m_dragging->first == c) {
            // The mode is copied out before the reset empties m_dragging. The drag is over before
            // the sliders are set, so whatever they trigger no longer sees a grabbed handle.
            const MODE mode = m_dragging->second;
            m_dragging.reset();
            // A support drag needs no final step, as its last move has already set both sliders.
            if (c == 1)
                releaseRampUpEnd(mode);
            return true;
        }
        // Mouse events that neither grab nor move a handle go on to the chart view as usual.
        return false;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace gantrel::basic::controllers
