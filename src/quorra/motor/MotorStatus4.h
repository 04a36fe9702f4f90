#pragma once
// The motor's fourth status frame: bike and motor speed, nitro and walk-assist flags, the torque
// sensor's state, the rider's average torque and, when the frame has it, the motor's state.
#include "quorra/motor/MotorMachineState.h"
#include "quorra/motor/TSMachineState.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra::motor {

class MotorStatus4
{
public:
    static constexpr std::size_t PayloadSize = 7; // byte 7 (the motor's state) is optional

    MotorStatus4() = default;
    // Decodes at least 7 bytes; fewer raise ShortDataError. Without byte 7 the motor's state is NA.
    explicit MotorStatus4(std::span<const std::uint8_t> payload);
    static std::optional<MotorStatus4> decode(std::span<const std::uint8_t> payload);

    double bikeSpeed() const { return m_bikeSpeed; }
    int motorSpeed() const { return m_motorSpeed; }
    bool nitroState() const { return m_nitroState; }
    bool walkAssistState() const { return m_walkAssistState; }
    TSMachineState tsMachineState() const { return m_tsMachineState; }
    double userTorqueAvg() const { return m_userTorqueAvg; }
    MotorMachineState motorMachineState() const { return m_motorMachineState; }

    QString toString() const;
    friend bool operator==(const MotorStatus4 &, const MotorStatus4 &) = default;

private:
    double m_bikeSpeed = 0.0;
    int m_motorSpeed = 0;
    bool m_nitroState = false;
    bool m_walkAssistState = false;
    TSMachineState m_tsMachineState = TSMachineState::NA;
    double m_userTorqueAvg = 0.0;
    MotorMachineState m_motorMachineState = MotorMachineState::NA;
};

} // namespace gantrel::quorra::motor
