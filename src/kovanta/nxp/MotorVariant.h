#pragma once
// The motor variants the motor controller's SET_MOTOR_VARIANT command selects.
#include <cstdint>

namespace gantrel::kovanta::nxp {

// Declaration order is the position.
enum class MotorVariant : std::uint8_t {
    SANCEBOZ_12_16,
    SANCEBOZ_12_14,
    SMART_DRIVES_12_16,
    SMART_DRIVES_12_14,
};

} // namespace gantrel::kovanta::nxp
