/*
 * Turns a requested torque into power, choosing the formula by range.
 */
#include "basic/controllers/brenna/MotorPowerCurve.h"

#include <algorithm>

namespace gantrel::basic::controllers {

double MotorPowerCurve::calculateMotorPowerFromTorque(double torque)
{
    if (torque < 376.663)
        return torque / 11.3 * 3.0;
    if (torque < 832.712)
        return ((torque / 1400.0 - 0.268) * 102.0 + 33.333) * 3.0;
    // Torque 1400 gives 299.685, just under the cap.
    return std::min(kMaxPower, ((torque / 1400.0 - 0.596) * 82.25 + 66.666) * 3.0);
}

} // namespace gantrel::basic::controllers
