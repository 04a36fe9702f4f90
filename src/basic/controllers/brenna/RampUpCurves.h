#pragma once
// The geometry of the customizer's charts as plain functions: the ramp-up curve of a mode, the
// parabola shown while its end point is dragged, the grid point a release asks the ramp-up
// table for, and the slider values a dragged support corner stands for.
#include "basic/controllers/brenna/RampUpTable.h"

#include <QPointF>

#include <utility>
#include <vector>

namespace gantrel::basic::controllers {

class RampUpCurves
{
public:
    RampUpCurves() = delete;

    static constexpr double kStartPower = 5.31;  // motor power at the start torque 20.0
    static constexpr double kMaxDragTime = 2.88; // s, step 144
    static constexpr double kChartEndTime = 3.49;
    static constexpr double kMinDragPower = 60.0;
    static constexpr double kMaxDragPower = 300.0;

    struct Curve
    {
        // Start point, the steps below the max power, then the end point K.
        std::vector<QPointF> points;
        int endStep = 0;
        QPointF end() const { return points.back(); }
    };
    struct Preview
    {
        QPointF end;                // the clamped end point
        std::vector<QPointF> inner; // the points between start and end, every 20 ms
    };

    // A slider value as the curve takes it: single precision, halves up.
    static int sliderWhole(double value);
    // The curve of max power p and the torque list of its ramp-up value.
    static Curve rampUpCurve(int maxPower, const std::vector<double>& torques);
    // The drag preview for a pointer at (seconds, watts).
    static Preview dragPreview(double x, double y);
    // The grid point (step, watts) of a released end point, both halves up.
    static RampUpTable::Point releaseTarget(QPointF end);
    // Support factor and max power for a support corner at (rider watts, motor watts).
    static std::pair<double, double> supportCorner(double x, double y);
};

} // namespace gantrel::basic::controllers
