#pragma once
// The control modes the motor controller's SET_CONTROL_MODE command selects.
#include <cstdint>

namespace gantrel::kovanta::nxp {

// Declaration order is the position.
enum class ControlMode : std::uint8_t {
    TORQUE_CONTROL,
    SPEED_CONTROL,
    CURRENT_CONTROL,
};

} // namespace gantrel::kovanta::nxp
