#pragma once
// The motor's drive frame: phase current, power, torque and speed.
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace gantrel::quorra::motor {

class MotorDriveStatus
{
public:
    static constexpr std::size_t PayloadSize = 8;

    MotorDriveStatus() = default;
    // Decodes at least 8 bytes; fewer raise ShortDataError.
    explicit MotorDriveStatus(std::span<const std::uint8_t> payload);
    static std::optional<MotorDriveStatus> decode(std::span<const std::uint8_t> payload);

    double motorPhaseCurrent() const { return m_motorPhaseCurrent; }
    double motorPower() const { return m_motorPower; }
    double motorTorque() const { return m_motorTorque; }
    int motorSpeed() const { return m_motorSpeed; }

    QString toString() const;
    friend bool operator==(const MotorDriveStatus &, const MotorDriveStatus &) = default;

private:
    double m_motorPhaseCurrent = 0.0;
    double m_motorPower = 0.0;
    double m_motorTorque = 0.0;
    int m_motorSpeed = 0;
};

} // namespace gantrel::quorra::motor
