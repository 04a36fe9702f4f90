#pragma once
// The motor's mechanical power over the torque it is asked for: three linear pieces, capped at
// 300 W. The ramp-up curves and the ramp-up table of the customizer page are computed with it.

namespace gantrel::basic::controllers {

class MotorPowerCurve
{
public:
    MotorPowerCurve() = delete;

    static constexpr double kMaxPower = 300.0;
    // Watts for a torque value, in double precision.
    static double calculateMotorPowerFromTorque(double torque);
};

} // namespace gantrel::basic::controllers
