/*
 * Turns slider values, torque lists and pointer positions into chart points and back, keeping no
 * state between calls. The computed curve and the drag parabola share a start point and a 20 ms
 * grid, so one can replace the other on the chart. dragPreview clamps the end point, and
 * releaseTarget can later turn that end into a time step and whole watts.
 */
#include "basic/controllers/brenna/RampUpCurves.h"

#include "basic/controllers/brenna/MotorPowerCurve.h"
#include "core/helpers/brenna/ValueFormatter.h"

#include <algorithm>
#include <cmath>

namespace gantrel::basic::controllers {

using core::helpers::ValueFormatter;

int RampUpCurves::sliderWhole(double value)
{
    return static_cast<int>(std::floor(static_cast<float>(value) + 0.5F));
}

RampUpCurves::Curve RampUpCurves::rampUpCurve(int maxPower, const std::vector<double>& torques)
{
    Curve curve;
    curve.points.reserve(RampUpTable::kSteps + 2);
    curve.points.emplace_back(0.0, kStartPower);
    const double p = maxPower;
    int i = 1;
    for (; i < RampUpTable::kSteps + 1 && i < static_cast<int>(torques.size()); ++i) {
        const double power = MotorPowerCurve::calculateMotorPowerFromTorque(torques[static_cast<std::size_t>(i)]);
        if (!(p > power))
            break;
        curve.points.emplace_back(RampUpTable::kStepMs * i / 1000.0, power);
    }
    curve.endStep = i;
    // The end sits on the step where the loop stopped, at exactly the max power. If all 144 steps
    // stay below it, i is 145 and the end lies at 2.9 s.
    curve.points.emplace_back(RampUpTable::kStepMs * i / 1000.0, p);
    return curve;
}

RampUpCurves::Preview RampUpCurves::dragPreview(double x, double y)
{
    Preview preview;
    const double nx = std::clamp(x, 0.0, kMaxDragTime);
    const double ny = std::clamp(y, kMinDragPower, kMaxDragPower);
    preview.end = QPointF(nx, ny);
    const double steps = nx * 1000.0 / RampUpTable::kStepMs;
    // Skipping short drags also keeps nx = 0 out of the division below. The factor k makes the
    // parabola meet the end point: for (1 s, 105.31 W) it is 100, which gives 30.31 W at 0.5 s.
    if (steps > 1.0) {
        const double k = (ny - kStartPower) / (nx * nx);
        for (int i = 1; i < steps; ++i) {
            const double xi = RampUpTable::kStepMs * i / 1000.0;
            preview.inner.emplace_back(xi, k * xi * xi + kStartPower);
        }
    }
    return preview;
}

RampUpTable::Point RampUpCurves::releaseTarget(QPointF end)
{
    return {static_cast<int>(ValueFormatter::roundHalfUp(end.x() * 1000.0 / RampUpTable::kStepMs)),
            static_cast<int>(ValueFormatter::roundHalfUp(end.y()))};
}

std::pair<double, double> RampUpCurves::supportCorner(double x, double y)
{
    return {static_cast<double>(ValueFormatter::roundHalfUp(x)), static_cast<double>(ValueFormatter::roundHalfUp(y))};
}

} // namespace gantrel::basic::controllers
