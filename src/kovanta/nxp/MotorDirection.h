#pragma once
// The turning directions the motor controller's SET_DIRECTION command selects.
#include <cstdint>

namespace gantrel::kovanta::nxp {

// Declaration order is the position.
enum class MotorDirection : std::uint8_t {
    FORWARD,
    REVERSE,
};

} // namespace gantrel::kovanta::nxp
